// ferrow-measure-package: writes a generated song, lets ferrow make its sampler package, and prints
// how musically usable the package is against the song's known bar lines and notes.
#include "fixtures/song_writer.hpp"
#include "package_reading.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cstdlib>
#include <exception>
#include <map>
#include <sstream>

namespace
{

namespace fs = std::filesystem;
using namespace ferrow;

const std::map<std::string, fixtures::Groove> grooves = {
    {"backbeat", fixtures::Groove::BACKBEAT},
    {"four", fixtures::Groove::FOUR_ON_THE_FLOOR},
    {"one-three", fixtures::Groove::KICKS_ON_ONE_AND_THREE},
    {"boom-bap", fixtures::Groove::BOOM_BAP},
    {"half-time", fixtures::Groove::HALF_TIME},
    {"syncopated", fixtures::Groove::SYNCOPATED},
};

// "4:dbk,8:db" → sections of 4 bars with drums, bass and keys, then 8 bars without keys.
std::vector<fixtures::SectionSpec> parse_sections(const std::string& text)
{
    std::vector<fixtures::SectionSpec> sections;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ','))
    {
        const auto colon = item.find(':');
        fixtures::SectionSpec section;
        section.bars = std::stoi(item.substr(0, colon));
        const std::string parts = colon == std::string::npos ? "dbk" : item.substr(colon + 1);
        section.drums = parts.find('d') != std::string::npos;
        section.bass = parts.find('b') != std::string::npos;
        section.keys = parts.find('k') != std::string::npos;
        sections.push_back(section);
    }
    return sections;
}

void print_measures(const fixtures::PackageMeasures& m, const std::string& label)
{
    fmt::print("{}\n", label);
    fmt::print("  loops on a bar line (10 ms)   {}/{}\n", m.loops_on_bar, m.loops);
    fmt::print("  whole-bar loops on a bar line {}/{}\n", m.whole_bar_loops, m.loops);
    fmt::print("  fills ending on a bar line    {}/{}\n", m.fills_ending_on_bar, m.fills);
    fmt::print("  one-shots (drums)             {} ({})\n", m.one_shots, m.drum_one_shots);
    fmt::print("  one-shots on their attack     {}/{}\n", m.one_shots_on_attack, m.one_shots);
    fmt::print("  one-shots holding one hit     {}/{}\n", m.one_shots_single_hit, m.one_shots);
    fmt::print("  one-shots cut while sounding  {}\n", m.one_shots_cut_sounding);
    fmt::print("  half-silent loops and fills   {}\n", m.half_silent_loops_and_fills);
    fmt::print("  half-silent one-shots         {}\n", m.half_silent_one_shots);
    fmt::print("  duplicate names in banks      {}\n", m.duplicate_names);
    fmt::print(
        "  seam: level dip at the wrap {:+.1f} dB, at inner bar lines {:+.1f} dB, with 5 ms fades {:+.1f} dB"
        " (medians)\n",
        m.median_wrap_dip_db, m.median_inner_dip_db, m.median_faded_wrap_dip_db);
    fmt::print("ROW | {} | {}/{} | {}/{} | {}/{} | {} | {}/{} | {}/{} | {} | {} | {} | {:+.1f} / {:+.1f} / {:+.1f}\n",
               label, m.loops_on_bar, m.loops, m.whole_bar_loops, m.loops, m.fills_ending_on_bar, m.fills,
               m.drum_one_shots, m.one_shots_on_attack, m.one_shots, m.one_shots_single_hit, m.one_shots,
               m.one_shots_cut_sounding, m.half_silent_loops_and_fills, m.duplicate_names,
               m.median_wrap_dip_db, m.median_inner_dip_db, m.median_faded_wrap_dip_db);
}

int measure(const fs::path& folder, const fixtures::SongSpec& spec, const fs::path& ferrow,
            const std::string& label)
{
    const fixtures::SongFiles song = fixtures::write_song(folder, spec);
    const std::string command =
        fmt::format("'{}' export-sampler '{}' --process-first > '{}' 2>&1", ferrow.string(), folder.string(),
                    (folder / "ferrow.log").string());
    if (std::system(command.c_str()) != 0)
    {
        throw std::runtime_error("ferrow failed, see " + (folder / "ferrow.log").string());
    }
    print_measures(fixtures::measure_song_package(folder, spec, song.truth), label);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    fixtures::SongSpec spec;
    std::string folder;
    std::string ferrow = "ferrow";
    std::string groove = "backbeat";
    std::string sections;
    std::string label;
    CLI::App app{"Writes a generated song, makes its sampler package with ferrow and measures the package."};
    app.add_option("folder", folder, "Song folder to write (created when missing)")->required();
    app.add_option("--ferrow", ferrow, "The ferrow program")->capture_default_str();
    app.add_option("--bpm", spec.bpm, "Tempo in beats per minute")->capture_default_str();
    app.add_option("--rate", spec.sample_rate, "Sample rate in Hz")->capture_default_str();
    app.add_option("--bars", spec.bars, "Number of bars")->capture_default_str();
    app.add_option("--leading-silence", spec.leading_silence, "Seconds of silence before the first sound");
    app.add_flag("--pickup", spec.pickup, "Start with one pickup beat before bar 1");
    app.add_flag(
        "--no-midi", [&spec](std::int64_t) { spec.write_midi = false; }, "Write no MIDI files");
    app.add_option("--groove", groove, "backbeat, four, one-three, boom-bap, half-time or syncopated")
        ->capture_default_str();
    app.add_option("--sections", sections, "Bars and parts of each section, e.g. 4:dk,8:dbk,4:b");
    app.add_option("--label", label, "Name of the song in the printed table");
    CLI11_PARSE(app, argc, argv);
    try
    {
        spec.groove = grooves.at(groove);
        spec.sections = parse_sections(sections);
        if (!spec.sections.empty())
        {
            spec.bars = 0;
            for (const auto& section : spec.sections)
            {
                spec.bars += section.bars;
            }
        }
        return measure(folder, spec, ferrow, label.empty() ? folder : label);
    }
    catch (const std::exception& error)
    {
        fmt::print(stderr, "ferrow-measure-package: {}\n", error.what());
        return 1;
    }
}
