#include "EngineQuestions.h"
#include "ProcessorDriver.h"

#include <gtest/gtest.h>

using namespace EngineQuestions;
using namespace TestPackages;
using Bytes = std::vector<juce::uint8>;

namespace
{
// Pads are empty by default, so this helper marks them as filled unless told otherwise.
PadAssignment padWith(juce::uint32 colour, int note = 36, int channel = 1, bool empty = false)
{
    PadAssignment pad;
    pad.colour = juce::Colour(colour);
    pad.note = note;
    pad.midiChannel = channel;
    pad.empty = empty;
    return pad;
}

Bytes stateBytes(ControllerProfile profile, const PadAssignment& pad, bool lit)
{
    return bytesOf(ControllerFeedback::makePadStateMessage(profile, pad, lit));
}
} // namespace

TEST(ControllerFeedback, PaletteNoteOnForGenericAndPush)
{
    struct Case
    {
        PadAssignment pad;
        bool lit;
        Bytes expected;
    };
    // Bytes are status, note and palette number. Channels are limited to 1 to 16, so 0 gives 0x90
    // and 20 gives 0x9f, and note 200 is masked to 72. A lit pad shows 122 and an empty one 2;
    // otherwise the number follows the colour, with grey and black sharing 9 with the red.
    const std::vector<Case> cases = {
        {padWith(0xffe53935), false, {0x90, 0x24, 9}},
        {padWith(0xffe53935), true, {0x90, 0x24, 122}},
        {padWith(0xffe53935, 36, 1, true), false, {0x90, 0x24, 2}},
        {padWith(0xff43a047), false, {0x90, 0x24, 44}},
        {padWith(0xff0000ff), false, {0x90, 0x24, 81}},
        {padWith(0xff1e88e5), false, {0x90, 0x24, 49}},
        {padWith(0xff808080), false, {0x90, 0x24, 9}},
        {padWith(0xff000000), false, {0x90, 0x24, 9}},
        {padWith(0xffff8000), false, {0x90, 0x24, 13}},
        {padWith(0xffffff00), false, {0x90, 0x24, 17}},
        {padWith(0xffff00ff), false, {0x90, 0x24, 53}},
        {padWith(0xffe53935, 36, 10), false, {0x99, 0x24, 9}},
        {padWith(0xffe53935, 36, 0), false, {0x90, 0x24, 9}},
        {padWith(0xffe53935, 36, 20), false, {0x9f, 0x24, 9}},
        {padWith(0xffe53935, 200), false, {0x90, 200 & 0x7f, 9}},
    };
    for (const auto profile : {ControllerProfile::generic8x8, ControllerProfile::abletonPush})
        for (size_t i = 0; i < cases.size(); ++i)
            EXPECT_EQ(stateBytes(profile, cases[i].pad, cases[i].lit), cases[i].expected) << "case " << i;
}

TEST(ControllerFeedback, LaunchpadXRgbSysEx)
{
    // The tail holds note, red, green and blue. SysEx data bytes must stay below 0x80, so each
    // colour channel is halved: 0x2b, or 43, becomes 21, or 0x15.
    const Bytes header = {0xf0, 0x00, 0x20, 0x29, 0x02, 0x0c, 0x03, 0x03};
    auto expected = [&header](std::initializer_list<juce::uint8> tail)
    {
        Bytes bytes = header;
        bytes.insert(bytes.end(), tail);
        bytes.push_back(0xf7);
        return bytes;
    };

    const auto pad = padWith(0xff2b2f35, 81);
    EXPECT_EQ(stateBytes(ControllerProfile::launchpadX, pad, false), expected({0x51, 0x15, 0x17, 0x1a}));
    // Lit: 255 - (255 - x) * 0.5405405, truncated, then halved: 0x2b -> 140 -> 70.
    EXPECT_EQ(stateBytes(ControllerProfile::launchpadX, pad, true), expected({0x51, 70, 71, 72}));
    // This profile clamps the note where the palette profiles mask it: 200 becomes 127, not 72,
    // and below, -3 becomes 0.
    EXPECT_EQ(stateBytes(ControllerProfile::launchpadX, padWith(0xffffffff, 200), true),
              expected({0x7f, 0x7f, 0x7f, 0x7f}));
    EXPECT_EQ(stateBytes(ControllerProfile::launchpadX, padWith(0xff2b2f35, -3, 1, true), true),
              expected({0x00, 0x05, 0x06, 0x06}))
        << "an empty pad shows near black, never lit";
}

TEST(ControllerFeedback, ProfileNames)
{
    EXPECT_EQ(ControllerFeedback::getProfileName(ControllerProfile::generic8x8), "Generic 8x8");
    EXPECT_EQ(ControllerFeedback::getProfileName(ControllerProfile::abletonPush), "Ableton Push");
    EXPECT_EQ(ControllerFeedback::getProfileName(ControllerProfile::launchpadX), "Launchpad X");
}

TEST(ControllerFeedback, ProcessorQueuesOnlyValidPads)
{
    Driver driver;
    driver.install(singlePadPackage(makeConstantClip(10, 0.5f), juce::Colour(0xffe53935)));
    driver.renderBlock(16);

    const juce::ScopedLock lock(driver.processor.processorLock);
    driver.processor.queuePadFeedbackLocked(64);
    driver.processor.queuePadFeedbackLocked(-1);
    EXPECT_TRUE(pendingFeedback(driver.processor).isEmpty());
    driver.processor.queuePadFeedbackLocked(0);
    EXPECT_EQ(pendingFeedback(driver.processor).getNumEvents(), 1);
}

TEST(ControllerFeedback, PackageInstallQueuesTheWholeBankInOrder)
{
    Driver driver;
    auto package = makePackage();
    package.clips.push_back(makeConstantClip(10, 0.5f));
    addPad(package, 5, 0, juce::Colour(0xff0000ff));
    setControllerProfile(driver.processor, ControllerProfile::generic8x8);
    driver.install(std::move(package));

    const auto out = driver.renderBlock(16);
    ASSERT_EQ(out.midiOut.size(), 64u);
    for (size_t i = 0; i < 64; ++i)
    {
        const auto bytes = bytesOf(out.midiOut[i]);
        EXPECT_EQ(bytes[1], i == 5 ? 41 : 36) << i;
        EXPECT_EQ(bytes[2], i == 5 ? 81 : 2) << i;
    }
}

TEST(ControllerFeedback, StartAndEndOfAVoiceLightAndDarkenItsPad)
{
    Driver driver;
    driver.install(singlePadPackage(makeConstantClip(10, 0.5f), juce::Colour(0xffe53935)));
    // Sends the install's messages first, leaving only the voice's two for the check.
    driver.renderBlock(16);
    driver.processor.triggerPad(0);

    const auto out = driver.render(6100, 6100);
    ASSERT_EQ(out.midiOut.size(), 2u);
    EXPECT_EQ(bytesOf(out.midiOut[0]), (Bytes{0x90, 36, 122}));
    // Darkening is another note-on, carrying the resting colour 9, and not a note-off.
    EXPECT_EQ(bytesOf(out.midiOut[1]), (Bytes{0x90, 36, 9}));
}
