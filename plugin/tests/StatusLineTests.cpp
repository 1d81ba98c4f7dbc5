#include "engine/StatusLine.h"

#include <gtest/gtest.h>

using Event = StatusLine::Event;

TEST(StatusLine, EventsReadAsTheSentencesMusiciansSee)
{
    struct Case
    {
        Event event;
        const char* subject;
        double value;
        const char* text;
    };
    // The value appears only in the queued and learned rows: 0.25 reads as 1/16, 74.0 as CC74 and
    // 0.0 as N0, without decimals.
    const Case cases[] = {
        {Event::queued, "Kick", 0.25, "Queued: Kick @ 1/16"},
        {Event::queued, "Kick", 3.0, "Queued: Kick @ 1 bar"},
        {Event::loopQueueCleared, "", 0.0, "Loop queue cleared"},
        {Event::loopHeld, "Groove", 0.0, "Loop held: Groove"},
        {Event::holdToStopLoop, "Groove", 0.0, "Hold to stop loop: Groove"},
        {Event::queuedLoop, "Groove", 0.0, "Queued loop: Groove"},
        {Event::loopArmed, "Groove", 0.0, "Loop armed: Groove"},
        {Event::stoppingLoop, "Groove", 0.0, "Stopping loop: Groove"},
        {Event::loopStopped, "", 0.0, "Loop stopped"},
        {Event::playing, "Groove", 0.0, "Playing: Groove"},
        {Event::learnedControlChange, "K3", 74.0, "K3 learned CC74"},
        {Event::learnedNote, "B2", 0.0, "B2 learned N0"},
    };
    for (const auto& c : cases)
    {
        // A new line per case, so an event that changed nothing would leave the starting text and
        // fail instead of matching an earlier row.
        StatusLine line{"Load a Tavrin Sampler package"};
        line.show(c.event, c.subject, c.value);
        EXPECT_EQ(line, c.text);
    }
}

TEST(StatusLine, ShowsWhicheverOfTextAndEventCameLast)
{
    StatusLine line{"Load a Tavrin Sampler package"};
    EXPECT_EQ(line, "Load a Tavrin Sampler package");
    line.show(Event::loopStopped);
    EXPECT_EQ(line, "Loop stopped");
    line = "Preset 2 saved";
    EXPECT_EQ(line, "Preset 2 saved");
    line.show(Event::playing, "Loop B");
    // The sentence must read the same after this call as before it.
    line.keepOwnText();
    EXPECT_EQ(line, "Playing: Loop B");
    // An empty string counts as text too: it has to replace the event's sentence, not let it show
    // through.
    line = juce::String();
    EXPECT_EQ(line, "");
}
