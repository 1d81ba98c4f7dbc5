#include "engine/StatusLine.h"
#include "engine/LaunchGrid.h"

StatusLine& StatusLine::operator=(const juce::String& newText)
{
    plainText = newText;
    showingEvent = false;
    eventSubject = {};
    return *this;
}

void StatusLine::show(Event newEvent, const juce::String& subject, double value) noexcept
{
    showingEvent = true;
    event = newEvent;
    eventSubject = subject;
    eventValue = value;
}

void StatusLine::keepOwnText()
{
    if (showingEvent)
        *this = text();
}

juce::String StatusLine::text() const
{
    return showingEvent ? composeEventText(event, eventSubject, eventValue) : plainText;
}

juce::String StatusLine::composeEventText(Event event, const juce::String& subject, double value)
{
    switch (event)
    {
    case Event::queued:
        return "Queued: " + subject + " @ " + LaunchGrid::quantizationName(value);
    case Event::loopQueueCleared:
        return "Loop queue cleared";
    case Event::loopHeld:
        return "Loop held: " + subject;
    case Event::holdToStopLoop:
        return "Hold to stop loop: " + subject;
    case Event::queuedLoop:
        return "Queued loop: " + subject;
    case Event::loopArmed:
        return "Loop armed: " + subject;
    case Event::stoppingLoop:
        return "Stopping loop: " + subject;
    case Event::loopStopped:
        return "Loop stopped";
    case Event::playing:
        return "Playing: " + subject;
    case Event::learnedControlChange:
        return subject + " learned CC" + juce::String(juce::roundToInt(value));
    case Event::learnedNote:
        return subject + " learned N" + juce::String(juce::roundToInt(value));
    }
    return {};
}
