// tavrin-render: plays a MIDI performance through Tavrin Sampler offline and writes the result, so a
// pad performance can be bounced without a host.
#include "HostTransport.h"
#include "OfflineRender.h"

#include <iostream>
#include <optional>

namespace
{
constexpr const char* usage =
    "usage: tavrin-render <manifest> <performance.mid> <out.wav> [--rate 48000] [--block 512] [--tail 2.0]\n"
    "                     [--grid <beats>] [--stutter] [--midi-out <file.mid>]\n"
    "                     [--velocity Fixed|Soft|Linear|Hard] [--sync Host|Internal]\n"
    "                     [--stretch loops|all|off] [--no-stretch]\n"
    "                     [--host-bpm <bpm> [--host-meter N/D] [--host-start-ppq <ppq>]\n"
    "                      [--host-tempo-change <seconds>:<bpm>]...]\n";

// The host transport the performance plays against; without --host-bpm there is none, as in the
// Standalone.
struct HostOptions
{
    double bpm = 0.0;
    int numerator = 4;
    int denominator = 4;
    double startPpq = 0.0;
    std::vector<std::pair<double, double>> tempoChanges; // seconds, bpm
};

struct Options
{
    juce::File manifest, performance, output, midiOut;
    double rate = 48000.0;
    int block = 512;
    double tail = 2.0;
    double gridBeats = 0.25;
    bool stutter = false;
    StretchMode stretch = StretchMode::loops;
    VelocityCurve velocity = VelocityCurve::fixed;
    SyncMode sync = SyncMode::host;
    std::optional<HostOptions> host;
};

bool parseMeter(const juce::String& text, HostOptions& host)
{
    const auto numerator = text.upToFirstOccurrenceOf("/", false, false);
    const auto denominator = text.fromFirstOccurrenceOf("/", false, false);
    host.numerator = numerator.getIntValue();
    host.denominator = denominator.getIntValue();
    const auto powerOfTwo = host.denominator > 0 && (host.denominator & (host.denominator - 1)) == 0;
    return numerator.containsOnly("0123456789") && denominator.containsOnly("0123456789") &&
           host.numerator >= 1 && host.numerator <= 32 && powerOfTwo && host.denominator <= 32;
}

bool parseTempoChange(const juce::String& text, HostOptions& host)
{
    if (!text.containsChar(':'))
        return false;
    const auto seconds = text.upToFirstOccurrenceOf(":", false, false).getDoubleValue();
    const auto bpm = text.fromFirstOccurrenceOf(":", false, false).getDoubleValue();
    if (!(seconds >= 0.0) || !(bpm > 0.0) || bpm > 999.0)
        return false;
    host.tempoChanges.emplace_back(seconds, bpm);
    return true;
}

bool parseHostOption(const juce::String& arg, const juce::String& value, HostOptions& host)
{
    if (arg == "--host-bpm")
        host.bpm = value.getDoubleValue();
    else if (arg == "--host-meter")
        return parseMeter(value, host);
    else if (arg == "--host-start-ppq")
        host.startPpq = value.getDoubleValue();
    else if (arg == "--host-tempo-change")
        return parseTempoChange(value, host);
    return true;
}

std::optional<StretchMode> stretchFromOption(const juce::String& text)
{
    if (text == "loops")
        return StretchMode::loops;
    if (text == "all")
        return StretchMode::allClips;
    if (text == "off")
        return StretchMode::off;
    return std::nullopt;
}

juce::File fileArgument(const juce::String& text)
{
    // A relative path starts at the working directory; an absolute path replaces it.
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
        else if (arg == "--no-stretch")
            options.stretch = StretchMode::off;
        else if (arg == "--stretch" && hasValue && stretchFromOption(args[i + 1]))
            options.stretch = *stretchFromOption(args[++i]);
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
        else if (arg == "--velocity" && hasValue &&
                 VelocityCurves::name(VelocityCurves::fromName(args[i + 1])) == args[i + 1])
            options.velocity = VelocityCurves::fromName(args[++i]);
        else if (arg == "--sync" && hasValue &&
                 HostGrid::syncName(HostGrid::syncFromName(args[i + 1])) == args[i + 1])
            options.sync = HostGrid::syncFromName(args[++i]);
        else if (arg.startsWith("--host-") && hasValue)
        {
            if (!options.host)
                options.host = HostOptions{};
            if (!parseHostOption(arg, args[++i], *options.host))
                return false;
        }
        else if (arg.startsWith("--"))
            return false;
        else
            positional.add(arg);
    }
    if (positional.size() != 3 || options.rate < 1000.0 || options.block < 1 || options.tail < 0.0 ||
        options.gridBeats <= 0.0)
        return false;
    // Every host option needs the host's tempo.
    if (options.host &&
        !(options.host->bpm > 0.0 && options.host->bpm <= 999.0 && std::isfinite(options.host->startPpq)))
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
            engine.setVelocityCurve(options.velocity);
            engine.setSyncMode(options.sync);
            engine.setStretchMode(options.stretch);
        });

    std::unique_ptr<HostTransport> transport;
    if (options.host)
    {
        transport = std::make_unique<HostTransport>(options.rate, options.host->bpm, options.host->numerator,
                                                    options.host->denominator, options.host->startPpq,
                                                    [&processor] {
                                                        return processor.withEngine(
                                                            [](const SamplerEngine& engine)
                                                            { return engine.getSampleClock(); });
                                                    });
        auto changes = options.host->tempoChanges;
        std::sort(changes.begin(), changes.end());
        for (const auto& [seconds, bpm] : changes)
            transport->changeTempoAt(std::llround(seconds * options.rate), bpm);
        processor.setPlayHead(transport.get());
    }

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
    // Starts at 1 to skip the program's name.
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    Options options;
    if (!parseOptions(args, options))
    {
        std::cerr << usage;
        return 2;
    }
    // readPerformance() throws when the MIDI file cannot be read. That exits with 1 like other
    // failures during a run, while wrong arguments exit with 2.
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
