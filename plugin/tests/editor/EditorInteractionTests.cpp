// The editor driven by synthetic mouse events and button clicks, checked on the real processor.
#include "EditorTestSupport.h"
#include "EngineQuestions.h"
#include "editor/EditorActions.h"

using namespace EngineQuestions;
using namespace EditorTestSupport;
using TestPackages::bytesOf;

namespace
{
const juce::Colour red{0xffe02020};

class EditorInteraction : public EditorFixture
{
protected:
    juce::Point<float> centreOf(juce::Rectangle<float> area) const { return area.getCentre(); }
    float value(const juce::String& controlId) const
    {
        return processor.withEngine([&controlId](const SamplerEngine& engine)
                                    { return engine.getControlValue(controlId); });
    }
    bool padHeld(int pad) const
    {
        const juce::ScopedLock lock(processor.processorLock);
        return isHeld(processor, pad);
    }
    // Plays a quarter of a second, long enough for a 1/16 grid start at 120 BPM.
    float peakOfNextQuarterSecond() { return driver.render(12000, 512).audio.getMagnitude(0, 0, 12000); }
};

std::vector<std::vector<juce::uint8>> allBytes(const std::vector<juce::MidiMessage>& messages)
{
    std::vector<std::vector<juce::uint8>> result;
    for (const auto& message : messages)
        result.push_back(bytesOf(message));
    return result;
}

std::vector<juce::uint8> controlChange(int controller, int value)
{
    return {0xb0, static_cast<juce::uint8>(controller), static_cast<juce::uint8>(value)};
}
} // namespace

TEST_F(EditorInteraction, PadPressPlaysAndReleaseEndsAStutter)
{
    install(packageWithPads(2, red));
    setStutterMode(processor, true);
    const auto pad = centreOf(layout().padAreas[1]);

    mouseDown(pad);
    EXPECT_TRUE(padHeld(1));
    EXPECT_EQ(editor->getMarks().selectedPad, 1);
    EXPECT_GT(peakOfNextQuarterSecond(), 0.2f);

    mouseUp({5.0f, 5.0f}); // released wherever the pointer is by then
    EXPECT_FALSE(padHeld(1));
    const auto fade =
        processor.withEngine([](const SamplerEngine& engine) { return engine.getCutFadeSamples(); });
    const auto afterRelease = driver.render(12000, 512).audio;
    EXPECT_EQ(afterRelease.getMagnitude(0, fade, 12000 - fade), 0.0f) << "silent once the cut's fade is over";
    EXPECT_EQ(editor->getMarks().selectedPad, 1);
}

TEST_F(EditorInteraction, KnobFollowsVerticalDragAndSendsItsController)
{
    const auto knob = centreOf(layout().knobAreas[2]);
    mouseDown(knob);
    EXPECT_EQ(editor->getMarks().draggedKnob, 2);
    EXPECT_FLOAT_EQ(value("knob3"), 0.5f); // a press alone changes nothing
    EXPECT_TRUE(midiOut().empty());

    const std::vector<std::pair<float, float>> drags = {
        {-29.0f, 0.7f}, {72.5f, 0.0f}, {-145.0f, 1.0f}, {0.0f, 0.5f}};
    for (const auto& [dy, expected] : drags)
    {
        mouseDrag(knob.translated(0.0f, dy));
        EXPECT_NEAR(value("knob3"), expected, 1e-5f) << dy;
        EXPECT_EQ(allBytes(midiOut()), std::vector<std::vector<juce::uint8>>{controlChange(
                                           22, juce::roundToInt(expected * 127.0f))})
            << dy;
    }
    mouseUp(knob);
    EXPECT_EQ(editor->getMarks().draggedKnob, -1);
}

