#include "EngineQuestions.h"
#include "ProcessorDriver.h"

#include <gtest/gtest.h>

using namespace EngineQuestions;
using namespace TestPackages;
using Bytes = std::vector<juce::uint8>;
using Kind = MidiAssignment::Kind;

namespace
{
// Pad 0 plays note 36 unless `padEmpty`.
void installPadOnNote36(Driver& driver, bool padEmpty = false)
{
    auto package = makePackage();
    package.clips.push_back(makeConstantClip(100, 0.5f));
    addPad(package, 0, 0, juce::Colour(0xffe53935)).empty = padEmpty;
    driver.install(std::move(package));
    // This block carries away the LED messages that the install queued, so later checks of
    // outgoing MIDI start from an empty queue.
    driver.renderBlock(16);
}

const HardwareControl control(Driver& driver, const juce::String& id)
{
    for (const auto& c : controls(driver.processor))
        if (c.id == id)
            return c;
    throw std::runtime_error("no control " + id.toStdString());
}

void assign(Driver& driver, const juce::String& id, MidiAssignment assignment)
{
    auto changed = controls(driver.processor);
    for (auto& c : changed)
        if (c.id == id)
            c.assignment = assignment;
    setControls(driver.processor, std::move(changed));
}

void startLearning(Driver& driver, const juce::String& id)
{
    {
        const juce::ScopedLock lock(driver.processor.processorLock);
        setMidiLearn(driver.processor, true);
    }
    driver.processor.touchHardwareControl(id);
}

// Puts the message at offset 0 of a 16-sample block. The clock moves so little that a pad hit this
// way is still waiting in pendingTriggers when the test looks.
Rendered send(Driver& driver, const juce::MidiMessage& message)
{
    juce::MidiBuffer midi;
    midi.addEvent(message, 0);
    return driver.renderBlock(16, midi);
}

std::vector<Bytes> queuedBytes(Driver& driver)
{
    std::vector<Bytes> result;
    for (const auto metadata : pendingFeedback(driver.processor))
        result.push_back(bytesOf(metadata.getMessage()));
    driver.processor.withEngine([](SamplerEngine& engine)
                                { SamplerEngineTestAccess::clearPendingFeedback(engine); });
    return result;
}
} // namespace

TEST(HardwareControls, DefaultPanel)
{
    const auto controls = HardwareControls::makeDefaultControls();
    ASSERT_EQ(controls.size(), 28u);
    struct Case
    {
        size_t index;
        const char* id;
        const char* label;
        float value;
        bool momentary;
        int controller;
    };
    const std::vector<Case> cases = {
        {0, "knob1", "K1", 0.5f, false, 20},   {7, "knob8", "K8", 0.5f, false, 27},
        {8, "fader1", "F1", 0.35f, false, 30}, {17, "fader10", "F10", 0.35f, false, 39},
        {18, "button1", "B1", 0.0f, true, 80}, {27, "button10", "B10", 0.0f, true, 89}};
    for (const auto& c : cases)
    {
        const auto& control = controls[c.index];
        EXPECT_EQ(control.id, c.id);
        EXPECT_EQ(control.label, c.label);
        EXPECT_EQ(control.value, c.value);
        EXPECT_EQ(control.momentary, c.momentary);
        EXPECT_EQ(control.assignment.kind, Kind::cc);
        EXPECT_EQ(control.assignment.channel, 1);
        EXPECT_EQ(control.assignment.number, c.controller);
    }
    TavrinSamplerAudioProcessor processor;
    EXPECT_EQ(EngineQuestions::controls(processor).size(), 28u);
}

