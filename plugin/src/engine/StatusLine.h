#pragma once

#include <juce_core/juce_core.h>

// The one-line status the editor shows.
//
// Code on the message thread sets it to a finished text. The audio thread instead records which
// event happened and the name it concerns, sharing that name with the package or control that
// holds it, so that it neither builds nor frees text memory; the visible text is composed when
// someone reads it. Like every processor field it is read and written under the processor lock.
class StatusLine
{
public:
    // What the audio thread reports. `subject` is a pad name, or a control label for the learn
    // events; `value` is the launch grid in beats for `queued` and the learned number for the learn
    // events.
    enum class Event
    {
        queued,               // "Queued: " + pad + " @ " + grid name
        loopQueueCleared,     // "Loop queue cleared"
        loopHeld,             // "Loop held: " + pad
        holdToStopLoop,       // "Hold to stop loop: " + pad
        queuedLoop,           // "Queued loop: " + pad
        loopArmed,            // "Loop armed: " + pad
        stoppingLoop,         // "Stopping loop: " + pad
        loopStopped,          // "Loop stopped"
        playing,              // "Playing: " + pad
        learnedControlChange, // label + " learned CC" + number
        learnedNote,          // label + " learned N" + number
    };

    explicit StatusLine(const juce::String& initialText) : plainText(initialText) {}

    StatusLine& operator=(const juce::String& newText);

    // Safe on the audio thread: shares `subject` and allocates nothing, provided the last text
    // shared here is still held by its owner (see `keepOwnText`).
    void show(Event event, const juce::String& subject = {}, double value = 0.0) noexcept;

    // Whether the line shows `event` about `subject` right now. Safe on the audio thread.
    bool isShowing(Event shownEvent, const juce::String& subject) const noexcept
    {
        return showingEvent && event == shownEvent && eventSubject == subject;
    }

    // Composes a recorded event into a text of its own. Call it before the package or the texts
    // that the last event shares are released, so that they are not freed later on the audio thread.
    void keepOwnText();

    juce::String text() const;
    operator juce::String() const { return text(); }
    bool startsWith(juce::StringRef prefix) const { return text().startsWith(prefix); }

    friend bool operator==(const StatusLine& line, const juce::String& other) { return line.text() == other; }
    friend std::ostream& operator<<(std::ostream& stream, const StatusLine& line)
    {
        return stream << line.text();
    }

    // The visible text of an event.
    static juce::String composeEventText(Event event, const juce::String& subject, double value);

private:
    juce::String plainText;
    bool showingEvent = false;
    Event event = Event::loopStopped;
    juce::String eventSubject;
    double eventValue = 0.0;
};
