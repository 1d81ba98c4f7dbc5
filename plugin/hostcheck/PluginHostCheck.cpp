// tavrin-host-check: loads the built plug-in through JUCE's own VST3 or LV2 hosting, points it at a
// small package through the host's state channel, presses a pad and checks that it sounds and that
// the plug-in echoes its MIDI input; it also checks that every program the host lists has a name.
// Exits 0 when all checks pass.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wshadow", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant")
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include "HostTransport.h"

#include <cstdlib>
#include <iostream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// A constant clip makes the expected peak a plain product: 0.5 * 0.85 = 0.425, whichever part of
// the clip is playing.
constexpr float clipValue = 0.5f;
constexpr float voiceGain = 0.85f;

struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Prints the outcome, then throws on failure, so the first failed check ends the run and main()
// turns it into exit code 1. Callers rely on this: code after a check may use what it established.
// std::endl flushes, which keeps the last line visible if the plug-in crashes next.
void check(bool condition, const juce::String& what)
{
    std::cout << (condition ? "ok:   " : "FAIL: ") << what << std::endl;
    if (!condition)
        throw Failure(what.toStdString());
}

// A one-pad package: a quarter second of constant value on note 36.
juce::File writePackage(const juce::File& folder)
{
    // createDirectory() also succeeds for a folder that exists, as the temporary one from
    // runCheck() does.
    if (!folder.createDirectory())
        throw Failure("cannot create " + folder.getFullPathName().toStdString());
    const auto clip = folder.getChildFile("clip.wav");
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream>(clip);
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), sampleRate, 2, 32, {}, 0));
    stream.release();
    juce::AudioBuffer<float> audio(2, static_cast<int>(sampleRate / 4));
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill(audio.getWritePointer(c), clipValue, audio.getNumSamples());
    writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    // Destroying the writer completes the WAV header and closes the file, which must happen before
    // the plug-in opens the clip.
    writer.reset();

    const auto manifest = folder.getChildFile("tavrin_sampler_manifest.json");
    manifest.replaceWithText(R"({"song_title": "Host Check", "bpm": 120.0, "clips": [{"clip_id": "c",
        "clip_path": "clip.wav"}], "banks": [{"pads": [{"pad_index": 0, "note": 36, "midi_channel": 1,
        "clip_id": "c", "name": "Check", "color": "#e53935", "empty": false}]}]})");
    return manifest;
}

// The plug-in's own state is a JSON document that the wrappers carry inside their formats as
// JUCE base64; this replaces its "manifest" and leaves whatever the wrapper appended after it.
juce::String withManifest(const juce::String& encodedPluginState, const juce::File& manifest)
{
    juce::MemoryBlock block;
    // Input that is not JUCE base64, or does not decode to a JSON object with a "manifest", gives
    // an empty string. lv2StateWithManifest() depends on this to try one literal after another.
    if (!block.fromBase64Encoding(encodedPluginState))
        return {};
    // Reading stops at the first zero byte, so the text is the JSON alone even when the wrapper
    // put more data behind it.
    const auto text =
        juce::String::fromUTF8(static_cast<const char*>(block.getData()), static_cast<int>(block.getSize()));
    auto document = juce::JSON::parse(text);
    auto* object = document.getDynamicObject();
    if (object == nullptr || !object->hasProperty("manifest"))
        return {};
    object->setProperty("manifest", manifest.getFullPathName());

    juce::MemoryOutputStream rewritten;
    rewritten.writeString(juce::JSON::toString(document));
    // The + 1 counts the zero byte that ends the JSON. With 200 bytes of JSON in a 230-byte block,
    // 201 are replaced and the last 29 are copied unchanged. writeString() above ends the new JSON
    // with a zero byte too, so the tail again starts right after it.
    const auto originalLength = text.getNumBytesAsUTF8() + 1;
    if (originalLength < block.getSize())
        rewritten.write(static_cast<const char*>(block.getData()) + originalLength,
                        block.getSize() - originalLength);
    return rewritten.getMemoryBlock().toBase64Encoding();
}