TEST(HardwareControls, MessagesForValuesAndAssignments)
{
    Driver driver;
    const std::vector<std::tuple<const char*, float, Bytes>> valueCases = {
        {"fader1", 1.7f, {0xb0, 0x1e, 0x7f}},
        {"fader1", -0.2f, {0xb0, 0x1e, 0x00}},
        {"knob1", 0.5f, {0xb0, 0x14, 0x40}},
        {"fader2", 0.35f, {0xb0, 0x1f, 44}}};
    for (const auto& [id, value, expected] : valueCases)
    {
        driver.processor.setHardwareControlValue(id, value);
        EXPECT_EQ(queuedBytes(driver), std::vector<Bytes>{expected}) << id << " " << value;
    }
    EXPECT_EQ(control(driver, "fader1").value, 0.0f);

    driver.processor.setMomentaryControl("button4", true);
    driver.processor.setMomentaryControl("button4", false);
    EXPECT_EQ(queuedBytes(driver), (std::vector<Bytes>{{0xb0, 0x53, 0x7f}, {0xb0, 0x53, 0x00}}));

    assign(driver, "knob2", {Kind::note, 2, 60});
    driver.processor.setHardwareControlValue("knob2", 0.004f);
    driver.processor.setHardwareControlValue("knob2", 0.0f);
    EXPECT_EQ(queuedBytes(driver), (std::vector<Bytes>{{0x91, 0x3c, 0x01}, {0x81, 0x3c, 0x00}}));

    assign(driver, "knob3", {Kind::cc, 20, -1});
    driver.processor.setHardwareControlValue("knob3", 0.9f);
    EXPECT_TRUE(queuedBytes(driver).empty());
    EXPECT_EQ(control(driver, "knob3").value, 0.9f);

    assign(driver, "knob4", {Kind::cc, 20, 5});
    driver.processor.setHardwareControlValue("knob4", 1.0f);
    EXPECT_EQ(queuedBytes(driver), (std::vector<Bytes>{{0xbf, 0x05, 0x7f}})) << "channel 20 is sent on 16";

    driver.processor.setHardwareControlValue("nonesuch", 1.0f);
    EXPECT_TRUE(queuedBytes(driver).empty());
}

TEST(HardwareControls, NoMidiWhileLearning)
{
    Driver driver;
    startLearning(driver, "fader3");
    // While learning, moving the control still updates its value, but its MIDI output is held
    // back.
    driver.processor.setHardwareControlValue("fader3", 0.8f);
    EXPECT_TRUE(queuedBytes(driver).empty());
    EXPECT_EQ(control(driver, "fader3").value, 0.8f);
}

TEST(HardwareControls, TransportCommands)
{
    Driver driver;
    const std::vector<std::tuple<int, Bytes, const char*>> cases = {
        {0, {0xf0, 0x7f, 0x7f, 0x06, 0x02, 0xf7}, "Play command sent"},
        {1, {0xf0, 0x7f, 0x7f, 0x06, 0x01, 0xf7}, "Stop command sent"},
        {2, {0xf0, 0x7f, 0x7f, 0x06, 0x06, 0xf7}, "Record command sent"},
        {3, {0xb0, 0x75, 0x7f}, "Arm command sent"},
        {4, {0xb0, 0x76, 0x7f}, "Mute command sent"},
        {5, {0xb0, 0x77, 0x7f}, "Solo command sent"}};
    for (const auto& [index, bytes, status] : cases)
    {
        driver.processor.triggerTransportCommand(index);
        EXPECT_EQ(queuedBytes(driver), std::vector<Bytes>{bytes}) << index;
        EXPECT_EQ(statusText(driver.processor), status);
    }
    driver.processor.triggerTransportCommand(6);
    EXPECT_TRUE(queuedBytes(driver).empty());
}

TEST(HardwareControls, QueuedMessagesLeaveWithTheNextBlock)
{
    Driver driver;
    driver.processor.setHardwareControlValue("knob1", 1.0f);
    const auto out = driver.renderBlock(64);
    ASSERT_EQ(out.midiOut.size(), 1u);
    EXPECT_EQ(bytesOf(out.midiOut[0]), (Bytes{0xb0, 0x14, 0x7f}));
}