TEST_F(EditorInteraction, FaderJumpsToThePointerAndFollowsIt)
{
    const auto area = layout().faderAreas[4];
    const std::vector<std::pair<float, float>> presses = {
        {area.getY() + 8.0f, 1.0f},
        {area.getY() + 2.0f, 1.0f},
        {area.getBottom() - 8.0f, 0.0f},
        {area.getBottom() - 1.0f, 0.0f},
        {area.getY() + 8.0f + 0.25f * (area.getHeight() - 16.0f), 0.75f}};
    for (const auto& [y, expected] : presses)
    {
        mouseDown({area.getCentreX(), y});
        EXPECT_NEAR(value("fader5"), expected, 1e-5f) << y;
        mouseUp({area.getCentreX(), y});
    }

    midiOut();
    mouseDown({area.getCentreX(), area.getBottom() - 8.0f});
    mouseDrag({area.getCentreX(), area.getY() - 40.0f}); // dragged past the top of the travel
    EXPECT_FLOAT_EQ(value("fader5"), 1.0f);
    EXPECT_EQ(allBytes(midiOut()),
              (std::vector<std::vector<juce::uint8>>{controlChange(34, 0), controlChange(34, 127)}));
}

TEST_F(EditorInteraction, MomentaryHoldsUntilReleaseOrLeavingTheWindow)
{
    const auto button = centreOf(layout().momentaryAreas[9]);
    mouseDown(button);
    EXPECT_FLOAT_EQ(value("button10"), 1.0f);
    mouseUp(button);
    EXPECT_FLOAT_EQ(value("button10"), 0.0f);

    mouseDown(button);
    mouseExit();
    EXPECT_FLOAT_EQ(value("button10"), 0.0f);
    EXPECT_EQ(allBytes(midiOut()),
              (std::vector<std::vector<juce::uint8>>{controlChange(89, 127), controlChange(89, 0),
                                                     controlChange(89, 127), controlChange(89, 0)}));
}

// What the window shows of each button follows that button alone: a held one lights, and a fader
// above half way lights none.
TEST_F(EditorInteraction, AHeldMomentaryLightsOnScreenAndAFaderLightsNone)
{
    const auto buttonArea = layout().momentaryAreas[9];
    const auto buttonPixels = [this, box = buttonArea.toNearestInt()]
    {
        const auto image = render();
        std::vector<juce::uint32> pixels;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                pixels.push_back(image.getPixelAt(x, y).getARGB());
        return pixels;
    };
    const auto released = buttonPixels();

    const auto fader = layout().faderAreas[9];
    mouseDown({fader.getCentreX(), fader.getY() + 2.0f});
    mouseUp({fader.getCentreX(), fader.getY() + 2.0f});
    ASSERT_GT(value("fader10"), 0.5f);
    EXPECT_EQ(buttonPixels(), released);

    mouseDown(centreOf(buttonArea));
    EXPECT_NE(buttonPixels(), released);
    mouseUp(centreOf(buttonArea));
    EXPECT_EQ(buttonPixels(), released);
}

TEST_F(EditorInteraction, TransportButtonSendsOnPress)
{
    mouseDown(centreOf(layout().transportAreas[0]));
    EXPECT_EQ(status(), "Play command sent");
    mouseUp(centreOf(layout().transportAreas[0]));
    EXPECT_EQ(allBytes(midiOut()),
              (std::vector<std::vector<juce::uint8>>{{0xf0, 0x7f, 0x7f, 0x06, 0x02, 0xf7}}));
}

TEST_F(EditorInteraction, PresetSlotShortPressSavesThenRecallsAndLongPressOverwrites)
{
    const auto slot = centreOf(layout().presetAreas[2]);
    const auto press = [&](juce::int64 heldMs)
    {
        mouseDown(slot, 1000);
        EXPECT_EQ(editor->getMarks().pressedPresetSlot, 2);
        mouseUp(slot, 1000 + heldMs);
        EXPECT_EQ(editor->getMarks().pressedPresetSlot, -1);
    };

    press(100);
    EXPECT_EQ(status(), "Preset 3 saved");
    processor.setHardwareControlValue("knob1", 0.9f);
    press(650); // not longer than 650 ms: still a short press
    EXPECT_EQ(status(), "Preset 3 loaded");
    EXPECT_FLOAT_EQ(value("knob1"), 0.5f);

    processor.setHardwareControlValue("knob1", 0.9f);
    press(651);
    EXPECT_EQ(status(), "Preset 3 saved");
    processor.setHardwareControlValue("knob1", 0.1f);
    press(0);
    EXPECT_FLOAT_EQ(value("knob1"), 0.9f);
}

