// The one read of the processor per repaint: what the editor will draw.
#include "EditorTestSupport.h"
#include "EngineQuestions.h"
#include "editor/EditorSnapshot.h"

#include <algorithm>
#include <functional>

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

// The editor refills the same two snapshots frame after frame: whatever changed since a snapshot
// was last filled shows in it, however little else did.
TEST(EditorSnapshot, ARefilledSnapshotShowsWhatChangedSinceItWasLastFilled)
{
    const juce::Colour blue{0xff2040e0};
    const auto twoBanks = [](juce::Colour colour)
    {
        auto package = packageWithPads(3, colour);
        package.banks.push_back(package.banks.front());
        package.banks[1].pads[1].name = "Second bank";
        return package;
    };
    struct Case
    {
        const char* change;
        std::function<void(TestPackages::Driver&)> apply;
        juce::String padName;
        juce::Colour colour;
        bool lit;
        bool empty;
    };
    const std::vector<Case> cases{
        {"nothing", [](TestPackages::Driver&) {}, "Pad 1", red, false, false},
        {"pad 1 lights up",
         [](TestPackages::Driver& driver) {
             driver.processor.withEngine([](SamplerEngine& e)
                                         { SamplerEngineTestAccess::setPadLit(e, 1, true); });
         },
         "Pad 1", red, true, false},
        {"the bank",
         [](TestPackages::Driver& driver)
         { driver.processor.withEngine([](SamplerEngine& e) { e.setCurrentBank(1); }); },
         "Second bank", red, false, false},
        {"another package, same bank", [&](TestPackages::Driver& driver) { driver.install(twoBanks(blue)); },
         "Pad 1", blue, false, false},
        {"a package with one pad",
         [](TestPackages::Driver& driver) { driver.install(packageWithPads(1, red)); },
         "",
         {},
         false,
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.change);
        TestPackages::Driver driver;
        driver.install(twoBanks(red));
        EditorSnapshot snapshot;
        readEditorSnapshot(driver.processor, snapshot);
        c.apply(driver);
        readEditorSnapshot(driver.processor, snapshot);

        const auto fresh = snapshotOf(driver.processor);
        for (size_t pad = 0; pad < snapshot.pads.size(); ++pad)
            EXPECT_TRUE(snapshot.pads[pad] == fresh.pads[pad]) << "pad " << pad;
        EXPECT_EQ(snapshot.pads[1].name, c.padName);
        if (!c.empty)
        {
            EXPECT_EQ(snapshot.pads[1].colour, c.colour);
        }
        EXPECT_EQ(snapshot.pads[1].lit, c.lit);
        EXPECT_EQ(snapshot.pads[1].empty, c.empty);
        EXPECT_EQ(snapshot.pads[1].waveform.empty(), c.empty);
    }
}

// The panel's values come from each control by its id, wherever it stands in the engine's list.
TEST(EditorSnapshot, ControlValuesFollowTheirIdsInAnyOrder)
{
    TavrinSamplerAudioProcessor processor;
    auto reordered = controls(processor);
    for (auto& control : reordered)
        control.value = static_cast<float>(control.id.getTrailingIntValue()) / 100.0f +
                        (control.id.startsWith("fader") ? 0.5f : 0.0f);
    std::reverse(reordered.begin(), reordered.end());
    setControls(processor, std::move(reordered));

    const auto snapshot = snapshotOf(processor);
    EXPECT_FLOAT_EQ(snapshot.knobValues[0], 0.01f);
    EXPECT_FLOAT_EQ(snapshot.knobValues[7], 0.08f);
    EXPECT_FLOAT_EQ(snapshot.faderValues[0], 0.51f);
    EXPECT_FLOAT_EQ(snapshot.faderValues[9], 0.60f);
    EXPECT_FLOAT_EQ(snapshot.momentaryValues[9], 0.10f);
}
