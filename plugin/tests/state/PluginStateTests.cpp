#include "EngineQuestions.h"
#include "TestPackageFiles.h"
#include "package/UntrustedFiles.h"

#include <gtest/gtest.h>

using namespace EngineQuestions;
using namespace TestPackageFiles;
using Kind = MidiAssignment::Kind;

namespace
{
// A package of three banks whose pad 0 plays one clip, kept outside the package folder.
juce::File writeThreeBankPackage(const TempFolder& folder)
{
    auto package = TestPackages::makePackage(100.0);
    package.songTitle = "Saved Song";
    package.clips.push_back(TestPackages::makeClip(ramp(480)));
    package.clips.back().clipId = "a";
    package.clips.back().clipFile = folder.file("clips/a.wav");
    TestPackages::addPad(package, 0, 0, juce::Colour(0xffff735du), "A");
    package.banks.front().name = "Bank";
    package.banks.resize(3, package.banks.front());
    return writePackage(folder.file("pkg/tavrin_sampler_manifest.json"), package);
}

juce::MemoryBlock stateOf(TavrinSamplerAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

void restore(TavrinSamplerAudioProcessor& processor, const juce::String& json)
{
    processor.setStateInformation(json.toRawUTF8(), static_cast<int>(json.getNumBytesAsUTF8()) + 1);
}

const HardwareControl control(const TavrinSamplerAudioProcessor& processor, const juce::String& id)
{
    for (const auto& c : controls(processor))
        if (c.id == id)
            return c;
    throw std::runtime_error("no control");
}
} // namespace

TEST(PluginState, DocumentKeysInOrderEndingWithAZeroByte)
{
    TavrinSamplerAudioProcessor processor;
    const auto block = stateOf(processor);
    ASSERT_GT(block.getSize(), 2u);
    EXPECT_EQ(static_cast<const char*>(block.getData())[block.getSize() - 1], '\0');

    const auto json = juce::JSON::parse(juce::String::fromUTF8(static_cast<const char*>(block.getData())));
    const auto& properties = json.getDynamicObject()->getProperties();
    const juce::StringArray expectedKeys = {
        "manifest",    "bank",         "controller",       "launchQuantizationBeats",
        "stutterMode", "loopMode",     "velocityCurve",    "sync",
        "stretch",     "stretchLoops", "hardwareControls", "presets"};
    ASSERT_EQ(properties.size(), expectedKeys.size());
    for (int i = 0; i < expectedKeys.size(); ++i)
        EXPECT_EQ(properties.getName(i).toString(), expectedKeys[i]);
    EXPECT_EQ(json["manifest"].toString(), "");
    EXPECT_EQ(json["loopMode"].toString(), "hold");
    EXPECT_EQ(json["velocityCurve"].toString(), "Fixed");
    EXPECT_EQ(json["sync"].toString(), "Host");
    EXPECT_EQ(json["stretch"].toString(), "Loops");
    EXPECT_TRUE(static_cast<bool>(json["stretchLoops"]));
    EXPECT_EQ(json["hardwareControls"].size(), 28);
    EXPECT_EQ(json["presets"].size(), 5);
    EXPECT_EQ(json["hardwareControls"][0]["assignment"]["kind"].toString(), "cc");
}

TEST(PluginState, RoundTripIntoAFreshProcessor)
{
    TempFolder folder;
    const auto manifest = writeThreeBankPackage(folder);

    TavrinSamplerAudioProcessor original;
    juce::String error;
    ASSERT_TRUE(original.loadPackage(manifest, error)) << error;
    setCurrentBank(original, 2);
    setControllerProfile(original, ControllerProfile::launchpadX);
    setLaunchGrid(original, 1.0);
    setStutterMode(original, true);
    original.withEngine([](SamplerEngine& engine) { engine.setLoopMode(SamplerEngine::LoopMode::toggle); });
    original.withEngine([](SamplerEngine& engine) { engine.setVelocityCurve(VelocityCurve::hard); });
    original.savePresetSlot(3);
    original.withEngine(
        [](SamplerEngine& engine)
        {
            engine.setVelocityCurve(VelocityCurve::soft);
            engine.setSyncMode(SyncMode::internal);
            engine.setStretchMode(StretchMode::off);
        });
    original.setHardwareControlValue("fader4", 0.9f);
    auto changed = controls(original);
    changed[0].assignment = {Kind::note, 5, 61};
    setControls(original, std::move(changed));
    original.savePresetSlot(2);
    EXPECT_EQ(statusText(original), "Preset 2 saved");
    const auto block = stateOf(original);

    TavrinSamplerAudioProcessor restored;
    restored.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    EXPECT_EQ(restored.getSongTitle(), "Saved Song");
    EXPECT_EQ(manifestFile(restored), manifest);
    EXPECT_EQ(currentBank(restored), 2);
    EXPECT_EQ(controllerProfile(restored), ControllerProfile::launchpadX);
    EXPECT_EQ(launchGridBeats(restored), 1.0);
    EXPECT_TRUE(isStutterMode(restored));
    EXPECT_EQ(restored.withEngine([](const SamplerEngine& engine) { return engine.getLoopMode(); }),
              SamplerEngine::LoopMode::toggle);
    restored.withEngine(
        [](const SamplerEngine& engine)
        {
            EXPECT_EQ(engine.getVelocityCurve(), VelocityCurve::soft);
            EXPECT_EQ(engine.getSyncMode(), SyncMode::internal);
            EXPECT_EQ(engine.getStretchMode(), StretchMode::off);
        });
    EXPECT_EQ(restored.getPresetSlot(3).velocity, VelocityCurve::hard);
    EXPECT_EQ(restored.getPresetSlot(2).velocity, VelocityCurve::soft);
    EXPECT_FLOAT_EQ(control(restored, "fader4").value, 0.9f);
    EXPECT_EQ(control(restored, "knob1").assignment.kind, Kind::note);
    EXPECT_EQ(control(restored, "knob1").assignment.channel, 5);
    EXPECT_EQ(control(restored, "knob1").assignment.number, 61);
    const auto slot = restored.getPresetSlot(2);
    EXPECT_TRUE(slot.saved);
    EXPECT_EQ(slot.manifest, manifest.getFullPathName());
    EXPECT_EQ(slot.bank, 2);
    EXPECT_FALSE(restored.getPresetSlot(1).saved);
    EXPECT_EQ(statusText(restored), "Analysis package loaded");
    EXPECT_EQ(pendingFeedback(restored).getNumEvents(), 128)
        << "the load's LED states, then the restored bank's";
}

// Every stretch choice survives a save; states saved when stretching was an on/off switch keep
// their choice, and a name this version does not know falls back to that switch.
TEST(PluginState, StretchChoiceAndTheOlderSwitch)
{
    for (const auto mode : StretchModes::all)
    {
        TavrinSamplerAudioProcessor original;
        original.withEngine([mode](SamplerEngine& engine) { engine.setStretchMode(mode); });
        const auto block = stateOf(original);
        const auto json =
            juce::JSON::parse(juce::String::fromUTF8(static_cast<const char*>(block.getData())));
        EXPECT_EQ(static_cast<bool>(json["stretchLoops"]), mode != StretchMode::off)
            << StretchModes::name(mode);

        TavrinSamplerAudioProcessor restored;
        restored.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        EXPECT_EQ(restored.withEngine([](const SamplerEngine& engine) { return engine.getStretchMode(); }),
                  mode)
            << StretchModes::name(mode);
    }

    struct Case
    {
        const char* json;
        StretchMode expected;
    };
    const std::vector<Case> cases = {
        {R"({"stretchLoops": false})", StretchMode::off},
        {R"({"stretchLoops": true})", StretchMode::loops},
        {R"({"stretch": "Off", "stretchLoops": true})", StretchMode::off},
        {R"({"stretch": "Loops", "stretchLoops": false})", StretchMode::loops},
        {R"({"stretch": "sideways", "stretchLoops": false})", StretchMode::off},
        {R"({"stretch": "all clips"})", StretchMode::allClips}, // unknown and no switch: unchanged
        {R"({})", StretchMode::allClips},
    };
    for (const auto& c : cases)
    {
        TavrinSamplerAudioProcessor processor;
        processor.withEngine([](SamplerEngine& engine) { engine.setStretchMode(StretchMode::allClips); });
        restore(processor, c.json);
        EXPECT_EQ(processor.withEngine([](const SamplerEngine& engine) { return engine.getStretchMode(); }),
                  c.expected)
            << c.json;
    }
}

TEST(PluginState, PartialDocuments)
{
    TempFolder folder;
    const auto manifest = writeThreeBankPackage(folder);
    const auto path = manifest.getFullPathName().replace("\\", "\\\\");

    struct Case
    {
        juce::String json;
        int bank;
        ControllerProfile profile;
    };
    const std::vector<Case> cases = {
        {R"({"manifest": ")" + path + R"("})", 0, ControllerProfile::generic8x8},
        {R"({"manifest": ")" + path + R"(", "bank": 7, "controller": 5})", 2, ControllerProfile::launchpadX},
        {R"({"manifest": ")" + path + R"(", "bank": -4, "controller": -1})", 0,
         ControllerProfile::generic8x8}};
    for (const auto& c : cases)
    {
        TavrinSamplerAudioProcessor processor;
        setControllerProfile(processor, ControllerProfile::abletonPush);
        setLaunchGrid(processor, 2.0);
        setStutterMode(processor, true);
        processor.withEngine([](SamplerEngine& engine)
                             { engine.setLoopMode(SamplerEngine::LoopMode::toggle); });
        processor.setHardwareControlValue("knob1", 0.1f);
        restore(processor, c.json);
        EXPECT_EQ(currentBank(processor), c.bank) << c.json;
        EXPECT_EQ(controllerProfile(processor), c.profile) << c.json;
        EXPECT_EQ(launchGridBeats(processor), 2.0) << "absent keys leave settings alone";
        EXPECT_TRUE(isStutterMode(processor));
        EXPECT_EQ(processor.withEngine([](const SamplerEngine& engine) { return engine.getLoopMode(); }),
                  SamplerEngine::LoopMode::toggle);
        EXPECT_FLOAT_EQ(control(processor, "knob1").value, 0.1f);
    }
}

TEST(PluginState, ControlsAndPresetsAreReadLeniently)
{
    TavrinSamplerAudioProcessor processor;
    processor.savePresetSlot(3);
    restore(processor, R"({
      "hardwareControls": [{"id": "fader1", "value": 1.7, "assignment": {"kind": "cc", "channel": 0, "number": 200}},
                           {"id": "knob2", "value": -1, "assignment": 5},
                           {"id": "unknown", "value": 0.3}, 4],
      "presets": [{"saved": true, "bank": 1, "controls": [{"id": "knob3", "value": 0.25}]}, 12]})");