// JUCE's VST3 host keeps its state as XML in a binary wrapper, with the component's state as
// base64 text in an IComponent element. That text alone is exchanged; other elements go back as
// they came. A state without the element gives an empty block.
juce::MemoryBlock vst3StateWithManifest(const juce::MemoryBlock& hostState, const juce::File& manifest)
{
    auto xml =
        juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
    auto* component = xml != nullptr ? xml->getChildByName("IComponent") : nullptr;
    if (component == nullptr)
        return {};
    const auto rewritten = withManifest(component->getAllSubText(), manifest);
    component->deleteAllTextElements();
    component->addTextElement(rewritten);
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary(*xml, result);
    return result;
}

// Treats the LV2 state as text and tries each quoted literal until withManifest() accepts one. No
// knowledge of the surrounding syntax is needed, but the quotes must pair up for the scan to stay
// in step. If no literal fits, the result is an empty block.
juce::MemoryBlock lv2StateWithManifest(const juce::MemoryBlock& hostState, const juce::File& manifest)
{
    auto text = hostState.toString();
    for (int start = text.indexOfChar('"'); start >= 0;)
    {
        const auto end = text.indexOfChar(start + 1, '"');
        if (end < 0)
            break;
        const auto literal = text.substring(start + 1, end);
        const auto rewritten = withManifest(literal, manifest);
        if (rewritten.isNotEmpty())
        {
            // The first part keeps the opening quote and the last part starts with the closing
            // one. JUCE base64 contains no quotes or backslashes, so it needs no escaping.
            text = text.substring(0, start + 1) + rewritten + text.substring(end);
            return juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8());
        }
        // Continues behind the closing quote, or that quote would be taken for an opening one. In
        // a "x" b "y" the first pair is at 2 and 4, and the search from 5 finds the next at 8.
        start = text.indexOfChar(end + 1, '"');
    }
    return {};
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin(juce::AudioPluginFormatManager& manager,
                                                      const juce::String& path)
{
    auto& format = *manager.getFormat(0);
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, path);
    check(!found.isEmpty(), "the " + format.getName() + " host finds the plug-in in " + path);
    const auto& description = *found.getFirst();
    check(description.name == "Tavrin Sampler" && description.isInstrument,
          "it is the instrument \"" + description.name + "\"");
    // Scanners file a plug-in by this category: a VST3's sub-categories, an LV2's plug-in class.
    check(description.category.contains("Instrument"),
          "the host files it under \"" + description.category + "\"");

    juce::String error;
    auto instance = manager.createPluginInstance(description, sampleRate, blockSize, error);
    check(instance != nullptr, "the plug-in instantiates " + error);
    return instance;
}

