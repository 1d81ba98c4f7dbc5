// tavrin-standalone-settings: prepares a home folder in which the Standalone app starts with a
// package loaded, its window at the screen's top-left corner and audio on the running JACK server,
// whose steady process callback lets a clicked pad start and light up.
// usage: tavrin-standalone-settings <home folder>
#include "PluginProcessor.h"

#include <iostream>

namespace
{
constexpr double sampleRate = 48000.0;

// Pad 1 plays ten seconds of a quiet constant, so it is still sounding when the window is looked at.
juce::File writePackage(const juce::File& folder)
{
    if (!folder.createDirectory())
        return {};
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream>(folder.getChildFile("clip.wav"));
    if (!stream->openedOk())
        return {};
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), sampleRate, 1, 32, {}, 0));
    stream.release();
    juce::AudioBuffer<float> audio(1, static_cast<int>(10 * sampleRate));
    juce::FloatVectorOperations::fill(audio.getWritePointer(0), 0.05f, audio.getNumSamples());
    writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    writer.reset();

    const auto manifest = folder.getChildFile("tavrin_sampler_manifest.json");
    manifest.replaceWithText(R"({"song_title": "Window Check", "bpm": 120.0, "clips": [{"clip_id": "c",
        "clip_path": "clip.wav"}], "banks": [{"name": "Check", "pads": [{"pad_index": 1, "note": 37,
        "midi_channel": 1, "clip_id": "c", "name": "Check", "color": "#e53935", "empty": false}]}]})");
    return manifest;
}

// The device manager's own state format; "system" is the client that holds the server's ports.
std::unique_ptr<juce::XmlElement> jackDeviceSetup()
{
    auto setup = std::make_unique<juce::XmlElement>("DEVICESETUP");
    setup->setAttribute("deviceType", "JACK");
    setup->setAttribute("audioOutputDeviceName", "system");
    setup->setAttribute("audioInputDeviceName", "system");
    setup->setAttribute("audioDeviceRate", sampleRate);
    setup->setAttribute("audioDeviceBufferSize", 512);
    return setup;
}

int run(const juce::File& home)
{
    TavrinSamplerAudioProcessor processor;
    juce::String error;
    const auto manifest = writePackage(home.getChildFile("package"));
    if (!processor.loadPackage(manifest, error))
    {
        std::cerr << "package: " << error << "\n";
        return 1;
    }
    juce::MemoryBlock state;
    processor.getStateInformation(state);

    // The same file the Standalone wrapper reads its settings from on Linux.
    juce::PropertiesFile::Options options;
    options.applicationName = "Tavrin Sampler";
    options.filenameSuffix = ".settings";
    options.folderName = home.getChildFile(".config").getFullPathName();
    juce::PropertiesFile settings(home.getChildFile(".config/Tavrin Sampler.settings"), options);
    settings.setValue("filterState", state.toBase64Encoding());
    settings.setValue("windowX", juce::var(0));
    settings.setValue("windowY", juce::var(0));
    settings.setValue("audioSetup", jackDeviceSetup().get());
    if (!home.getChildFile(".config").createDirectory() || !settings.saveIfNeeded())
    {
        std::cerr << "cannot write the settings in " << home.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: tavrin-standalone-settings <home folder>\n";
        return 2;
    }
    return run(juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1])));
}