    const auto& fader = control(processor, "fader1");
    EXPECT_EQ(fader.value, 1.0f);
    EXPECT_EQ(fader.assignment.kind, Kind::cc);
    EXPECT_EQ(fader.assignment.channel, 1);
    EXPECT_EQ(fader.assignment.number, 127);
    EXPECT_EQ(control(processor, "knob2").value, 0.0f);
    EXPECT_EQ(control(processor, "knob2").assignment.kind, Kind::none);
    EXPECT_EQ(control(processor, "knob2").assignment.number, -1);

    const auto first = processor.getPresetSlot(1);
    EXPECT_TRUE(first.saved);
    EXPECT_EQ(first.quantizationBeats, 0.0) << "a missing key reads as zero";
    ASSERT_EQ(first.controls.size(), 28u);
    EXPECT_EQ(first.controls[2].value, 0.25f);
    EXPECT_EQ(first.controls[8].value, 1.0f) << "unnamed controls copy the current ones";
    const auto second = processor.getPresetSlot(2);
    EXPECT_FALSE(second.saved);
    EXPECT_EQ(second.quantizationBeats, 0.25);
    EXPECT_TRUE(second.controls.empty());
    EXPECT_TRUE(processor.getPresetSlot(3).saved) << "slots beyond the array keep their contents";
    EXPECT_EQ(controllerProfile(processor), ControllerProfile::generic8x8);
}