TEST_F(EditorInteraction, BankButtonsWrapAndShowTheBankOnTheController)
{
    auto package = packageWithPads(1, red);
    package.banks.resize(3);
    install(std::move(package));
    midiOut();

    const std::vector<std::pair<EditorLayout::HeaderButton, int>> steps = {
        {EditorLayout::bankDown, 2}, {EditorLayout::bankUp, 0}, {EditorLayout::bankUp, 1}};
    for (const auto& [button, bank] : steps)
    {
        clickHeaderButton(button);
        EXPECT_EQ(currentBank(processor), bank);
        EXPECT_EQ(midiOut().size(), 64u) << bank;
    }
}

TEST_F(EditorInteraction, WithoutPackageBankAndLedButtonsDoNothing)
{
    for (const auto button : {EditorLayout::bankDown, EditorLayout::bankUp, EditorLayout::led})
        clickHeaderButton(button);
    EXPECT_EQ(currentBank(processor), 0);
    EXPECT_TRUE(midiOut().empty());
}

TEST_F(EditorInteraction, LedButtonResendsTheWholeBank)
{
    install(packageWithPads(3, red));
    midiOut();
    clickHeaderButton(EditorLayout::led);
    EXPECT_EQ(midiOut().size(), 64u);
}

TEST_F(EditorInteraction, ProfileLaunchAndModeButtonsStepThroughTheirValues)
{
    const std::vector<const char*> profiles = {"Controller profile: Ableton Push",
                                               "Controller profile: Launchpad X",
                                               "Controller profile: Generic 8x8"};
    for (const auto* expected : profiles)
    {
        clickHeaderButton(EditorLayout::profile);
        EXPECT_EQ(status(), expected);
    }

    const std::vector<const char*> launches = {"1/8", "1/4", "1/2", "1 bar", "1/16"};
    for (const auto* expected : launches)
    {
        clickHeaderButton(EditorLayout::launch);
        EXPECT_EQ(status(), juce::String("Pad launch: ") + expected);
        editor->makeFrame();
        EXPECT_EQ(editor->getHeaderButton(EditorLayout::launch).getButtonText(), expected);
    }

    auto& mode = editor->getHeaderButton(EditorLayout::mode);
    clickHeaderButton(EditorLayout::mode);
    editor->makeFrame();
    EXPECT_EQ(status(), "Stutter mode");
    EXPECT_EQ(mode.getButtonText(), "Stutter");
    EXPECT_TRUE(mode.getToggleState());
    clickHeaderButton(EditorLayout::mode);
    editor->makeFrame();
    EXPECT_EQ(status(), "Trigger mode");
    EXPECT_FALSE(mode.getToggleState());
}

TEST_F(EditorInteraction, LearnBindsTheNextControllerToTheTouchedKnob)
{
    const auto learn = centreOf(layout().learnArea);
    click(learn);
    EXPECT_TRUE(isLearning(processor));
    EXPECT_EQ(status(), "Learn: touch a control");

    click(centreOf(layout().knobAreas[0]));
    EXPECT_EQ(learnTarget(processor), "knob1");

    juce::MidiBuffer incoming;
    incoming.addEvent(juce::MidiMessage::controllerEvent(3, 74, 100), 0);
    driver.renderBlock(64, incoming);
    EXPECT_FALSE(isLearning(processor));
    const auto assignment = controls(processor).front().assignment;
    EXPECT_EQ(assignment.kind, MidiAssignment::Kind::cc);
    EXPECT_EQ(assignment.channel, 3);
    EXPECT_EQ(assignment.number, 74);

    click(learn);
    click(learn);
    EXPECT_FALSE(isLearning(processor));
    EXPECT_EQ(status(), "MIDI learn off");
}
