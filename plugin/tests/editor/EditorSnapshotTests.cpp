// The one read of the processor per repaint: what the editor will draw.
#include "EditorTestSupport.h"
#include "EngineQuestions.h"
#include "editor/EditorSnapshot.h"

using namespace EngineQuestions;
using namespace EditorTestSupport;

namespace
{
const juce::Colour red{0xffe02020};

EditorSnapshot snapshotOf(const TavrinSamplerAudioProcessor& processor)
{
    EditorSnapshot snapshot;
    readEditorSnapshot(processor, snapshot);
    return snapshot;
}
} // namespace

TEST(EditorSnapshot, PlayheadFollowsTheLastPlayedPadsVoice)
{
    TestPackages::Driver driver;
    driver.install(packageWithPads(2, red)); // one-second clips at the host rate
    driver.processor.triggerPad(1);
    driver.render(6000 + 12000, 512); // the 1/16 grid point at 6000, then a quarter of a second

    const auto snapshot = snapshotOf(driver.processor);
    EXPECT_EQ(snapshot.infoPad.name, "Pad 1");
    EXPECT_NEAR(snapshot.playheadProgress, 0.25f, 0.011f);
    EXPECT_TRUE(snapshot.pads[1].lit);
    EXPECT_FALSE(snapshot.pads[0].lit);
    EXPECT_EQ(snapshot.pads[1].waveform, (std::vector<float>{0.2f, 0.9f, 0.5f, 0.0f}));

    driver.render(48000, 512); // past the clip's end: the voice is gone
    EXPECT_EQ(snapshotOf(driver.processor).playheadProgress, 0.0f);
}

TEST(EditorSnapshot, NothingLoadedAndUnknownControls)
{
    TavrinSamplerAudioProcessor processor;
    auto shortened = controls(processor);
    shortened.erase(shortened.begin()); // knob1 is gone
    setControls(processor, std::move(shortened));
    const auto snapshot = snapshotOf(processor);
    EXPECT_EQ(snapshot.songTitle, "No Track Loaded");
    EXPECT_EQ(snapshot.bankCount, 0);
    EXPECT_TRUE(snapshot.infoPad.empty);
    EXPECT_EQ(snapshot.knobValues[0], 0.0f);
    EXPECT_EQ(snapshot.knobValues[1], 0.5f);
    EXPECT_EQ(snapshot.faderValues[9], 0.35f);
    for (const auto& pad : snapshot.pads)
        EXPECT_TRUE(pad.empty && pad.waveform.empty());
}

TEST(EditorSnapshot, BankIsClampedAndQueuedPadsAreMarked)
{
    TestPackages::Driver driver;
    auto package = packageWithPads(3, red);
    package.banks.resize(2);
    package.banks[1].name = "Bank B";
    driver.install(std::move(package));
    driver.processor.withEngine(
        [](SamplerEngine& engine)
        {
            engine.setCurrentBank(7);
            SamplerEngineTestAccess::markPadQueued(engine, "a", 2);
        });
    const auto snapshot = snapshotOf(driver.processor);
    EXPECT_EQ(snapshot.bankIndex, 1);
    EXPECT_EQ(snapshot.bankName, "Bank B");
    EXPECT_TRUE(snapshot.pads[2].queued);
    EXPECT_FALSE(snapshot.pads[1].queued);
}