TEST(PluginState, InvalidBlobsChangeNothing)
{
    TavrinSamplerAudioProcessor processor;
    setControllerProfile(processor, ControllerProfile::launchpadX);
    setLaunchGrid(processor, 4.0);
    for (const auto& text : {juce::String("not json"), juce::String("[1, 2]"), juce::String()})
        restore(processor, text);
    processor.setStateInformation(nullptr, 0);
    EXPECT_EQ(controllerProfile(processor), ControllerProfile::launchpadX);
    EXPECT_EQ(launchGridBeats(processor), 4.0);
    EXPECT_EQ(statusText(processor), "Load a Tavrin Sampler package");
}

TEST(PluginState, MissingManifestKeepsThePackageAndReportsTheError)
{
    TempFolder folder;
    const auto manifest = writeThreeBankPackage(folder);
    TavrinSamplerAudioProcessor processor;
    juce::String error;
    ASSERT_TRUE(processor.loadPackage(manifest, error));

    const auto gone = folder.file("gone/tavrin_sampler_manifest.json").getFullPathName();
    restore(processor, R"({"manifest": ")" + gone + R"(", "bank": 1, "stutterMode": true})");
    EXPECT_EQ(statusText(processor), "Package not found: " + gone);
    EXPECT_EQ(processor.getSongTitle(), "Saved Song");
    EXPECT_EQ(currentBank(processor), 1) << "the bank still applies to the package already loaded";
    EXPECT_TRUE(isStutterMode(processor));
}