TEST(MidiLearn, ControlChangeIsLearnedAndThenMovesTheControl)
{
    Driver driver;
    startLearning(driver, "knob1");
    EXPECT_EQ(statusText(driver.processor), "Learn: send MIDI to knob1");

    const auto echoed = send(driver, juce::MidiMessage::controllerEvent(3, 74, 100));
    EXPECT_EQ(echoed.midiOut.size(), 1u) << "a learned event still passes through";
    const auto& knob = control(driver, "knob1");
    EXPECT_EQ(knob.assignment.kind, Kind::cc);
    EXPECT_EQ(knob.assignment.channel, 3);
    EXPECT_EQ(knob.assignment.number, 74);
    EXPECT_EQ(knob.value, 0.5f) << "the learning event does not move the control";
    EXPECT_EQ(statusText(driver.processor), "K1 learned CC74");
    EXPECT_FALSE(isLearning(driver.processor));
    EXPECT_TRUE(learnTarget(driver.processor).isEmpty());

    send(driver, juce::MidiMessage::controllerEvent(3, 74, 100));
    EXPECT_FLOAT_EQ(control(driver, "knob1").value, 100.0f / 127.0f);
}

TEST(MidiLearn, PadNotesPlayPadsInsteadOfBeingLearned)
{
    Driver driver;
    installPadOnNote36(driver);
    startLearning(driver, "button1");
    send(driver, noteOn(36));
    EXPECT_EQ(pendingTriggers(driver.processor).size(), 1u) << "pad 0 plays";
    EXPECT_TRUE(isLearning(driver.processor)) << "learn keeps waiting";
    EXPECT_EQ(control(driver, "button1").assignment.kind, Kind::cc);

    send(driver, juce::MidiMessage::pitchWheel(1, 9000));
    EXPECT_TRUE(isLearning(driver.processor)) << "pitch bend is not learnable";
}

TEST(MidiLearn, NotesOfEmptyPadsAndNoteOffsAreLearned)
{
    for (const bool noteOff : {false, true})
    {
        Driver driver;
        installPadOnNote36(driver, true);
        startLearning(driver, "button1");
        send(driver, noteOff ? juce::MidiMessage::noteOff(1, 36) : noteOn(36));
        const auto& button = control(driver, "button1");
        EXPECT_EQ(button.assignment.kind, Kind::note);
        EXPECT_EQ(button.assignment.number, 36);
        EXPECT_EQ(statusText(driver.processor), "B1 learned N36");
    }
}

TEST(MidiLearn, UnknownTargetEndsLearnAndTheEventIsHandledNormally)
{
    Driver driver;
    {
        const juce::ScopedLock lock(driver.processor.processorLock);
        setMidiLearn(driver.processor, true);
        driver.processor.withEngine([](SamplerEngine& engine)
                                    { SamplerEngineTestAccess::setLearnTarget(engine, "knob99"); });
    }
    send(driver, juce::MidiMessage::controllerEvent(1, 20, 127));
    EXPECT_FALSE(isLearning(driver.processor));
    EXPECT_EQ(control(driver, "knob1").value, 1.0f) << "the default binding still moves knob1";

    driver.processor.touchHardwareControl("knob2");
    EXPECT_TRUE(learnTarget(driver.processor).isEmpty()) << "touching outside learn does nothing";
}

TEST(MidiLearn, IncomingMidiMovesOnlyTheFirstMatchingControl)
{
    Driver driver;
    installPadOnNote36(driver);
    assign(driver, "fader1", {Kind::cc, 1, 20});
    send(driver, juce::MidiMessage::controllerEvent(1, 20, 127));
    EXPECT_EQ(control(driver, "knob1").value, 1.0f);
    EXPECT_EQ(control(driver, "fader1").value, 0.35f);

    assign(driver, "knob5", {Kind::note, 1, 60});
    const std::vector<std::pair<juce::MidiMessage, float>> noteCases = {
        {noteOn(60, 1, 127), 1.0f}, {noteOn(60, 1, 64), 64.0f / 127.0f}, {noteOff(60, 1), 0.0f}};
    for (const auto& [message, expected] : noteCases)
    {
        send(driver, message);
        EXPECT_FLOAT_EQ(control(driver, "knob5").value, expected);
    }
    send(driver, noteOn(60, 2, 127));
    EXPECT_EQ(control(driver, "knob5").value, 0.0f) << "another channel does not match";

    assign(driver, "knob6", {Kind::note, 1, 36});
    send(driver, noteOn(36, 1, 127));
    EXPECT_EQ(control(driver, "knob6").value, 0.5f) << "a pad note is never taken by a control";
}
