// ferrow-section-eval: how well a ferrow program finds the sections of generated songs of known
// form. Writes each song of fixtures::evaluation_songs as an export folder, runs
// `{ferrow} detect-sections` on it and scores its sections.json against the song's truth: boundary
// F-measure within one bar and within 3 s, and the share of bars labelled right. Give several
// programs (for example the build before and after a change) to compare them on the same songs.
#include "audio/child_process.hpp"
#include "fixtures/section_scores.hpp"
#include "fixtures/song_forms.hpp"
#include "fixtures/song_writer.hpp"
#include "fixtures/temp_dir.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <exception>
#include <fstream>
#include <stdexcept>

namespace
{
using namespace ferrow;

std::vector<fixtures::FoundSection> sections_found(const std::string& ferrow,
                                                   const std::filesystem::path& song,
                                                   const std::filesystem::path& output)
{
    const auto run = child_process::run_captured(
        {ferrow, "detect-sections", song.string(), "--output-dir", output.string()});
    if (run.exit_status != 0)
    {
        throw std::runtime_error(child_process::describe_end(ferrow, run.exit_status) + ": " +
                                 run.standard_error);
    }
    const auto report = nlohmann::json::parse(std::ifstream(output / "reports" / "sections.json"));
    std::vector<fixtures::FoundSection> found;
    for (const auto& section : report.at("sections"))
    {
        found.push_back({section.at("label").get<std::string>(), section.at("start_time").get<double>(),
                         section.at("end_time").get<double>()});
    }
    return found;
}

struct Totals
{
    double bar_f = 0.0;
    double seconds_f = 0.0;
    double labels = 0.0;
    int songs = 0;
};

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> programs;
    CLI::App app{"Scores the sections that ferrow programs find in generated songs of known form."};
    app.add_option("ferrow", programs, "ferrow programs to compare")->required();
    CLI11_PARSE(app, argc, argv);

    try
    {
        const fixtures::TempDir dir;
        std::vector<Totals> totals(programs.size());
        fmt::print("{:<44} {:>3}  {:<10} {:>9} {:>7} {:>7} {:>7}\n", "song", "sec", "program", "sections",
                   "F 1bar", "F 3s", "labels");
        for (const auto& [key, name, spec] : fixtures::evaluation_songs())
        {
            const auto files = fixtures::write_song(dir.path() / key, spec);
            const auto& downbeats = files.truth.bar_downbeat_times;
            const double bar = downbeats[1] - downbeats[0];
            for (std::size_t p = 0; p < programs.size(); ++p)
            {
                const auto found =
                    sections_found(programs[p], files.folder, dir.path() / fmt::format("out {}", p));
                const double bar_f = fixtures::boundary_score(found, files.truth, bar).f_measure;
                const double seconds_f = fixtures::boundary_score(found, files.truth, 3.0).f_measure;
                const double labels = fixtures::label_accuracy(found, files.truth);
                totals[p] = {totals[p].bar_f + bar_f, totals[p].seconds_f + seconds_f,
                             totals[p].labels + labels, totals[p].songs + 1};
                std::string labels_found;
                for (const auto& section : found)
                {
                    labels_found += (labels_found.empty() ? "" : " ") + section.label;
                }
                fmt::print("{:<44} {:>3}  {:<10} {:>9} {:>7.2f} {:>7.2f} {:>6.0f}%  {}\n", name,
                           files.truth.section_labels.size(), fmt::format("#{}", p + 1), found.size(), bar_f,
                           seconds_f, 100.0 * labels, labels_found);
            }
        }
        for (std::size_t p = 0; p < programs.size(); ++p)
        {
            const double songs = totals[p].songs;
            fmt::print(
                "mean of #{} ({}): F within 1 bar {:.2f}, F within 3 s {:.2f}, bars labelled right {:.0f}%\n",
                p + 1, programs[p], totals[p].bar_f / songs, totals[p].seconds_f / songs,
                100.0 * totals[p].labels / songs);
        }
        return 0;
    }
    catch (const std::exception& error)
    {
        fmt::print(stderr, "ferrow-section-eval: {}\n", error.what());
        return 1;
    }
}
