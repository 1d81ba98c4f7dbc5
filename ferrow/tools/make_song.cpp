// ferrow-make-song: writes a demo song export folder, so ferrow can be tried without audio of one's own.
#include "fixtures/song_forms.hpp"
#include "fixtures/song_writer.hpp"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <exception>
#include <map>
#include <tuple>
#include <utility>

int main(int argc, char** argv)
{
    using ferrow::fixtures::SampleFormat;
    ferrow::fixtures::SongSpec spec;
    std::string folder;
    int bit_depth = 32;
    std::string form;
    std::string meter = "4/4";
    // Beats a bar and whether they are dotted quarters; the tempo counts quarter notes in all.
    const std::map<std::string, std::pair<int, bool>> meters{
        {"2/4", {2, false}}, {"3/4", {3, false}}, {"4/4", {4, false}}, {"6/8", {2, true}}, {"12/8", {4, true}}};
    std::map<std::string, ferrow::fixtures::SongSpec> forms;
    std::vector<std::string> form_keys;
    for (const auto& song : ferrow::fixtures::evaluation_songs())
    {
        forms[song.key] = song.spec;
        form_keys.push_back(song.key);
    }

    CLI::App app{"Writes a song export folder: a full mix, drum, bass and keys stems, and their MIDI files."};
    app.add_option("folder", folder, "Song folder to write (created when missing)")->required();
    app.add_option("--title", spec.title, "Song title, used in the full mix's file name")
        ->capture_default_str();
    app.add_option("--bpm", spec.bpm, "Tempo in beats per minute")
        ->capture_default_str()
        ->check(CLI::Range(20.0, 400.0));
    app.add_option("--rate", spec.sample_rate, "Sample rate in Hz")
        ->capture_default_str()
        ->check(CLI::Range(8000, 192000));
    app.add_option("--bit-depth", bit_depth, "16 or 24 (integer PCM) or 32 (float)")
        ->capture_default_str()
        ->check(CLI::IsMember({16, 24, 32}));
    app.add_option("--meter", meter, "Time signature; the tempo counts quarter notes, also in 6/8 and 12/8")
        ->capture_default_str()
        ->check(CLI::IsMember({"2/4", "3/4", "4/4", "6/8", "12/8"}));
    app.add_option("--bars", spec.bars, "Number of bars")->capture_default_str()->check(CLI::Range(1, 512));
    app.add_option("--leading-silence", spec.leading_silence, "Seconds of silence before the first sound")
        ->capture_default_str()
        ->check(CLI::Range(0.0, 60.0));
    app.add_flag("--pickup", spec.pickup, "Start with one pickup beat before bar 1");
    app.add_flag(
        "--no-midi", [&spec](std::int64_t) { spec.write_midi = false; }, "Write no MIDI files");
    app.add_option("--seed", spec.seed, "Seed of the drum noise")->capture_default_str();
    app.add_option("--form", form,
                   "A song of known sections (intro, verses, choruses, ...) instead of one part throughout; "
                   "sets the tempo, bars, groove, lead-in and pickup")
        ->check(CLI::IsMember(form_keys));
    CLI11_PARSE(app, argc, argv);
    std::tie(spec.beats_per_bar, spec.compound) = meters.at(meter);
    if (!form.empty())
    {
        const auto& known = forms.at(form);
        spec.bpm = known.bpm;
        spec.bars = known.bars;
        spec.groove = known.groove;
        spec.leading_silence = known.leading_silence;
        spec.pickup = known.pickup;
        spec.sections = known.sections;
    }

    const std::map<int, SampleFormat> formats = {
        {16, SampleFormat::PCM_16}, {24, SampleFormat::PCM_24}, {32, SampleFormat::FLOAT}};
    spec.format = formats.at(bit_depth);
    try
    {
        const auto song = ferrow::fixtures::write_song(folder, spec);
        fmt::print("Wrote {} ({:.2f} s, {} Hz, {} bit{})\n", song.folder.string(),
                   song.truth.duration_seconds, spec.sample_rate, bit_depth, bit_depth == 32 ? " float" : "");
        fmt::print("  {:.2f} BPM, {}, beat 1 at {:.4f} s, {} beats\n", spec.bpm,
                   ferrow::fixtures::time_signature_of(spec), song.truth.downbeat_time,
                   song.truth.beat_times.size());
        for (std::size_t i = 0; i < song.truth.section_labels.size(); ++i)
        {
            const int last = i + 1 < song.truth.section_start_bars.size()
                                 ? song.truth.section_start_bars[i + 1]
                                 : spec.bars;
            fmt::print("  bars {}-{}: {}\n", song.truth.section_start_bars[i] + 1, last,
                       song.truth.section_labels[i].empty() ? "(unnamed)" : song.truth.section_labels[i]);
        }
        return 0;
    }
    catch (const std::exception& error)
    {
        fmt::print(stderr, "ferrow-make-song: {}\n", error.what());
        return 1;
    }
}