TEST(Presets, SaveAndRecall)
{
    TempFolder folder;
    const auto manifest = writeThreeBankPackage(folder);
    TavrinSamplerAudioProcessor processor;
    juce::String error;
    ASSERT_TRUE(processor.loadPackage(manifest, error));
    setCurrentBank(processor, 1);
    setLaunchGrid(processor, 0.5);
    processor.setHardwareControlValue("knob1", 0.8f);
    processor.savePresetSlot(9);
    EXPECT_EQ(statusText(processor), "Preset 5 saved") << "slot numbers are clamped";

    setCurrentBank(processor, 0);
    setLaunchGrid(processor, 4.0);
    setStutterMode(processor, true);
    processor.setHardwareControlValue("knob1", 0.1f);
    setMidiLearn(processor, true);
    processor.withEngine([](SamplerEngine& engine)
                         { SamplerEngineTestAccess::clearPendingFeedback(engine); });

    processor.recallPresetSlot(5);
    EXPECT_EQ(statusText(processor), "Preset 5 loaded");
    EXPECT_EQ(currentBank(processor), 1);
    EXPECT_EQ(launchGridBeats(processor), 0.5);
    EXPECT_FALSE(isStutterMode(processor));
    EXPECT_FLOAT_EQ(control(processor, "knob1").value, 0.8f);
    EXPECT_FALSE(isLearning(processor));
    EXPECT_EQ(pendingFeedback(processor).getNumEvents(), 128)
        << "the reload's LED states and the recalled bank's";

    processor.setStatusMessage("unchanged");
    processor.recallPresetSlot(1);
    EXPECT_EQ(statusText(processor), "unchanged") << "an empty slot is not recalled";

    manifest.deleteFile();
    processor.recallPresetSlot(5);
    EXPECT_TRUE(statusText(processor).startsWith("Sampler manifest does not exist: "));
    EXPECT_EQ(currentBank(processor), 1);
}

