// tavrin-snapshot: draws Tavrin Sampler's editor into a PNG file without a display, with a package
// loaded and pads pressed through the real processor.
#include "EditorImage.h"
#include "editor/EditorActions.h"

#include <iostream>

namespace
{
constexpr const char* usage =
    "usage: tavrin-snapshot <out.png> [--manifest <file>] [--press <pad>]... [--select <pad>] [--learn]\n";

struct Options
{
    juce::File output, manifest;
    std::vector<int> presses;
    int selectedPad = 0;
    bool learn = false;
};

juce::File fileArgument(const juce::String& text)
{
    // An absolute path replaces the working directory here, while a relative one is resolved
    // against it, so both forms work.
    return juce::File::getCurrentWorkingDirectory().getChildFile(text);
}

bool parsePad(const juce::String& text, int& pad)
{
    // containsOnly is true for an empty string, hence the second test. Allowing digits alone also
    // rejects a minus sign, so "-1" fails here.
    if (!text.containsOnly("0123456789") || text.isEmpty())
        return false;
    pad = text.getIntValue();
    // pad is already overwritten when this returns false, so callers must drop the value, as
    // parseOptions does by giving up.
    return pad < EditorLayout::numPads;
}

bool parseOptions(const juce::StringArray& args, Options& options)
{
    juce::StringArray positional;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // An option that needs a value but comes last, as in "out.png --press", skips its own
        // branch and is rejected by the "--" test below.
        const auto hasValue = i + 1 < args.size();
        if (arg == "--learn")
            options.learn = true;
        else if (arg == "--manifest" && hasValue)
            options.manifest = fileArgument(args[++i]);
        else if (arg == "--press" && hasValue)
        {
            int pad = 0;
            if (!parsePad(args[++i], pad))
                return false;
            options.presses.push_back(pad);
        }
        else if (arg == "--select" && hasValue)
        {
            if (!parsePad(args[++i], options.selectedPad))
                return false;
        }
        else if (arg.startsWith("--"))
            return false;
        else
            positional.add(arg);
    }
    if (positional.size() != 1)
        return false;
    options.output = fileArgument(positional[0]);
    return true;
}

int run(const Options& options)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    TavrinSamplerAudioProcessor processor;
    processor.prepareToPlay(48000.0, 512);
    juce::String error;
    if (options.manifest != juce::File() && !processor.loadPackage(options.manifest, error))
    {
        std::cerr << error << "\n";
        return 1;
    }
    EditorImage::pressPadsAndPlay(processor, options.presses);
    if (options.learn)
        EditorActions::toggleMidiLearn(processor);

    TavrinSamplerAudioProcessorEditor editor(processor);
    editor.selectPad(options.selectedPad);
    if (!EditorImage::writePng(EditorImage::render(editor), options.output))
    {
        std::cerr << "Could not write " << options.output.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    // Exit code 2 means bad arguments; run returns 1 when loading or writing fails.
    Options options;
    if (!parseOptions(args, options))
    {
        std::cerr << usage;
        return 2;
    }
    return run(options);
}