// The program lists of a VST3 component, read the way Steinberg's validator reads them. JUCE's own
// hosting shows programs only behind a program-change parameter, which one program does not get.
juce::StringArray vst3ProgramNames(juce::AudioPluginInstance& plugin)
{
    struct ComponentVisitor : juce::ExtensionsVisitor
    {
        // The pointer is borrowed from the hosted instance and stays null if the plug-in is not
        // VST3, in which case the list of names stays empty.
        void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    plugin.getExtensions(visitor);

    juce::StringArray names;
    Steinberg::Vst::IUnitInfo* units = nullptr;
    if (visitor.component == nullptr ||
        visitor.component->queryInterface(Steinberg::Vst::IUnitInfo::iid, reinterpret_cast<void**>(&units)) !=
            Steinberg::kResultOk)
        return names;
    for (Steinberg::int32 list = 0; list < units->getProgramListCount(); ++list)
    {
        Steinberg::Vst::ProgramListInfo info{};
        if (units->getProgramListInfo(list, info) != Steinberg::kResultOk)
            continue;
        for (Steinberg::int32 program = 0; program < info.programCount; ++program)
        {
            // Zeroed for each program, so a call that fills nothing in leaves an empty name, which
            // checkProgramNames() then rejects.
            Steinberg::Vst::String128 name{};
            units->getProgramName(info.id, program, name);
            names.add(juce::String(
                juce::CharPointer_UTF16(reinterpret_cast<juce::CharPointer_UTF16::CharType*>(name))));
        }
    }
    // queryInterface() added a reference when it succeeded; this gives it back.
    units->release();
    return names;
}

juce::StringArray hostedProgramNames(juce::AudioPluginInstance& plugin)
{
    juce::StringArray names;
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        names.add(plugin.getProgramName(i));
    return names;
}

// Steinberg's validator and LV2 preset listings reject a program without a name.
void checkProgramNames(const juce::String& formatName, juce::AudioPluginInstance& plugin)
{
    const auto names = formatName == "VST3" ? vst3ProgramNames(plugin) : hostedProgramNames(plugin);
    check(!names.isEmpty() && !names.contains(juce::String()), juce::String(names.size()) +
                                                                   " program(s), each with a name: \"" +
                                                                   names.joinIntoString("\", \"") + "\"");
}

// Expects the state with the package to be set already. It checks the channel layout and MIDI
// abilities, then renders with one note-on and collects three results over all blocks: the echo,
// the LED message and the peak.
void playPad(juce::AudioPluginInstance& plugin)
{
    check(plugin.getTotalNumInputChannels() == 0 && plugin.getTotalNumOutputChannels() == 2,
          "no audio input and a stereo output");
    check(plugin.acceptsMidi() && plugin.producesMidi(), "MIDI in and out");

    plugin.prepareToPlay(sampleRate, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    bool echoed = false, lit = false;
    float peak = 0.0f;
    // Twenty blocks are 10240 samples, fewer than the clip's 12000, so the clip does not run out
    // during the check.
    for (int block = 0; block < 20; ++block)
    {
        // The buffer carries input in and output back. Without clearing, the plug-in's output from
        // one block would be its input in the next.
        midi.clear();
        if (block == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 36, static_cast<juce::uint8>(100)), 0);
        buffer.clear();
        plugin.processBlock(buffer, midi);
        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            // The echo and the LED message are both note-ons for note 36, and velocity tells them
            // apart: 100 is the one sent above, 122 is the lit pad.
            echoed = echoed ||
                     (message.isNoteOn() && message.getVelocity() == 100 && message.getNoteNumber() == 36);
            lit =
                lit || (message.isNoteOn() && message.getNoteNumber() == 36 && message.getVelocity() == 122);
        }
        peak = std::max(peak, buffer.getMagnitude(0, blockSize));
    }
    plugin.releaseResources();

    check(echoed, "the note-on comes back on the MIDI output");
    check(lit, "the pad's LED turns lit while it sounds");
    // The expected level has no velocity factor, although the note is sent at 100. The tolerance
    // accepts peaks between 0.4249 and 0.4251.
    check(std::abs(peak - clipValue * voiceGain) < 1e-4f, "the pad sounds at " + juce::String(peak, 4) +
                                                              " (expected " +
                                                              juce::String(clipValue * voiceGain, 4) + ")");
}