TEST(PluginState, MissingPackageIsKeptForTheNextSaveAndLoadsOnceItIsBack)
{
    TempFolder folder;
    // Written by hand as a project may hold it: the saved text must survive exactly, not resolved.
    const auto given = folder.path().getFullPathName() + "/pkg/../pkg/tavrin_sampler_manifest.json";
    const auto state = R"({"manifest": ")" + given + R"(", "bank": 2, "controller": 2, "stutterMode": true})";

    TavrinSamplerAudioProcessor unplugged;
    restore(unplugged, state);
    EXPECT_EQ(statusText(unplugged), "Package not found: " + given);
    EXPECT_TRUE(unplugged.isRestoredPackageMissing());
    unplugged.savePresetSlot(1);
    EXPECT_EQ(unplugged.getPresetSlot(1).manifest, given);
    EXPECT_EQ(unplugged.getPresetSlot(1).bank, 2);

    // Saved, reopened while still missing, saved again: nothing of the package is forgotten.
    TavrinSamplerAudioProcessor reopened;
    const auto firstSave = stateOf(unplugged);
    reopened.setStateInformation(firstSave.getData(), static_cast<int>(firstSave.getSize()));
    for (auto* processor : {&unplugged, &reopened})
    {
        const auto saved = juce::JSON::parse(stateOf(*processor).toString());
        EXPECT_EQ(saved["manifest"].toString(), given);
        EXPECT_EQ(static_cast<int>(saved["bank"]), 2);
        EXPECT_EQ(static_cast<int>(saved["controller"]), 2);
        EXPECT_TRUE(static_cast<bool>(saved["stutterMode"]));
    }

    writeThreeBankPackage(folder);
    juce::String error;
    ASSERT_TRUE(reopened.reloadPackage(error)) << error;
    EXPECT_EQ(reopened.getSongTitle(), "Saved Song");
    EXPECT_EQ(currentBank(reopened), 2);
    EXPECT_EQ(statusText(reopened), "Analysis package loaded");
    EXPECT_FALSE(reopened.isRestoredPackageMissing());
    EXPECT_EQ(juce::JSON::parse(stateOf(reopened).toString())["manifest"].toString(), given);

    TavrinSamplerAudioProcessor nextSession;
    nextSession.setStateInformation(firstSave.getData(), static_cast<int>(firstSave.getSize()));
    EXPECT_EQ(nextSession.getSongTitle(), "Saved Song");
    EXPECT_EQ(currentBank(nextSession), 2);

    // A package the musician loads by hand replaces the one the project named.
    writeText(folder.file("other/m.json"), singleClipManifest(folder.file("clips/a.wav").getFullPathName()));
    ASSERT_TRUE(unplugged.loadPackage(folder.file("other/m.json"), error)) << error;
    EXPECT_FALSE(unplugged.isRestoredPackageMissing());
    EXPECT_EQ(juce::JSON::parse(stateOf(unplugged).toString())["manifest"].toString(),
              folder.file("other/m.json").getFullPathName());
}

TEST(PluginState, ReloadReadsTheCurrentPackageAgainOrSaysThereIsNone)
{
    TavrinSamplerAudioProcessor empty;
    juce::String error;
    EXPECT_FALSE(empty.reloadPackage(error));
    EXPECT_EQ(error, "No package to reload");
    EXPECT_EQ(statusText(empty), error);

    TempFolder folder;
    const auto manifest = writeThreeBankPackage(folder);
    TavrinSamplerAudioProcessor processor;
    ASSERT_TRUE(processor.loadPackage(manifest, error)) << error;
    setCurrentBank(processor, 1);
    writeText(manifest, manifest.loadFileAsString().replace("Saved Song", "Exported Again"));
    ASSERT_TRUE(processor.reloadPackage(error)) << error;
    EXPECT_EQ(processor.getSongTitle(), "Exported Again");
    EXPECT_EQ(currentBank(processor), 1) << "the bank played before the reload";
}

TEST(PluginState, HostileBlobsAreRefusedAndChangeNothing)
{
    const auto deep = juce::String::repeatedString("[", 100000);
    const std::string huge(static_cast<size_t>(UntrustedFiles::maxDocumentBytes) + 1, ' ');
    struct Case
    {
        const void* data;
        int size;
        juce::String expected;
    };
    const std::vector<Case> cases = {
        {deep.toRawUTF8(), deep.length(),
         "Saved state could not be read: Document is nested deeper than 256 levels."},
        {huge.data(), static_cast<int>(huge.size()),
         "Saved state could not be read: Saved state is larger than 64 MB."},
    };
    for (const auto& c : cases)
    {
        TavrinSamplerAudioProcessor processor;
        setLaunchGrid(processor, 4.0);
        processor.setStateInformation(c.data, c.size);
        EXPECT_EQ(statusText(processor), c.expected);
        EXPECT_EQ(launchGridBeats(processor), 4.0);
    }
}
