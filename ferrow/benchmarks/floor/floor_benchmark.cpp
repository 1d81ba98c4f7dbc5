// ferrow-floor-benchmark: how far ferrow's runs on a song export are from the least the same work
// costs, measured side by side in one session at several song lengths. `process` and
// `export-sampler --process-first` are held against ffmpeg converting the same files to 48 kHz
// float WAV (one process per file, four at a time, as ferrow runs it); `analyze` against decoding
// the file ferrow reads the tempo from plus one STFT pass over it with ferrow's own code.
#include "analysis/bpm_detection.hpp"
#include "analysis_floor.hpp"
#include "audio/audio_processing.hpp"
#include "benchmark_song.hpp"
#include "discovery/discovery.hpp"
#include "fixtures/temp_dir.hpp"
#include "floor_table.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <exception>
#include <filesystem>

namespace
{

using namespace ferrow;
using namespace ferrow::floor_benchmark;
namespace fs = std::filesystem;

struct Options
{
    double seconds = 142.0;
    std::vector<int> scales{1, 2, 4};
    int repeats = 3;
    std::string ferrow = FERROW_PROGRAM;
};

// This program itself, run as a child for the parts that hold audio in memory: the kernel starts
// a child's peak memory at its parent's size, so the parent stays small.
std::string self_program()
{
    return fs::read_symlink("/proc/self/exe").string();
}

// The conversions ferrow's audio step runs, one per audio file, into `output`.
std::vector<Command> conversions(const models::ProjectInventory& song, const fs::path& output)
{
    const config::TavrinPrepConfig config;
    std::vector<fs::path> sources{song.full_mix->path};
    for (const auto& stem : song.stems)
    {
        sources.push_back(stem.path);
    }
    std::vector<Command> commands;
    for (const fs::path& source : sources)
    {
        commands.push_back(
            audio_processing::ffmpeg_arguments(source, output / source.filename(), {}, config));
    }
    return commands;
}

fs::path rhythm_source(const models::ProjectInventory& song)
{
    const auto source = bpm_detection::select_rhythm_source(song);
    if (!source)
    {
        throw std::runtime_error("the benchmark song has no audio to read a tempo from");
    }
    return source->path;
}

// A fresh, empty output folder for one run.
fs::path fresh(const fs::path& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

RunCost median_cost(const std::vector<RunCost>& costs)
{
    std::vector<double> seconds, peaks;
    for (const RunCost& cost : costs)
    {
        seconds.push_back(cost.seconds);
        peaks.push_back(cost.peak_megabytes);
    }
    return {median(seconds), median(peaks)};
}

struct RepeatedCosts
{
    std::vector<RunCost> conversion_floor, process, export_sampler, analysis_floor, analyze;
};

// The runs take turns within each repeat, so that a slower spell of the machine touches all alike.
LengthFigures measure_length(const Options& options, int scale, const fs::path& work)
{
    const fs::path log = work / "runs.log";
    const fs::path folder = work / "song";
    const double seconds = options.seconds * scale;
    fs::create_directories(work);
    run_timed({self_program(), "write-song", folder.string(), fmt::format("{}", seconds)}, log);
    const models::ProjectInventory song = discovery::discover_project(folder);
    if (!song.full_mix || song.stems.size() != 6)
    {
        throw std::runtime_error("the benchmark song should hold a full mix and six stems: " +
                                 folder.string());
    }
    const std::string source = folder.string();
    const fs::path output = work / "output";
    RepeatedCosts costs;
    for (int repeat = 0; repeat < options.repeats; ++repeat)
    {
        costs.conversion_floor.push_back(run_batch(conversions(song, fresh(output)), 4, log));
        costs.process.push_back(
            run_timed({options.ferrow, "process", source, "--output-dir", fresh(output).string()}, log));
        costs.export_sampler.push_back(run_timed({options.ferrow, "export-sampler", source, "--process-first",
                                                  "--output-dir", fresh(output).string()},
                                                 log));
        costs.analysis_floor.push_back(
            run_timed({self_program(), "decode-and-stft", rhythm_source(song).string()}, log));
        costs.analyze.push_back(run_timed({options.ferrow, "analyze", source}, log));
    }
    fs::remove_all(work);
    return {scale,
            fixtures::song_truth(benchmark_song(seconds)).duration_seconds,
            median_cost(costs.conversion_floor),
            median_cost(costs.process),
            median_cost(costs.export_sampler),
            median_cost(costs.analysis_floor).seconds,
            median_cost(costs.analyze)};
}

int run_benchmark(const Options& options)
{
    const fixtures::TempDir temp;
    std::vector<LengthFigures> lengths;
    for (const int scale : options.scales)
    {
        fmt::print(stderr, "measuring {}x ...\n", scale);
        lengths.push_back(measure_length(options, scale, temp.path() / fmt::format("{}x", scale)));
    }
    fmt::print("{}", floor_table(lengths, Goals{}, options.repeats));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    CLI::App app{"Times ferrow's process, export-sampler --process-first and analyze on generated songs of "
                 "several lengths against the floor of the same work, and prints a table."};
    app.add_option("--seconds", options.seconds, "Length of the shortest song")
        ->capture_default_str()
        ->check(CLI::Range(4.0, 3600.0));
    app.add_option("--scales", options.scales, "Song lengths as multiples of --seconds, shortest first")
        ->capture_default_str()
        ->check(CLI::Range(1, 16));
    app.add_option("--repeats", options.repeats, "Runs of each program per length (the median counts)")
        ->capture_default_str()
        ->check(CLI::Range(1, 20));
    app.add_option("--ferrow", options.ferrow, "The ferrow program to measure")->capture_default_str();

    // The parts this program runs as its own children.
    fs::path folder;
    double seconds = 0.0;
    CLI::App* write_song = app.add_subcommand("write-song", "")->group("");
    write_song->add_option("folder", folder)->required();
    write_song->add_option("seconds", seconds)->required();
    fs::path audio;
    CLI::App* analysis_floor = app.add_subcommand("decode-and-stft", "")->group("");
    analysis_floor->add_option("audio", audio)->required();
    CLI11_PARSE(app, argc, argv);
    try
    {
        if (*write_song)
        {
            write_benchmark_song(folder, seconds);
            return 0;
        }
        if (*analysis_floor)
        {
            decode_and_stft(audio);
            return 0;
        }
        return run_benchmark(options);
    }
    catch (const std::exception& error)
    {
        fmt::print(stderr, "ferrow-floor-benchmark: {}\n", error.what());
        return 1;
    }
}
