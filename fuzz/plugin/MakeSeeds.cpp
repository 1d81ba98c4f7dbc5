// Writes the seed corpora of the plug-in fuzzers into <folder>/<fuzzer>/: the package manifest
// and the state a real processor saves after loading it, with presets, a learned control and a
// controller profile set; the package's clips; and numbers that JUCE's own parser cannot read
// safely.
#include "FuzzPackage.h"
#include "PluginProcessor.h"

#include <iostream>

namespace
{
void writeSeed(const juce::File& folder, const juce::String& fuzzer, const juce::String& name,
               const juce::String& text)
{
    const auto file = folder.getChildFile(fuzzer).getChildFile(name);
    file.getParentDirectory().createDirectory();
    if (!file.replaceWithText(text))
        throw std::runtime_error("cannot write " + file.getFullPathName().toStdString());
}

// The state of a played-with processor, its manifest path made relative to the working folder
// so that the state fuzzer finds the package.
juce::String savedState()
{
    TavrinSamplerAudioProcessor processor;
    processor.prepareToPlay(FuzzPackage::sampleRate, FuzzPackage::blockSize);
    juce::String error;
    if (!processor.loadPackage(FuzzPackage::manifestFile(), error))
        throw std::runtime_error(error.toStdString());
    processor.withEngine(
        [](SamplerEngine& engine)
        {
            engine.setHardwareControlValue(engine.getControls().front().id, 0.75f);
            auto controls = engine.getControls();
            controls.back().assignment = {MidiAssignment::Kind::cc, 2, 21};
            engine.setControls(std::move(controls));
            engine.setStutterMode(true);
            engine.setLaunchQuantization(1.0);
            engine.setControllerProfile(ControllerProfile::launchpadX);
        });
    processor.savePresetSlot(2);

    juce::MemoryBlock state;
    processor.getStateInformation(state);
    const auto absolute = FuzzPackage::manifestFile().getFullPathName();
    const auto relative =
        FuzzPackage::manifestFile().getRelativePathFrom(juce::File::getCurrentWorkingDirectory());
    return state.toString().replace(absolute, relative);
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: tavrin-plugin-fuzz-seeds <seed folder>\n";
        return 2;
    }
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    const auto manifest = FuzzPackage::wellFormedManifest();
    const auto state = savedState();
    writeSeed(folder, "plugin_package_manifest", "ferrow-format.json", manifest);
    writeSeed(folder, "plugin_state", "played-with.json", state);
    writeSeed(folder, "plugin_lenient_json", "manifest.json", manifest);
    writeSeed(folder, "plugin_lenient_json", "state.json", state);
    // Numbers that overflow inside JUCE's JSON parser: every run replays them, so a fuzzer whose
    // filter lets them through fails at once instead of after a long search.
    for (const auto* fuzzer : {"plugin_package_manifest", "plugin_state", "plugin_lenient_json"})
    {
        writeSeed(folder, fuzzer, "juce-overlong-integer.json", R"({"bpm": 12345678901234567890123})");
        writeSeed(folder, fuzzer, "juce-overlong-exponent.json", R"({"bpm": 0.3499e999940395355})");
    }
    // The package's own clips, as the clip fuzzer's starting points.
    for (const auto* clip : {"kick.wav", "loop.wav"})
    {
        const auto target = folder.getChildFile("plugin_clip_audio").getChildFile(clip);
        target.getParentDirectory().createDirectory();
        if (!FuzzPackage::packageFolder().getChildFile("clips").getChildFile(clip).copyFileTo(target))
            throw std::runtime_error("cannot copy the clip seed " + target.getFullPathName().toStdString());
    }
    FuzzPackage::packageFolder().deleteRecursively();
    return 0;
}