// The host's transport plays at 100 BPM in 3/4 from PPQ 0.5 while the package says 120 BPM: presses
// at samples 100 and 30000 start on the host's next 1/16 grid points, PPQ 0.75 and 1.75 (samples 7200
// and 36000), not on the plug-in's own 6000 and 30000.
void playOnHostTimeline(juce::AudioPluginInstance& plugin)
{
    juce::int64 clock = 0;
    HostTransport transport(sampleRate, 100.0, 3, 4, 0.5, [&clock] { return clock; });
    plugin.setPlayHead(&transport);
    plugin.prepareToPlay(sampleRate, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    std::vector<juce::int64> onsets;
    auto previous = 0.0f;
    for (int block = 0; block < 100; ++block, clock += blockSize)
    {
        midi.clear();
        for (const juce::int64 press : {100, 30000})
            if (press >= clock && press < clock + blockSize)
                midi.addEvent(juce::MidiMessage::noteOn(1, 36, static_cast<juce::uint8>(100)),
                              static_cast<int>(press - clock));
        buffer.clear();
        plugin.processBlock(buffer, midi);
        for (int i = 0; i < blockSize; ++i)
        {
            const auto sample = buffer.getSample(0, i);
            if (previous == 0.0f && sample != 0.0f)
                onsets.push_back(clock + i);
            previous = sample;
        }
    }
    plugin.releaseResources();
    plugin.setPlayHead(nullptr);

    juce::StringArray heard;
    for (const auto onset : onsets)
        heard.add(juce::String(onset));
    check(onsets == std::vector<juce::int64>{7200, 36000},
          "presses start on the host's grid at 7200 and 36000 (heard at " + heard.joinIntoString(", ") + ")");
}

// A jalv state folder ("-l") whose plug-in state points at a package written beside it.
int writeJalvState(const juce::File& folder)
{
    // The folder stays on disk after the program ends, unlike the one in runCheck(), because jalv
    // reads it later. The manifest path is written into the state in full.
    const auto manifest = writePackage(folder.getChildFile("package"));
    juce::MemoryOutputStream pluginState;
    // writeString() adds the terminating zero byte, giving the same layout that withManifest()
    // expects.
    pluginState.writeString(R"({"manifest": ")" + manifest.getFullPathName() + R"("})");

    const juce::String uri = TAVRIN_LV2_URI;
    const auto stateFolder = folder.getChildFile("state");
    stateFolder.createDirectory();
    const juce::String prefixes = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n";
    // manifest.ttl announces the preset and points to state.ttl, which holds the data. The &&
    // skips the second file if the first cannot be written, and the single check below covers
    // both.
    const auto written =
        stateFolder.getChildFile("manifest.ttl")
            .replaceWithText(prefixes + "<state.ttl> a pset:Preset ; lv2:appliesTo <" + uri +
                             "> ; rdfs:seeAlso <state.ttl> .\n") &&
        // JUCE's LV2 wrapper keeps the plug-in's state as JUCE base64 text under "<URI>:StateString".
        stateFolder.getChildFile("state.ttl")
            .replaceWithText(prefixes + "<> a pset:Preset ;\n  lv2:appliesTo <" + uri +
                             "> ;\n  state:state [\n    <" + uri + ":StateString> \"" +
                             pluginState.getMemoryBlock().toBase64Encoding() + "\"\n  ] .\n");
    check(written, "jalv state written to " + stateFolder.getFullPathName());
    return 0;
}

int runCheck(const juce::String& formatName, const juce::String& path)
{
    // The VST3 and LV2 checks run side by side: mkdtemp names and creates the folder in one step.
    auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getChildFile("tavrin-host-XXXXXX")
                       .getFullPathName()
                       .toStdString();
    const auto created = mkdtemp(pattern.data()) != nullptr;
    check(created, "temporary folder created: " + juce::String(pattern));
    const juce::File folder(pattern);
    const juce::ScopeGuard removeFolder{[&folder] { folder.deleteRecursively(); }};
    const auto manifest = writePackage(folder);

    juce::AudioPluginFormatManager manager;
    if (formatName == "VST3")
        manager.addFormat(new juce::VST3PluginFormat());
    else if (formatName == "LV2")
    {
        // lilv loads the bundles of a search path and then names plug-ins by URI, not by file.
        const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile(path);
        manager.addFormat(new juce::LV2PluginFormat());
        const auto uris = manager.getFormat(0)->searchPathsForPlugins(
            juce::FileSearchPath(bundle.getParentDirectory().getFullPathName()), true, false);
        check(uris.contains(TAVRIN_LV2_URI), "lilv lists " + uris.joinIntoString(", "));
    }
    else
        throw Failure("unknown format " + formatName.toStdString());

    auto plugin = loadPlugin(manager, formatName == "LV2" ? juce::String(TAVRIN_LV2_URI) : path);
    checkProgramNames(formatName, *plugin);
    juce::MemoryBlock hostState;
    plugin->getStateInformation(hostState);
    const auto state = formatName == "VST3" ? vst3StateWithManifest(hostState, manifest)
                                            : lv2StateWithManifest(hostState, manifest);
    check(state.getSize() > 0, "the plug-in's state is found inside the host's state");
    plugin->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    playPad(*plugin);
    playOnHostTimeline(*plugin);
    plugin.reset();
    return 0;
}
} // namespace

// Exit codes are 0 for success, 1 for a failed check or another exception, and 2 for a wrong
// number of arguments.
int main(int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: tavrin-host-check VST3|LV2 <plug-in bundle>\n"
                     "       tavrin-host-check jalv-state <folder>\n";
        return 2;
    }
    // JUCE's message system has to outlive the hosted plug-in, so it is set up outside the try
    // block.
    const juce::ScopedJuceInitialiser_GUI juce;
    try
    {
        const juce::String command = argv[1];
        const auto path = juce::String::fromUTF8(argv[2]);
        if (command == "jalv-state")
            return writeJalvState(juce::File::getCurrentWorkingDirectory().getChildFile(path));
        // Any other first argument lands here too; runCheck() throws for a format it does not
        // know.
        return runCheck(command, path);
    }
    catch (const std::exception& e)
    {
        std::cerr << "host check failed: " << e.what() << "\n";
        return 1;
    }
}
