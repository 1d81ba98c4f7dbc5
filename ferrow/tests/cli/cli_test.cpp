// The real ferrow program, run as a child process on generated song folders with the real ffmpeg.
#include "audio/child_process.hpp"
#include "ferrow_program.hpp"
#include "fixtures/folder_tree.hpp"
#include "fixtures/song_writer.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"
#include "models/model_json.hpp"
#include "support/stand_in_engines.hpp"
#include "support/wav_header.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace ferrow
{
namespace
{

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using Strings = std::vector<std::string>;

// The stream's state isn't tested here. A file that is absent or isn't valid JSON shows up as a
// parse failure, which ends the calling test, so callers can use the result directly.
models::Json read_json(const fs::path& path)
{
    std::ifstream in(path);
    return models::Json::parse(in);
}

// The keys come back in iteration order, and callers compare them with lists that aren't
// alphabetical ("song_title", "bpm", ...). These comparisons therefore pin the order in which the
// program writes its fields as well as their names.
Strings keys_of(const models::Json& object)
{
    Strings keys;
    for (const auto& item : object.items())
    {
        keys.push_back(item.key());
    }
    return keys;
}

class FerrowProgram : public ::testing::Test
{
protected:
    // The source is deliberately unlike the output. It has 44100 Hz samples and a quarter second
    // of silence, while processing is expected to give 48000 Hz files with that silence cut, so
    // both conversions have real work to do. The returned paths and truth values let a test damage
    // a file or check measured results.
    fixtures::SongFiles write_song()
    {
        fixtures::SongSpec spec;
        spec.bars = 4;
        spec.leading_silence = 0.25;
        spec.sample_rate = 44100;
        spec.format = fixtures::SampleFormat::PCM_24;
        return fixtures::write_song(song_, spec);
    }

    // A song at 96 BPM whose drums stem is cut to 30 bytes, its mix intact.
    void write_song_with_a_cut_drums_stem()
    {
        fixtures::SongSpec spec;
        spec.bars = 4;
        spec.bpm = 96.0;
        fs::resize_file(fixtures::write_song(song_, spec).stems[0], 30);
    }

    // A song folder with only its MIDI files.
    void write_midi_only_song()
    {
        // Writing the whole song and then deleting its audio keeps the MIDI files the same as in
        // the complete song. It also works in a folder that already holds a song, as one
        // separation test needs.
        const fixtures::SongFiles song = write_song();
        fs::remove(song.full_mix);
        for (const auto& stem : song.stems)
        {
            fs::remove(stem);
        }
    }

    // These three members depend on their declaration order: each is initialised from the one
    // before it, so moving temp_ or song_ down would build paths from an object that doesn't exist
    // yet.
    fixtures::TempDir temp_;
    fs::path song_ = temp_.path() / "Demo Song";
    fs::path reports_ = song_ / "processed" / "reports";
};

TEST_F(FerrowProgram, WithoutArgumentsListsItsCommands)
{
    const auto run = ferrow({});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_THAT(run.standard_output, HasSubstr("Tavrin AI export preprocessor for Ableton Live"));
    // Each search starts where the previous text was found, so the commands and descriptions must
    // appear in this order. After a miss the position is npos and the later searches fail too; the
    // first reported line is the one to look at.
    std::size_t previous = 0;
    for (const char* line : {"analyze",
                             "Analyze a Tavrin export directory (read-only, no output files).",
                             "process",
                             "Run the full preprocessing pipeline.",
                             "report",
                             "Display an existing processing manifest.",
                             "choose-stems",
                             "Compare original vs generated stems and recommend preferences.",
                             "choose-grid-anchor",
                             "Analyze grid anchor candidates for ambiguous intros.",
                             "detect-sections",
                             "Detect arrangement sections (intro/verse/chorus/etc.).",
                             "repair-midi",
                             "Analyze and optionally repair MIDI harmonics.",
                             "requantize-midi",
                             "Apply feel-based MIDI requantization.",
                             "export-sampler",
                             "Generate a Tavrin Sampler package from processed outputs.",
                             "tui",
                             "Launch the interactive TUI."})
    {
        const std::size_t at = run.standard_output.find(line, previous);
        EXPECT_NE(at, std::string::npos) << line;
        previous = at;
    }
}

TEST_F(FerrowProgram, EveryCommandHasHelp)
{
    const std::vector<std::pair<Strings, std::string>> cases = {
        {{"--help"}, "Usage: ferrow"},
        {{"analyze", "--help"}, "Directory containing Tavrin export files"},
        {{"process", "-h"}, "--align-downbeat,--no-align-downbeat"},
        {{"process", "--help"},
         "Nudge downbeat by N beats (e.g. -1, 1) when phase detection lands on the wrong beat"},
        {{"report", "--help"}, "Directory containing processed output"},
        {{"process", "--help"}, "Compare original vs generated stems"},
        {{"process", "--help"}, "Detect arrangement sections"},
        {{"choose-stems", "--help"}, "Apply stem choices"},
        {{"choose-grid-anchor", "--help"}, "Apply recommended anchor"},
        {{"detect-sections", "--help"}, "Project directory"},
        {{"export-sampler", "--help"}, "Run the processing pipeline before exporting the sampler package"},
        {{"process", "--help"}, "Generate a Tavrin Sampler package for the plug-in"},
        {{"--version"}, std::string("ferrow ") + PROJECT_VERSION + "\n"},
        {{"repair-midi", "--help"}, "Apply repairs"},
        {{"requantize-midi", "--help"}, "strict|light|swing|triplet"},
        {{"separate", "--help"}, "Separation backend: demucs or uvr"},
        {{"separate", "--help"}, "Demucs model name (e.g. htdemucs, htdemucs_ft)"},
        {{"reseparate", "--help"}, "Target: full_mix or stem name"},
        {{"reseparate", "--help"}, "Backend: demucs or uvr"},
        {{"process", "--help"}, "Run stem separation on full mix"},
        {{"process", "--help"}, "Re-run stem separation"}};
    for (const auto& [arguments, expected] : cases)
    {
        const auto run = ferrow(arguments);
        EXPECT_EQ(run.exit_status, 0) << arguments[0];
        EXPECT_THAT(run.standard_output, HasSubstr(expected)) << arguments[0];
        // The helper runs on more than one system; its texts name none.
        EXPECT_THAT(run.standard_output, Not(HasSubstr("macOS"))) << arguments[0];
    }
}

TEST_F(FerrowProgram, UsageErrorsEndWithANonZeroStatusBeforeAnythingRuns)
{
    // The song is complete, so a command that got past its argument check would have real input to
    // work on and could leave output behind.
    write_song();
    // The song_ entries turn into strings through the implicit conversion that fs::path offers on
    // POSIX systems. The cases cover values of the wrong type, a tempo of zero or NaN, options
    // without their value, unknown options and commands, an option the command doesn't take, and a
    // surplus folder.
    const std::vector<Strings> cases = {{"process", song_, "--target-sr", "fast"},
                                        {"process", song_, "--target-sr", "44.1"},
                                        {"process", song_, "--bpm"},
                                        {"process", song_, "--bpm", "0"},
                                        {"process", song_, "--bpm", "nan"},
                                        {"process", song_, "--separator"},
                                        {"reseparate", song_, "--target"},
                                        {"process", song_, "--no-such-option"},
                                        {"analyze", song_, "--output-dir", "out"},
                                        {"report", song_, "second-folder"},
                                        {"no-such-command"}};
    for (const Strings& arguments : cases)
    {
        const auto run = ferrow(arguments);
        EXPECT_NE(run.exit_status, 0) << arguments.back();
        // Status 1 is what commands return when they start properly and then can't finish, such as
        // analyze on a folder without audio. A usage error needs a different non-zero status so
        // that scripts can tell the two apart.
        EXPECT_NE(run.exit_status, 1) << arguments.back();
        EXPECT_FALSE(run.standard_error.empty()) << arguments.back();
    }
    // One check after the loop is enough, because a single case that had started processing would
    // have left this folder behind.
    EXPECT_FALSE(fs::exists(song_ / "processed"));
}

TEST_F(FerrowProgram, ProcessWritesEveryFileAndTheManifest)
{
    const fixtures::SongFiles song = write_song();

    const auto run = ferrow({"process", song_.string()});

    ASSERT_EQ(run.exit_status, 0) << run.standard_output << run.standard_error;
    EXPECT_THAT(run.standard_output, StartsWith("Processing: " + song_.string() +
                                                "\nOutput: " + (song_ / "processed").string() + "\n"));
    EXPECT_EQ(
        fixtures::folder_tree(song_ / "processed"),
        (Strings{"midi/", "midi/midi_bass.cleaned.mid", "midi/midi_drums.cleaned.mid",
                 "midi/midi_keyboard.cleaned.mid", "reports/", "reports/bpm_report.json",
                 "reports/manifest.json", "reports/timing_report.json", "stems/", "stems/00_full_mix.wav",
                 "stems/01_drums.wav", "stems/02_bass.wav", "stems/03_keyboard.wav"}));

    const models::Json manifest = read_json(reports_ / "manifest.json");
    EXPECT_EQ(keys_of(manifest),
              (Strings{"song_title", "bpm", "bpm_confidence", "offset_seconds", "offset_samples",
                       "samples_per_beat", "beat_times", "leading_silence", "downbeat_time", "time_signature",
                       "target_sr", "stems", "midi_files", "generated_stems", "warnings", "features_invoked",
                       "bar_times"}));
    EXPECT_EQ(manifest["time_signature"], "4/4");
    EXPECT_EQ(manifest["song_title"], "Demo Song");
    EXPECT_NEAR(manifest["bpm"].get<double>(), song.truth.bpm, 0.5);
    const double offset = manifest["offset_seconds"].get<double>();
    EXPECT_NEAR(offset, song.truth.first_sound_time, 0.02);
    EXPECT_EQ(manifest["offset_samples"].get<std::int64_t>(), std::llrint(offset * 48000.0));
    // The console shows the trim every file was cut by and the tempo a producer would type in.
    EXPECT_THAT(run.standard_output,
                HasSubstr(fmt::format("\n  Trim applied: {:.4f}s ({} samples), the leading silence all files "
                                      "share (--align silence)\n",
                                      offset, manifest["offset_samples"].get<std::int64_t>())));
    EXPECT_THAT(run.standard_output,
                HasSubstr(fmt::format("\n  BPM: {:.2f} (confidence: ", manifest["bpm"].get<double>())));
    EXPECT_THAT(run.standard_output, HasSubstr("│ Analysed file: 1 Drums.wav "));
    EXPECT_NEAR(manifest["downbeat_time"].get<double>(), song.truth.downbeat_time, 0.03);
    EXPECT_EQ(manifest["target_sr"], 48000);
    // every bar line of the song, in the trimmed stems' seconds and on the bar's first sound
    const auto bar_times = manifest["bar_times"].get<std::vector<double>>();
    ASSERT_EQ(bar_times.size(), song.truth.bar_downbeat_times.size() + 1)
        << "the last bar's closing line too";
    for (std::size_t i = 0; i < song.truth.bar_downbeat_times.size(); ++i)
    {
        const double truth = song.truth.bar_downbeat_times[i] - offset;
        EXPECT_LE(bar_times[i], truth + 1e-4) << "bar " << i + 1;
        EXPECT_GE(bar_times[i], truth - 0.002) << "bar " << i + 1;
    }
    const std::vector<std::pair<std::string, std::string>> stems = {{"00_full_mix.wav", "full_mix"},
                                                                    {"01_drums.wav", "drums"},
                                                                    {"02_bass.wav", "bass"},
                                                                    {"03_keyboard.wav", "keyboard"}};
    ASSERT_EQ(manifest["stems"].size(), stems.size());
    for (std::size_t i = 0; i < stems.size(); ++i)
    {
        const models::Json& stem = manifest["stems"][i];
        EXPECT_EQ(stem["output_path"], (song_ / "processed" / "stems" / stems[i].first).string());
        EXPECT_EQ(stem["stem_type"], stems[i].second);
        EXPECT_EQ(stem["was_generated"], false);
        EXPECT_EQ(stem["processing_steps"],
                  models::Json::parse(fmt::format(
                      R"(["normalized: sr=48000, ch=2", "trimmed leading silence: {:.4f}s"])", offset)));
    }
    ASSERT_EQ(manifest["midi_files"].size(), 3U);
    EXPECT_EQ(manifest["midi_files"][1]["output_path"],
              (song_ / "processed" / "midi" / "midi_drums.cleaned.mid").string());
    EXPECT_EQ(manifest["midi_files"][1]["stem_type"], "drums");
    EXPECT_EQ(manifest["midi_files"][1]["processing_steps"][7],
              fmt::format("offset applied: {:.4f}s", offset));
    EXPECT_EQ(manifest["generated_stems"], models::Json::array());
    EXPECT_EQ(manifest["warnings"], models::Json::array());
    EXPECT_EQ(manifest["features_invoked"], models::Json::array());

    const fixtures::AudioData full_mix =
        fixtures::read_audio(song_ / "processed" / "stems" / "00_full_mix.wav");
    EXPECT_EQ(full_mix.sample_rate, 48000);
    EXPECT_EQ(full_mix.channels, 2);
    EXPECT_NEAR(static_cast<double>(full_mix.frames()) / 48000.0, song.truth.duration_seconds - offset, 0.01);

    EXPECT_EQ(
        keys_of(read_json(reports_ / "bpm_report.json")),
        (Strings{"bpm", "confidence", "downbeat_time", "time_signature", "leading_silence", "beat_count",
                 "onset_count", "downbeat_cues", "downbeat_decided_by", "downbeat_margin", "downbeat_midi"}));
    const models::Json timing = read_json(reports_ / "timing_report.json");
    EXPECT_EQ(keys_of(timing),
              (Strings{"offset_seconds", "offset_samples", "bpm", "samples_per_beat", "target_sr"}));
    EXPECT_EQ(timing["offset_seconds"], manifest["downbeat_time"]);

    const auto report = ferrow({"report", song_.string()});
    ASSERT_EQ(report.exit_status, 0) << report.standard_error;
    const std::string header = "\nManifest: " + (reports_ / "manifest.json").string() + "\n\n";
    ASSERT_THAT(report.standard_output, StartsWith(header));
    EXPECT_EQ(models::Json::parse(report.standard_output.substr(header.size())), manifest);
}

TEST_F(FerrowProgram, DryRunWritesNothingAtAll)
{
    write_song();
    // The snapshot starts at the temporary folder, one level above the song, so a file written
    // beside the song folder would be noticed as well.
    const Strings before = fixtures::folder_tree(temp_.path());

    // Repair and requantising are switched on because both normally write files of their own, and
    // the dry run has to hold them back too.
    const auto run = ferrow({"process", song_.string(), "--dry-run", "--repair-midi", "--requantize-midi"});

    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(fixtures::folder_tree(temp_.path()), before);
    EXPECT_THAT(run.standard_output, HasSubstr("\nDRY RUN — no files will be modified\n"));
    EXPECT_THAT(run.standard_output, HasSubstr("\nStep 8: (dry run — no reports written)\n"));
}

TEST_F(FerrowProgram, FailedTempoAnalysisLeavesTheTempoOutAndGoesOn)
{
    // The drums stem is unreadable and every other file silent: no source has a tempo.
    const fixtures::SongFiles song = write_song();
    std::ofstream(song.stems[0]) << "not audio";
    for (const fs::path& other : {song.full_mix, song.stems[1], song.stems[2]})
        fixtures::write_wav(other, fixtures::silence(2, 44100, static_cast<std::size_t>(song.truth.frames)),
                            fixtures::SampleFormat::PCM_24);

    const auto run = ferrow({"process", song_.string()});

    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(fixtures::folder_tree(reports_), Strings{"manifest.json"});
    const models::Json manifest = read_json(reports_ / "manifest.json");
    EXPECT_TRUE(manifest["bpm"].is_null());
    EXPECT_TRUE(manifest["samples_per_beat"].is_null());
    EXPECT_EQ(manifest["offset_seconds"], 0.0);
    EXPECT_EQ(manifest["stems"].size(), 3U);
    EXPECT_EQ(manifest["midi_files"][0]["processing_steps"][6], "tempo set: 120.0");
    EXPECT_THAT(manifest["warnings"][0].get<std::string>(),
                StartsWith("Cannot read the tempo from 1 Drums.wav"));
    EXPECT_THAT(manifest["warnings"][4].get<std::string>(), StartsWith("BPM detection failed: "));
    EXPECT_THAT(run.standard_output, HasSubstr("  Warnings: 7\n"));
}

TEST_F(FerrowProgram, ACutDrumsStemLeavesTheTempoToTheMix)
{
    write_song_with_a_cut_drums_stem();

    const auto run = ferrow({"process", song_.string()});

    EXPECT_EQ(run.exit_status, 0) << run.standard_error;
    const models::Json manifest = read_json(reports_ / "manifest.json");
    EXPECT_NEAR(manifest["bpm"].get<double>(), 96.0, 0.5);
    EXPECT_THAT(manifest["warnings"][0].get<std::string>(),
                StartsWith("Cannot read the tempo from 1 Drums.wav: "));
    EXPECT_THAT(run.standard_output, HasSubstr("Warning: Cannot read the tempo from 1 Drums.wav: "));
}

TEST_F(FerrowProgram, CommandsThatReadTheTempoPassOverACutDrumsStem)
{
    write_song_with_a_cut_drums_stem();

    for (const char* command : {"analyze", "detect-sections", "choose-grid-anchor", "requantize-midi"})
    {
        SCOPED_TRACE(command);
        const auto run = ferrow({command, song_.string()});
        EXPECT_EQ(run.exit_status, 0) << run.standard_error;
        EXPECT_THAT(run.standard_output, HasSubstr("Warning: Cannot read the tempo from 1 Drums.wav: "));
    }
    const std::string analyzed = ferrow({"analyze", song_.string()}).standard_output;
    EXPECT_THAT(analyzed, HasSubstr("│ Analysed file: 0 Demo Song.wav"));
    EXPECT_THAT(analyzed, testing::ContainsRegex("BPM: 9(5\\.[5-9]|6\\.[0-4])"));
}

// 88 KB of samples whose header says 1 Hz: six hours of audio if it were believed.
TEST_F(FerrowProgram, AHeaderClaimingOneHertzIsRefusedAndCostsNothing)
{
    const fixtures::SongFiles song = write_song();
    fixtures::write_wav(song_ / "4 Pad.wav", fixtures::silence(1, 48000, 22050),
                        fixtures::SampleFormat::FLOAT);
    test::set_wav_sample_rate(song_ / "4 Pad.wav", 1, 4);

    const auto run = ferrow({"process", song_.string()});

    EXPECT_EQ(run.exit_status, 0) << run.standard_error;
    const std::string warning = "Skipped 4 Pad.wav: sample rate 1 Hz is outside 8000–768000 Hz";
    EXPECT_THAT(run.standard_output, HasSubstr(warning));
    EXPECT_THAT(read_json(reports_ / "manifest.json")["warnings"].get<Strings>(), testing::Contains(warning));
    EXPECT_EQ(fixtures::folder_tree(song_ / "processed" / "stems"),
              (Strings{"00_full_mix.wav", "01_drums.wav", "02_bass.wav", "03_keyboard.wav"}));
}

TEST_F(FerrowProgram, SongWithOnlyMidiFiles)
{
    write_midi_only_song();

    const std::string no_audio = "Error: No audio files found in " + song_.string();
    const auto process = ferrow({"process", song_.string()});
    EXPECT_EQ(process.exit_status, 1);
    EXPECT_THAT(process.standard_error, HasSubstr(no_audio));
    EXPECT_FALSE(fs::exists(song_ / "processed"));

    const auto analyze = ferrow({"analyze", song_.string()});
    EXPECT_EQ(analyze.exit_status, 1);
    EXPECT_THAT(analyze.standard_output, HasSubstr("│ midi "));
    EXPECT_THAT(analyze.standard_error, HasSubstr(no_audio));

    const auto requantize = ferrow({"requantize-midi", song_.string()});
    EXPECT_EQ(requantize.exit_status, 1);
    EXPECT_THAT(requantize.standard_error, HasSubstr(no_audio));

    const auto repair = ferrow({"repair-midi", song_.string()});
    EXPECT_EQ(repair.exit_status, 0);
    EXPECT_THAT(repair.standard_output,
                HasSubstr("\nAnalyzing: Keys.mid\n  Key: C major\n  Notes flagged: 0\n"));
    EXPECT_EQ(fixtures::folder_tree(song_ / "processed"),
              (Strings{"midi/", "reports/", "reports/midi_repair.json", "stems/"}));
}

TEST_F(FerrowProgram, ReportReadsTheManifestOfAnAbsoluteOutputFolder)
{
    write_song();
    const fs::path elsewhere = temp_.path() / "elsewhere";
    // Everything goes to the other folder, so the song has no processed folder of its own. The
    // lookup without -o further down relies on that to find no manifest.
    ASSERT_EQ(
        ferrow({"process", song_.string(), "-o", elsewhere.string(), "--no-align-downbeat"}).exit_status, 0);

    const auto found = ferrow({"report", song_.string(), "--output-dir", elsewhere.string()});
    EXPECT_EQ(found.exit_status, 0);
    EXPECT_THAT(found.standard_output,
                HasSubstr("Manifest: " + (elsewhere / "reports" / "manifest.json").string()));
    // The song does begin with 0.25 s of silence; the offset is zero because --no-align-downbeat
    // was passed to the run that wrote this manifest.
    EXPECT_THAT(found.standard_output, HasSubstr("\"offset_seconds\": 0.0,"));

    const fs::path current = fs::current_path();
    // The working folder belongs to the whole test process and the child inherits it, which gives
    // the relative argument its meaning. It is put back straight after the run, before the checks.
    fs::current_path(temp_.path());
    const auto missing = ferrow({"report", "./Demo Song/"});
    fs::current_path(current);
    EXPECT_EQ(missing.exit_status, 1);
    // The argument was "./Demo Song/", yet the message shows the absolute path without the dot or
    // the doubled slash, so the program must tidy the folder before using it.
    EXPECT_EQ(missing.standard_output, "No manifest found at " + (reports_ / "manifest.json").string() +
                                           "\nRun 'ferrow process' first to generate a manifest.\n");

    // This is valid JSON whose stem has no stem_type. The run must therefore fail on the
    // manifest's structure, not on its syntax, and the error has to name the absent field.
    std::ofstream(elsewhere / "reports" / "manifest.json") << R"({"stems": [{"output_path": "/x.wav"}]})";
    const auto invalid = ferrow({"report", song_.string(), "-o", elsewhere.string()});
    EXPECT_EQ(invalid.exit_status, 1);
    EXPECT_THAT(invalid.standard_error, HasSubstr("Error: Invalid manifest "));
    EXPECT_THAT(invalid.standard_error, HasSubstr("stem_type"));
}

TEST_F(FerrowProgram, AnalyzeShowsTempoAndAlignmentWithoutWriting)
{
    write_song();
    const Strings before = fixtures::folder_tree(temp_.path());

    const auto run = ferrow({"analyze", song_.string()});

    EXPECT_EQ(run.exit_status, 0);
    EXPECT_THAT(run.standard_output, StartsWith("Analyzing: " + song_.string() + "\n\n"));
    // Numbers are matched by their first digit because the tempo is an estimate. Near 120 BPM a
    // beat at 48000 Hz is 48000 * 60 / 120 = 24000 samples, so small errors still give a tempo
    // starting with 1 and a beat length starting with 2.
    for (const char* text :
         {"Project: Demo Song", " BPM Analysis ", "│ BPM: 1", " Alignment ", "│ Samples/beat: 2"})
    {
        EXPECT_THAT(run.standard_output, HasSubstr(text));
    }
    EXPECT_EQ(fixtures::folder_tree(temp_.path()), before);
}

TEST_F(FerrowProgram, MidiCommandsWorkOnTheSourceMidiFiles)
{
    write_song();

    // No process run comes first, so the command has to take Bass.mid from the song folder. The
    // result is named after that source file, unlike the midi_bass.cleaned.mid that process
    // writes.
    const auto repair = ferrow({"repair-midi", song_.string(), "--apply"});
    EXPECT_EQ(repair.exit_status, 0);
    EXPECT_THAT(repair.standard_output,
                HasSubstr("\nAnalyzing: Bass.mid\n  Key: C major\n  Notes flagged: 0\n  Notes repaired: 0\n"
                          "  Stacked chords fixed: 0\n  Output: " +
                          (song_ / "processed" / "midi" / "Bass.repaired.mid").string() + "\n"));

    const auto requantize = ferrow({"requantize-midi", song_.string(), "--mode", "strict"});
    EXPECT_EQ(requantize.exit_status, 0);
    EXPECT_THAT(requantize.standard_output,
                HasSubstr("\nRequantizing: Drums.mid (mode=strict)\n  Notes affected: "));
    EXPECT_THAT(requantize.standard_output, HasSubstr("\n  Max shift: "));
    // Only the repair run was given --apply. This one reports what would move and must not
    // announce a written file.
    EXPECT_THAT(requantize.standard_output, Not(HasSubstr("Output:")));
}

TEST_F(FerrowProgram, DetectSectionsPrintsAndWritesTheSections)
{
    write_song();

    const auto run = ferrow({"detect-sections", song_.string()});

    EXPECT_EQ(run.exit_status, 0) << run.standard_error;
    EXPECT_THAT(run.standard_output, HasSubstr("\nSections (bar_stem_midi_repetition):\n"));
    const models::Json report = read_json(reports_ / "sections.json");
    EXPECT_EQ(keys_of(report), (Strings{"sections", "method"}));
    // Four bars of one sound are one section.
    ASSERT_EQ(report["sections"].size(), 1U);
    const models::Json& last = report["sections"].back();
    EXPECT_EQ(last["label"], "verse");
    EXPECT_THAT(run.standard_output,
                HasSubstr(fmt::format("     verse  {:6.1f}s - {:6.1f}s  bars {}-{}  conf=",
                                      last["start_time"].get<double>(), last["end_time"].get<double>(),
                                      last["start_bar"].get<int>(), last["end_bar"].get<int>())));
}

TEST_F(FerrowProgram, ChooseGridAnchorListsTheCandidates)
{
    write_song();

    const auto run = ferrow({"choose-grid-anchor", song_.string(), "--apply"});

    EXPECT_EQ(run.exit_status, 0) << run.standard_error;
    EXPECT_THAT(run.standard_output, HasSubstr("\nGrid Anchor Candidates:\n  1. t="));
    EXPECT_THAT(run.standard_output, HasSubstr("  First detected beat (pipeline default)"));
    EXPECT_THAT(run.standard_output, HasSubstr(" << recommended\n"));
    EXPECT_THAT(run.standard_output,
                testing::ContainsRegex("\n  BPM: 1[12][09]\\.[0-9][0-9], bar duration: 2\\.00[0-9]s\n"));
    EXPECT_EQ(read_json(reports_ / "grid_anchor.json")["recommended"]["bar_estimate"], 1);
}

TEST_F(FerrowProgram, ChooseStemsComparesProcessedStemsWithGeneratedOnes)
{
    write_song();
    // choose-stems compares the files that process wrote, so that run has to come first and
    // succeed.
    ASSERT_EQ(ferrow({"process", song_.string()}).exit_status, 0);

    const auto without = ferrow({"choose-stems", song_.string()});
    EXPECT_EQ(without.exit_status, 0) << without.standard_error;
    // With nothing generated there is nothing to choose, so the command stays silent. It still
    // writes its report, with an empty list of comparisons.
    EXPECT_EQ(without.standard_output, "");
    EXPECT_EQ(read_json(reports_ / "stem_comparison.json")["comparisons"], models::Json::array());

    const fs::path generated = song_ / "processed" / "stems_generated";
    fs::create_directories(generated);
    // Copying the processed drums makes the two candidates identical, so the outcome depends on
    // the tie rule and not on small differences in sound.
    fs::copy_file(song_ / "processed" / "stems" / "01_drums.wav", generated / "drums.wav");
    const auto with = ferrow({"choose-stems", song_.string(), "--apply"});
    EXPECT_EQ(with.exit_status, 0) << with.standard_error;
    // Identical drums: the generated copy wins both ties; every other stem is only an original.
    EXPECT_EQ(with.standard_output, "3 original, 1 generated\n");
    // With --apply the winner is placed among the processed stems under its own name, drums.wav,
    // not under the numbered name 01_drums.wav. The three originals in the count are the full mix,
    // bass and keyboard.
    EXPECT_TRUE(fs::exists(song_ / "processed" / "stems" / "drums.wav"));
}

TEST_F(FerrowProgram, AnalysisCommandsWithoutAudio)
{
    write_midi_only_song();

    const std::string no_audio = "Error: No audio files found in " + song_.string();
    const auto sections = ferrow({"detect-sections", song_.string()});
    EXPECT_EQ(sections.exit_status, 1);
    EXPECT_THAT(sections.standard_error, HasSubstr(no_audio));

    const auto anchor = ferrow({"choose-grid-anchor", song_.string()});
    EXPECT_EQ(anchor.exit_status, 1);
    EXPECT_THAT(anchor.standard_error, HasSubstr(no_audio));
    EXPECT_FALSE(fs::exists(song_ / "processed"));
}

TEST_F(FerrowProgram, ProcessRunsTheRequestedAnalysesInItsAdvancedStep)
{
    write_song();

    // The options are given in a different order from the one expected below. The program's own
    // order decides: grid anchor, then sections, then stems.
    const auto run =
        ferrow({"process", song_.string(), "--detect-sections", "--choose-grid-anchor", "--choose-stems"});

    EXPECT_EQ(run.exit_status, 0) << run.standard_error;
    EXPECT_THAT(run.standard_output, HasSubstr("Advanced: Running optional features...\n"
                                               "  Running choose-grid-anchor...\n    Anchor at "));
    EXPECT_THAT(run.standard_output, HasSubstr("\n  Running detect-sections...\n    "));
    EXPECT_THAT(run.standard_output, HasSubstr("\n  Running choose-stems...\n"));
    Strings features;
    // The manifest needs a name of its own. Looping directly over
    // read_json(...)["features_invoked"] would, before C++23, leave the loop with a reference into
    // a temporary that is already destroyed.
    const models::Json manifest = read_json(reports_ / "manifest.json");
    for (const auto& invocation : manifest["features_invoked"])
    {
        features.push_back(invocation["feature"]);
    }
    EXPECT_EQ(features, (Strings{"choose_grid_anchor", "detect_sections", "choose_stems"}));
    for (const char* report : {"grid_anchor.json", "sections.json", "stem_comparison.json"})
    {
        EXPECT_TRUE(fs::exists(reports_ / report)) << report;
    }
}

TEST_F(FerrowProgram, ExportSamplerProcessesFirstAndWritesThePackage)
{
    write_song();

    const auto run = ferrow({"export-sampler", song_.string(), "--process-first"});

    EXPECT_EQ(run.exit_status, 0) << run.standard_error;
    const fs::path package = song_ / "processed" / "sampler";
    const fs::path manifest = package / "tavrin_sampler_manifest.json";
    const models::Json json = read_json(manifest);
    EXPECT_THAT(run.standard_output,
                HasSubstr(fmt::format("\nSampler package: {}\n  Manifest: {}\n  Clips: {}\n  Banks: {}\n",
                                      package.string(), manifest.string(), json["clips"].size(),
                                      json["banks"].size())));
    // An empty list would let the loop over the clips pass without checking a single file.
    EXPECT_GT(json["clips"].size(), 0u);
    EXPECT_TRUE(fs::exists(reports_ / "sections.json")) << "sections are detected for the package";
    EXPECT_TRUE(fs::exists(reports_ / "tavrin_sampler_manifest.json"));
    for (const auto& clip : json["clips"])
    {
        // The clip path is joined to the package folder, so the package can be moved as a whole as
        // long as the stored paths stay relative to it.
        EXPECT_TRUE(fs::exists(package / clip["clip_path"].get<std::string>())) << clip["clip_path"];
    }

    // Later exports read the manifest of that run.
    const auto again = ferrow({"export-sampler", song_.string()});
    // This run has no --process-first, so it succeeds only because the earlier run left a manifest
    // in the song's processed folder.
    EXPECT_EQ(again.exit_status, 0) << again.standard_error;
    EXPECT_THAT(again.standard_output, HasSubstr("\nSampler package: "));
}

TEST_F(FerrowProgram, ReExportLeavesExactlyTheClipsOfItsManifest)
{
    write_song();
    const fs::path package = song_ / "processed" / "sampler";
    ASSERT_EQ(ferrow({"export-sampler", song_.string(), "--process-first"}).exit_status, 0);
    // An earlier export of a longer take cut more clips than this one will.
    for (const char* name : {"201_verse_drum_loop.wav", "202_chorus_bass_loop.wav"})
    {
        fs::copy_file(package / "clips" / fs::directory_iterator(package / "clips")->path().filename(),
                      package / "clips" / name);
    }

    const auto again = ferrow({"export-sampler", song_.string()});

    ASSERT_EQ(again.exit_status, 0) << again.standard_error;
    const models::Json json = read_json(package / "tavrin_sampler_manifest.json");
    Strings listed;
    for (const auto& clip : json["clips"])
    {
        listed.push_back(clip["clip_path"].get<std::string>());
    }
    std::sort(listed.begin(), listed.end());
    Strings on_disk;
    for (const std::string& entry : fixtures::folder_tree(package / "clips"))
    {
        on_disk.push_back("clips/" + entry);
    }
    EXPECT_EQ(on_disk, listed);
    for (const char* leftover : {".sampler.partial", ".sampler.old"})
    {
        EXPECT_FALSE(fs::exists(song_ / "processed" / leftover)) << leftover;
    }
}

TEST_F(FerrowProgram, ExportSamplerWithoutAManifestSaysHowToMakeOne)
{
    write_song();

    const auto run = ferrow({"export-sampler", song_.string()});

    EXPECT_EQ(run.exit_status, 1);
    EXPECT_THAT(
        run.standard_output,
        HasSubstr("No manifest found. Run 'ferrow process --export-sampler' or pass '--process-first'."));
    // The command must stop before it creates the package folder, so a failed export leaves no
    // empty package behind.
    EXPECT_FALSE(fs::exists(song_ / "processed" / "sampler"));
}

TEST_F(FerrowProgram, ProcessCanExportTheSamplerPackage)
{
    write_song();

    const auto run = ferrow({"process", song_.string(), "--export-sampler"});

    EXPECT_EQ(run.exit_status, 0) << run.standard_error;
    EXPECT_THAT(run.standard_output,
                HasSubstr("\nSampler Export: Building Tavrin Sampler package...\n  Manifest: "));
    EXPECT_THAT(run.standard_output, HasSubstr("\n  Clips: "));
    Strings features;
    const models::Json manifest = read_json(reports_ / "manifest.json");
    for (const auto& invocation : manifest["features_invoked"])
    {
        features.push_back(invocation["feature"]);
    }
    // Only the export was requested. Section detection is switched on with it and recorded first,
    // because the package is built from the sections.
    EXPECT_EQ(features, (Strings{"detect_sections", "export_sampler"}));
    EXPECT_TRUE(fs::exists(song_ / "processed" / "sampler" / "tavrin_sampler_manifest.json"));
}

class SeparatingCommands : public FerrowProgram
{
protected:
    // The constructor body runs after all members are built, so engines_ is ready when it is put
    // on the path. Programs started by the tests inherit that environment.
    SeparatingCommands() { engines_.install_on_path(environment_); }

    test::ScopedEnvironment environment_;
    // temp_ belongs to the base class and is therefore built before this member. The bin folder
    // lies beside the song folder, so it doesn't appear in listings of the song.
    test::StandInEngines engines_{temp_.path() / "bin", FERROW_SEPARATION_STAND_IN};
    fs::path generated_ = song_ / "processed" / "stems_generated";
};

TEST_F(SeparatingCommands, AreListedInTheirPlaces)
{
    const std::string help = ferrow({}).standard_output;
    // The name is searched together with its padding and description, since "separate" alone would
    // also match inside "reseparate" and make the order checks below meaningless.
    const std::size_t separate =
        help.find("separate                    Run stem separation on the full mix only.");
    const std::size_t reseparate =
        help.find("reseparate                  Re-run stem separation on full mix or a specific stem.");
    // A failed search gives npos, the largest value, which would satisfy some of the comparisons
    // below by accident. Both positions must be real before they are compared.
    ASSERT_NE(separate, std::string::npos) << help;
    ASSERT_NE(reseparate, std::string::npos) << help;
    EXPECT_LT(help.find("process"), separate);
    EXPECT_LT(separate, help.find("report"));
    EXPECT_LT(help.find("requantize-midi"), reseparate);
    EXPECT_LT(reseparate, help.find("export-sampler"));
}

TEST_F(SeparatingCommands, SeparateSplitsTheFullMix)
{
    write_song();

    const auto run = ferrow({"separate", song_.string(), "--separator", "uvr"});

    EXPECT_EQ(run.exit_status, 0) << run.standard_error;
    EXPECT_EQ(run.standard_output, "Separating: 0 Demo Song.wav\nBackend: uvr\n\nGenerated 2 stems:\n"
                                   "  vocals.wav\n  instrumental.wav\n");
    // separate writes the stems and nothing else: no reports folder and no manifest. The listing
    // is alphabetical, while the printed list above puts vocals first.
    EXPECT_EQ(
        fixtures::folder_tree(song_ / "processed"),
        (Strings{"stems_generated/", "stems_generated/instrumental.wav", "stems_generated/vocals.wav"}));
}

TEST_F(SeparatingCommands, SeparateEndsWithStatus1WhenItCannotRun)
{
    write_song();
    // This undoes what the fixture's constructor set up, so the engine names are still known to
    // ferrow but no engine can be found.
    test::make_engines_missing(environment_);
    struct Case
    {
        Strings arguments;
        std::string error;
    };
    // Two failures are kept apart here: a known backend that isn't installed, and a name that
    // ferrow doesn't know. For the unknown name, process gives the same error as separate.
    const std::vector<Case> cases = {
        {{"separate", song_},
         "Error: demucs is not installed. To enable it, install Demucs (pip install demucs)"},
        {{"separate", song_, "--separator", "uvr"}, "Error: uvr is not installed. "},
        {{"separate", song_, "--separator", "spleeter"}, "Error: Unknown separator backend: spleeter\n"},
        {{"process", song_, "--separator", "spleeter"}, "Error: Unknown separator backend: spleeter\n"},
    };
    for (const Case& c : cases)
    {
        const auto run = ferrow(c.arguments);
        EXPECT_EQ(run.exit_status, 1) << c.error;
        EXPECT_THAT(run.standard_error, HasSubstr(c.error));
    }
    EXPECT_FALSE(fs::exists(song_ / "processed"));
    // process normally begins by printing the folders it works on. Empty output shows that the
    // engine's name is checked even before that.
    EXPECT_EQ(ferrow({"process", song_, "--separator", "spleeter"}).standard_output, "")
        << "an unknown engine stops the command before discovery";

    // The engines are still missing at this point, yet the message is about the full mix, so the
    // search for the mix comes before the need for an engine.
    write_midi_only_song();
    const auto without_mix = ferrow({"separate", song_});
    EXPECT_EQ(without_mix.exit_status, 1);
    EXPECT_EQ(without_mix.standard_output, "No full mix (track 0) found.\n");
}

TEST_F(SeparatingCommands, ReseparateReusesItsEarlierStemsUnlessForced)
{
    write_song();
    const std::string listing = "\nGenerated 4 stems:\n  drums.wav\n  bass.wav\n  other.wav\n  vocals.wav\n";

    const auto first = ferrow({"reseparate", song_, "--target", "drums"});
    EXPECT_EQ(first.exit_status, 0) << first.standard_error;
    EXPECT_EQ(first.standard_output, listing);
    EXPECT_EQ(fixtures::read_audio(generated_ / "resep_drums" / "drums.wav").samples,
              fixtures::read_audio(song_ / "1 Drums.wav").samples);
    EXPECT_EQ(read_json(reports_ / "reseparation.json")["input_path"], (song_ / "1 Drums.wav").string());

    // From here on an engine that is started will fail. The next call can therefore print the full
    // listing only by reusing the files of the first run.
    environment_.set("STAND_IN_FAIL", "1");
    const auto again = ferrow({"reseparate", song_, "--target", "drums"});
    EXPECT_EQ(again.standard_output, listing);
    EXPECT_EQ(engines_.runs().size(), 1U);

    const auto forced = ferrow({"reseparate", song_, "--target", "drums", "--force"});
    // A failed reseparation is a warning and not an error, so the message goes to standard output
    // and the status stays 0.
    EXPECT_EQ(forced.exit_status, 0);
    EXPECT_THAT(forced.standard_output, HasSubstr("reseparate failed: demucs failed with exit status 1: "));
    // The failed run is counted too, which shows that --force really started the engine again: one
    // run from the first call, none from the repeat, one from the forced call.
    EXPECT_EQ(engines_.runs().size(), 2U);
}

TEST_F(SeparatingCommands, ReseparateWarnsWhenThereIsNothingToSeparate)
{
    write_midi_only_song();

    const auto run = ferrow({"reseparate", song_});

    // Without --target the full mix is meant. Its absence ends with status 0 here, whereas
    // separate returns 1 for the same folder.
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.standard_output, "reseparate failed: No full mix found in project\n");
}

TEST_F(SeparatingCommands, ProcessSeparatesTheFullMixWhenAsked)
{
    write_song();

    const auto run = ferrow(
        {"process", song_, "--separate-missing", "--separator", "demucs", "--demucs-model", "htdemucs_6s"});

    EXPECT_EQ(run.exit_status, 0) << run.standard_error;
    const models::Json manifest = read_json(reports_ / "manifest.json");
    Strings generated;
    for (const auto& stem : manifest["generated_stems"])
    {
        // Type and file name are joined into one string, so a single list comparison checks both
        // of them and their order.
        generated.push_back(stem["stem_type"].get<std::string>() + " " +
                            fs::path(stem["output_path"].get<std::string>()).filename().string());
        EXPECT_EQ(stem["processing_steps"],
                  models::Json::parse(R"(["separated by demucs", "model: htdemucs_6s"])"));
    }
    // This model is expected to give six stems. Guitar and piano come on top of the four that the
    // reseparate test gets without naming a model.
    EXPECT_EQ(generated, (Strings{"drums drums.wav", "bass bass.wav", "other other.wav", "vocals vocals.wav",
                                  "guitar guitar.wav", "piano piano.wav"}));
    // The recorded call separates its arguments with tabs. Including the tabs on both sides makes
    // sure that the option and the model name arrive as two complete arguments, and at(0) throws
    // if no engine was run.
    EXPECT_THAT(engines_.runs().at(0), HasSubstr("\t-n\thtdemucs_6s\t"));
}

} // namespace
} // namespace ferrow
