// tavrin-render: plays a MIDI performance through Tavrin Sampler offline and writes the result, so a
// pad performance can be bounced without a host.
#include "OfflineRender.h"

#include <iostream>

namespace
{
constexpr const char* usage =
    "usage: tavrin-render <manifest> <performance.mid> <out.wav> [--rate 48000] [--block 512] [--tail 2.0]\n"
    "                     [--grid <beats>] [--stutter] [--midi-out <file.mid>]\n";

struct Options
{
    juce::File manifest, performance, output, midiOut;
    double rate = 48000.0;
    int block = 512;
    double tail = 2.0;
    double gridBeats = 0.25;
    bool stutter = false;
};

juce::File fileArgument(const juce::String& text)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(text);
}

bool parseOptions(const juce::StringArray& args, Options& options)
{
    juce::StringArray positional;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto hasValue = i + 1 < args.size();
        if (arg == "--stutter")
            options.stutter = true;
        else if (arg == "--rate" && hasValue)
            options.rate = args[++i].getDoubleValue();
        else if (arg == "--block" && hasValue)
            options.block = args[++i].getIntValue();
        else if (arg == "--tail" && hasValue)
            options.tail = args[++i].getDoubleValue();
        else if (arg == "--grid" && hasValue)
            options.gridBeats = args[++i].getDoubleValue();
        else if (arg == "--midi-out" && hasValue)
            options.midiOut = fileArgument(args[++i]);
        else if (arg.startsWith("--"))
            return false;
        else
            positional.add(arg);
    }
    if (positional.size() != 3 || options.rate < 1000.0 || options.block < 1 || options.tail < 0.0 ||
        options.gridBeats <= 0.0)
        return false;
    options.manifest = fileArgument(positional[0]);
    options.performance = fileArgument(positional[1]);
    options.output = fileArgument(positional[2]);
    return true;
}

int run(const Options& options)
{
    TavrinSamplerAudioProcessor processor;
    juce::String error;
    if (!processor.loadPackage(options.manifest, error))
    {
        std::cerr << error << "\n";
        return 1;
    }
    processor.withEngine(
        [&options](SamplerEngine& engine)
        {
            engine.setLaunchQuantization(options.gridBeats);
            engine.setStutterMode(options.stutter);
        });

    const auto events = OfflineRender::readPerformance(options.performance, options.rate);
    const auto lastEvent = events.empty() ? 0 : events.back().sample;
    const auto total = lastEvent + static_cast<juce::int64>(std::llround(options.tail * options.rate)) + 1;
    const auto result = OfflineRender::render(processor, events, options.rate, options.block, total);

    if (!OfflineRender::writeFloatWav(options.output, result.audio, options.rate))
    {
        std::cerr << "Could not write " << options.output.getFullPathName() << "\n";
        return 1;
    }
    if (options.midiOut != juce::File() &&
        !OfflineRender::writeMidiFile(options.midiOut, result.midiOut, options.rate))
    {
        std::cerr << "Could not write " << options.midiOut.getFullPathName() << "\n";
        return 1;
    }
    std::cout << processor.withEngine([](const SamplerEngine& engine) { return engine.getStatus().text(); })
              << "\n";
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    Options options;
    if (!parseOptions(args, options))
    {
        std::cerr << usage;
        return 2;
    }
    try
    {
        return run(options);
    }
    catch (const std::exception& e)
    {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
