#include "pipeline/pipeline.hpp"

#include "console/console.hpp"
#include "fixtures/folder_tree.hpp"
#include "fixtures/song_forms.hpp"
#include "fixtures/song_writer.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"
#include "models/model_json.hpp"
#include "support/midi_song_fixture.hpp"
#include "support/stand_in_engines.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace ferrow::pipeline
{
namespace
{

namespace fs = std::filesystem;
using progress::StepStatus;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Strings = std::vector<std::string>;

// One progress call, kept so that a run's calls can be compared in order. Equality covers the
// three fields.
struct Event
{
    std::string step;
    StepStatus status;
    std::string detail;

    bool operator==(const Event&) const = default;
    // Lets GoogleTest print readable events when two lists differ, in place of raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const Event& event)
    {
        return out << event.step << " " << models::to_string(event.status) << " '" << event.detail << "'";
    }
};

// Tests change spec_ before write_song() and config_ before run(), since both are read at the time
// of the call. The sinks are private, so tests reach the console text through printed().
class PipelineRunTest : public ::testing::Test
{
protected:
    PipelineRunTest()
    {
        spec_.bars = 4;
        spec_.leading_silence = 0.25;
        // The song title is taken from this folder's name, which is why "Demo Song" turns up in
        // the manifest and in the source file names. The folder itself is not created here.
        config_.source_dir = temp_.path() / "Demo Song";
    }

    fixtures::SongFiles write_song() { return fixtures::write_song(config_.source_dir, spec_); }

    // Events are added to those of an earlier run in the same test and never cleared, so a test
    // that runs twice has to take its events in between.
    models::ProcessingManifest run()
    {
        // Console output is redirected for the length of this call, so messages of the test itself
        // still reach the real console.
        const console::ScopedSinks swap(printed_, spinner_);
        return run_pipeline(config_,
                            [this](const std::string& step, StepStatus status, const std::string& detail) {
                                events_.push_back({step, status, detail});
                            });
    }

    // Gives copies in the order they arrived, so the result stays valid and unchanged when a later
    // run adds events.
    std::vector<Event> events_of(const std::string& step) const
    {
        std::vector<Event> selected;
        for (const Event& event : events_)
        {
            if (event.step == step)
                selected.push_back(event);
        }
        return selected;
    }

    // Paths are relative to the output folder and directories end in a slash, so a comparison also
    // catches empty or unexpected folders.
    Strings output_files() const { return fixtures::folder_tree(config_.resolved_output_dir()); }
    std::string printed() const { return printed_.text(); }

    fixtures::TempDir temp_;
    fixtures::SongSpec spec_;
    config::TavrinPrepConfig config_;
    std::vector<Event> events_;

private:
    console::CaptureSink printed_;
    console::CaptureSink spinner_;
};

// Drops the folders, because the temporary folder's path differs from run to run.
Strings file_names(const std::vector<models::ProcessedFile>& files)
{
    Strings names;
    for (const auto& file : files)
    {
        names.push_back(file.output_path.filename().string());
    }
    return names;
}

TEST_F(PipelineRunTest, ProcessesASongStepByStepReportingEveryEvent)
{
    const fixtures::SongFiles song = write_song();

    const models::ProcessingManifest manifest = run();

    // The full list is compared, so an extra, missing or reordered event fails. Audio and MIDI
    // report RUNNING once for the step and again for each file with its name, while separation,
    // which was not asked for, sends a single SKIPPED and no RUNNING.
    const std::vector<Event> expected = {{"discovery", StepStatus::RUNNING, ""},
                                         {"discovery", StepStatus::DONE, ""},
                                         {"output_dirs", StepStatus::RUNNING, ""},
                                         {"output_dirs", StepStatus::DONE, ""},
                                         {"bpm", StepStatus::RUNNING, ""},
                                         {"bpm", StepStatus::DONE, ""},
                                         {"alignment", StepStatus::RUNNING, ""},
                                         {"alignment", StepStatus::DONE, ""},
                                         {"audio", StepStatus::RUNNING, ""},
                                         {"audio", StepStatus::RUNNING, "0 Demo Song.wav"},
                                         {"audio", StepStatus::RUNNING, "1 Drums.wav"},
                                         {"audio", StepStatus::RUNNING, "2 Bass.wav"},
                                         {"audio", StepStatus::RUNNING, "3 Keys.wav"},
                                         {"audio", StepStatus::DONE, ""},
                                         {"midi", StepStatus::RUNNING, ""},
                                         {"midi", StepStatus::RUNNING, "Bass.mid"},
                                         {"midi", StepStatus::RUNNING, "Drums.mid"},
                                         {"midi", StepStatus::RUNNING, "Keys.mid"},
                                         {"midi", StepStatus::DONE, ""},
                                         {"separation", StepStatus::SKIPPED, "Not requested"},
                                         {"advanced", StepStatus::RUNNING, ""},
                                         {"advanced", StepStatus::DONE, ""},
                                         {"reports", StepStatus::RUNNING, ""},
                                         {"reports", StepStatus::DONE, ""}};
    EXPECT_EQ(events_, expected);

    EXPECT_EQ(manifest.song_title, "Demo Song");
    ASSERT_TRUE(manifest.bpm);
    // Tempo and offset are measured from the audio, so they get tolerances. The values derived
    // from them are checked against the measured ones and not against the ideal.
    EXPECT_NEAR(*manifest.bpm, 120.0, 0.5);
    EXPECT_NEAR(manifest.offset_seconds.value_or(-1.0), 0.25, 0.02);
    // With the ideal offset of 0.25 s this is 12000 samples at 48000 Hz.
    EXPECT_EQ(manifest.offset_samples, std::llrint(*manifest.offset_seconds * 48000.0));
    // At exactly 120 BPM a beat lasts 0.5 s, which makes 24000 samples.
    EXPECT_NEAR(manifest.samples_per_beat.value_or(0.0), 60.0 / *manifest.bpm * 48000.0, 1e-6);
    EXPECT_NEAR(manifest.downbeat_time, song.truth.downbeat_time, 0.03);
    EXPECT_EQ(file_names(manifest.stems),
              (Strings{"00_full_mix.wav", "01_drums.wav", "02_bass.wav", "03_keyboard.wav"}));
    // The offset may be off by up to 0.02 s, so just the start of the number is fixed: 0.23 and
    // 0.27 both begin with 0.2.
    EXPECT_THAT(manifest.stems[0].processing_steps, ElementsAre(StartsWith("trimmed leading silence: 0.2")));
    EXPECT_EQ(file_names(manifest.midi_files),
              (Strings{"midi_bass.cleaned.mid", "midi_drums.cleaned.mid", "midi_keyboard.cleaned.mid"}));
    // The order of these steps counts, as another test picks the tempo entry by its position.
    EXPECT_THAT(manifest.midi_files[0].processing_steps,
                ElementsAre("tracks kept: 1", "tracks removed: 0", "short notes removed: 0",
                            "duplicate notes removed: 0", "pre-offset notes removed: 0", "notes quantized: 0",
                            StartsWith("tempo set: 12"), StartsWith("offset applied: 0.2")));
    // The streamed message is evaluated only when the check fails, and then the list is not empty,
    // so front() is valid here.
    EXPECT_TRUE(manifest.warnings.empty()) << manifest.warnings.front();
    // Compares the complete tree, which also shows that no temporary files remain and that no
    // folders for generated stems or sampler output were made.
    EXPECT_EQ(output_files(), (Strings{"midi/", "midi/midi_bass.cleaned.mid", "midi/midi_drums.cleaned.mid",
                                       "midi/midi_keyboard.cleaned.mid", "reports/",
                                       "reports/bpm_report.json", "reports/manifest.json",
                                       "reports/timing_report.json", "stems/", "stems/00_full_mix.wav",
                                       "stems/01_drums.wav", "stems/02_bass.wav", "stems/03_keyboard.wav"}));

    // Step 7 has no heading in this list because separation was not requested. The separation test
    // further down looks for it.
    for (const char* heading :
         {"\nStep 1: Discovering files...\n", "\nStep 2: Creating output directories...\n",
          "\nStep 3: Detecting BPM...\n", "\nStep 4: Computing alignment...\n",
          "\nStep 5: Processing audio files...\n", "\nStep 6: Cleaning MIDI files...\n",
          "\nStep 8: Writing reports...\n  Manifest: ", "\nProcessing complete!\n"})
    {
        EXPECT_THAT(printed(), HasSubstr(heading));
    }
}

// The meter reaches the manifest, and its bar lines lie that many quarter notes apart: the tempo
// of a compound meter counts quarter notes too, as the Live Set and the hosts do.
TEST_F(PipelineRunTest, TheMeterIsRecordedAndItsBarsCountQuarterNotes)
{
    struct Case
    {
        const char* name;
        int beats_per_bar;
        bool compound;
        double bpm;
        const char* time_signature;
        double quarters_per_bar;
    };
    const Case cases[] = {{"waltz", 3, false, 96.0, "3/4", 3.0}, {"6-8 ballad", 2, true, 84.0, "6/8", 3.0}};
    for (const auto& c : cases)
    {
        config_.source_dir = temp_.path() / c.name;
        spec_.beats_per_bar = c.beats_per_bar;
        spec_.compound = c.compound;
        spec_.bars = 8;
        spec_.bpm = c.bpm;
        write_song();

        const models::ProcessingManifest manifest = run();

        EXPECT_EQ(manifest.time_signature, c.time_signature) << c.name;
        for (const char* report : {"manifest.json", "bpm_report.json"})
        {
            std::ifstream written(config_.reports_dir() / report);
            EXPECT_EQ(models::Json::parse(written)["time_signature"], c.time_signature)
                << c.name << " " << report;
        }
        ASSERT_TRUE(manifest.bpm) << c.name;
        EXPECT_NEAR(*manifest.bpm, c.bpm, 0.005 * c.bpm) << c.name;
        ASSERT_GE(manifest.bar_times.size(), 4U) << c.name;
        for (std::size_t i = 1; i < manifest.bar_times.size(); ++i)
        {
            EXPECT_NEAR(manifest.bar_times[i] - manifest.bar_times[i - 1],
                        c.quarters_per_bar * 60.0 / *manifest.bpm, 0.035)
                << c.name;
        }
    }
}

TEST_F(PipelineRunTest, DryRunWritesNothingAndSaysWhatItWouldDo)
{
    write_song();
    // Taken after the song is written and from the folder above it, so a stray file beside the
    // song would be noticed too.
    const Strings before = fixtures::folder_tree(temp_.path());
    config_.dry_run = true;
    config_.verbose = true;
    // Separation is requested here, so the reason for skipping it must be the dry run and not the
    // missing request.
    config_.separate_missing = true;

    const models::ProcessingManifest manifest = run();

    EXPECT_EQ(fixtures::folder_tree(temp_.path()), before);
    EXPECT_THAT(events_of("separation"), ElementsAre(Event{"separation", StepStatus::SKIPPED, "Dry run"}));
    EXPECT_THAT(events_of("reports"), ElementsAre(Event{"reports", StepStatus::RUNNING, ""},
                                                  Event{"reports", StepStatus::SKIPPED, "Dry run"}));
    // The manifest still lists the planned files, though none of them exists.
    ASSERT_EQ(manifest.stems.size(), 4U);
    // The drum stem keeps its source timing, and the offset found is merely mentioned. In a real
    // run the full mix is the one that gets its leading silence trimmed.
    EXPECT_THAT(manifest.stems[1].processing_steps,
                ElementsAre(StartsWith("would write: " + (config_.stems_dir() / "01_drums.wav").string()),
                            StartsWith("would preserve source timing (detected alignment offset=0.2")));
    EXPECT_EQ(manifest.midi_files.size(), 3U);
    EXPECT_THAT(printed(), HasSubstr("  (dry run — no directories created)\n"));
    EXPECT_THAT(printed(), HasSubstr("\nStep 8: (dry run — no reports written)\n"));
    EXPECT_THAT(printed(), HasSubstr("\n    would write: "));
    EXPECT_THAT(printed(),
                HasSubstr("\n    Drums.mid → midi_drums.cleaned.mid\n      Tracks: 1 kept, 0 removed\n"
                          "      Notes quantized: 0\n"));
}

TEST_F(PipelineRunTest, DryRunAnalysesAndExportsWithoutWritingAnything)
{
    write_song();
    const Strings before = fixtures::folder_tree(temp_.path());
    config_.dry_run = true;
    config_.choose_grid_anchor = true;
    config_.detect_sections = true;
    config_.choose_stems = true;
    config_.export_sampler = true;

    const models::ProcessingManifest manifest = run();

    EXPECT_EQ(fixtures::folder_tree(temp_.path()), before);
    Strings features;
    for (const auto& invocation : manifest.features_invoked)
    {
        features.push_back(invocation.feature);
    }
    // The manifest keeps the features in the order they ran, with the sampler export last.
    EXPECT_EQ(features, (Strings{"choose_grid_anchor", "detect_sections", "choose_stems", "export_sampler"}));
    const models::FeatureInvocation& sections = manifest.features_invoked[1];
    // Section detection names no report in a dry run, whereas the sampler export below still names
    // the manifest it would write. The unchanged tree shows that neither was written.
    EXPECT_TRUE(sections.output_files.empty());
    EXPECT_THAT(sections.recommendation.value_or(""), HasSubstr(" sections detected: "));
    EXPECT_THAT(manifest.features_invoked.back().output_files,
                ElementsAre(config_.resolved_output_dir() / "sampler" / "tavrin_sampler_manifest.json"));
    EXPECT_THAT(printed(),
                HasSubstr("\nAdvanced: Running optional features...\n  Running choose-grid-anchor...\n"));
    EXPECT_THAT(printed(), HasSubstr("\nSampler Export: Building Tavrin Sampler package...\n"));
}

TEST_F(PipelineRunTest, SectionsLieOnTheSourceBarLinesThroughTheTrim)
{
    // The stems lose the song's 1.5 s of silence; the sections keep the source files' seconds.
    spec_ = fixtures::song_in_form(120.0, fixtures::Groove::BACKBEAT,
                                   {{"intro", 4}, {"verse", 8}, {"chorus", 8}});
    spec_.leading_silence = 1.5;
    const fixtures::SongFiles song = write_song();
    config_.detect_sections = true;

    const models::ProcessingManifest manifest = run();

    ASSERT_GT(manifest.offset_seconds.value_or(0.0), 1.0);
    const auto found = models::from_json<models::SectionDetectionResult>(
        models::Json::parse(std::ifstream(config_.reports_dir() / "sections.json")));
    ASSERT_EQ(found.sections.size(), 3U);
    EXPECT_EQ(found.sections[0].label, "intro");
    EXPECT_EQ(found.sections[0].start_time, 0.0);
    for (std::size_t i = 1; i < found.sections.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(found.sections[i].label, i == 1 ? "verse" : "chorus");
        // On the bar line, moved at most onto its attack.
        EXPECT_NEAR(found.sections[i].start_time, song.truth.section_changes[i - 1], 0.03);
    }
}

TEST_F(PipelineRunTest, FailedTempoAnalysisFallsBackTo120AndSkipsAlignment)
{
    // The drums stem is unreadable and every other file silent: no source has a tempo.
    const fixtures::SongFiles song = write_song();
    std::ofstream(song.stems[0]) << "not audio";
    for (const fs::path& other : {song.full_mix, song.stems[1], song.stems[2]})
        fixtures::write_wav(
            other, fixtures::silence(2, spec_.sample_rate, static_cast<std::size_t>(song.truth.frames)),
            spec_.format);
    config_.requantize_midi = true;

    const models::ProcessingManifest manifest = run();

    EXPECT_FALSE(manifest.bpm);
    EXPECT_EQ(manifest.offset_seconds, 0.0);
    EXPECT_EQ(manifest.offset_samples, 0);
    ASSERT_EQ(events_of("bpm").size(), 2U);
    EXPECT_EQ(events_of("bpm")[1].status, StepStatus::ERROR);
    EXPECT_THAT(events_of("bpm")[1].detail, StartsWith("BPM detection failed: "));
    EXPECT_THAT(events_of("alignment"), ElementsAre(Event{"alignment", StepStatus::RUNNING, ""},
                                                    Event{"alignment", StepStatus::SKIPPED, "No BPM data"}));
    EXPECT_THAT(manifest.warnings,
                ElementsAre(StartsWith("Cannot read the tempo from 1 Drums.wav: Cannot read audio file "),
                            StartsWith("Cannot read the tempo from 0 Demo Song.wav: it has no onsets"),
                            StartsWith("Cannot read the tempo from 2 Bass.wav: it has no onsets"),
                            StartsWith("Cannot read the tempo from 3 Keys.wav: it has no onsets"),
                            "BPM detection failed: no audio file has onsets to read a tempo from",
                            StartsWith("Failed to process 1 Drums.wav: ffmpeg processing failed: "),
                            "No BPM detected — MIDI cleanup used fallback of 120 BPM"));
    EXPECT_EQ(file_names(manifest.stems), (Strings{"00_full_mix.wav", "02_bass.wav", "03_keyboard.wav"}));
    EXPECT_EQ(manifest.midi_files[0].processing_steps[6], "tempo set: 120.0");
    ASSERT_EQ(manifest.features_invoked.size(), 3U);
    EXPECT_THAT(manifest.features_invoked[0].recommendation.value_or(""), StartsWith("Mode: light, "));
    EXPECT_EQ(fixtures::folder_tree(config_.reports_dir()), (Strings{"manifest.json", "requantize.json"}));
    for (const char* line : {"\n  Warning: BPM detection failed: ", "\n  Skipping alignment (no BPM data)\n",
                             "\n  Warning: Failed to process 1 Drums.wav: ffmpeg processing failed: ",
                             "\n  Warning: No BPM detected, falling back to 120 BPM for MIDI cleanup\n",
                             "\nWarning: No BPM detected, advanced features using fallback of 120 "
                             "BPM\n\nAdvanced: Running optional "
                             "features...\n  Running requantize-midi...\n    Mode: light, "})
    {
        EXPECT_THAT(printed(), HasSubstr(line));
    }
}

TEST_F(PipelineRunTest, SongWithoutAudioStopsAfterDiscoveryWritingNothing)
{
    spec_.write_midi = true;
    const fixtures::SongFiles song = write_song();
    // Removing the mix and the stems leaves a folder that holds MIDI files alone, which is not
    // enough for a run.
    fs::remove(song.full_mix);
    for (const auto& stem : song.stems)
    {
        fs::remove(stem);
    }

    const models::ProcessingManifest manifest = run();

    EXPECT_EQ(events_, (std::vector<Event>{{"discovery", StepStatus::RUNNING, ""},
                                           {"discovery", StepStatus::ERROR, "No audio files found"}}));
    EXPECT_EQ(manifest.warnings, Strings{"No audio files found"});
    EXPECT_TRUE(manifest.midi_files.empty());
    // The check for audio comes before the output folders are created, so an aborted run leaves
    // nothing behind.
    EXPECT_FALSE(fs::exists(config_.resolved_output_dir()));
    EXPECT_THAT(printed(), HasSubstr("No audio files found. Aborting.\n"));
    EXPECT_THAT(printed(), ::testing::Not(HasSubstr("Processing complete!")));
}

TEST_F(PipelineRunTest, AdvancedMidiFeaturesRunOnEveryCleanedFile)
{
    write_song();
    config_.repair_midi = true;
    config_.requantize_midi = true;
    config_.requantize_mode = "strict";
    config_.apply_features = true;
    // Alignment off, so the offset must come out as zero even though the song starts with 0.25 s
    // of silence.
    config_.align_mode = "none";

    const models::ProcessingManifest manifest = run();

    Strings invoked;
    for (const auto& invocation : manifest.features_invoked)
    {
        EXPECT_EQ(invocation.mode, "apply");
        EXPECT_TRUE(invocation.warnings.empty()) << invocation.warnings.front();
        // The MIDI file is the last output of an applied feature, after its report.
        invoked.push_back(invocation.feature + " " + invocation.output_files.back().filename().string());
    }
    // Features run one after the other over all files, not file by file. Requantizing starts from
    // the cleaned file and not from the repaired one, as its names hold no "repaired".
    EXPECT_EQ(invoked, (Strings{"repair_midi midi_bass.cleaned.repaired.mid",
                                "repair_midi midi_drums.cleaned.repaired.mid",
                                "repair_midi midi_keyboard.cleaned.repaired.mid",
                                "requantize_midi midi_bass.cleaned.requantized.mid",
                                "requantize_midi midi_drums.cleaned.requantized.mid",
                                "requantize_midi midi_keyboard.cleaned.requantized.mid"}));
    EXPECT_EQ(manifest.offset_seconds, 0.0);
    EXPECT_THAT(printed(), HasSubstr("\n  Running repair-midi...\n    Key: "));
    EXPECT_THAT(printed(), HasSubstr("\n  Running requantize-midi...\n    Mode: strict, "));
}

TEST_F(PipelineRunTest, StemsAskingForOneOutputNameAreAllKept)
{
    // The generated song is not used here, so the folder has to be made by hand before the files
    // can be written.
    fs::create_directories(config_.source_dir);
    const fixtures::AudioData quiet = fixtures::silence(2, 44100, 44100);
    for (const char* name : {"0 Demo Song.wav", "Intro FX.wav", "Outro FX.wav"})
    {
        fixtures::write_wav(config_.source_dir / name, quiet, fixtures::SampleFormat::PCM_24);
    }

    const models::ProcessingManifest manifest = run();

    // Both FX files map to the same type and carry no track number, so they ask for
    // "00_other.wav". The second gets a number instead of overwriting the first.
    EXPECT_EQ(file_names(manifest.stems), (Strings{"00_full_mix.wav", "00_other.wav", "00_other_2.wav"}));
    // Conversion from 44100 to 48000 Hz is the sole step recorded for these stems.
    EXPECT_THAT(manifest.stems[1].processing_steps, ElementsAre("normalized: sr=48000, ch=2"));
    EXPECT_THAT(manifest.stems[2].processing_steps, ElementsAre("normalized: sr=48000, ch=2"));
    // A subset check, because the reports and the full mix are of no interest in this test.
    EXPECT_THAT(output_files(), testing::IsSupersetOf({"stems/00_other.wav", "stems/00_other_2.wav"}));
}

TEST_F(PipelineRunTest, EveryMidiFileNamedAfterTheSongKeepsItsOwnCleanedFile)
{
    const fixtures::SongFiles song = write_song();
    // The generated MIDI files go first, or their names would mix with the ones under test.
    for (const fs::path& midi : song.midi_files)
    {
        fs::remove(midi);
    }
    const midi::MidiFile part = midi::test::song({midi::test::instrument("Part", {{60, 100, 0.5, 1.0}})});
    // Sorting puts a space before a dot, so "Demo Song Theme.mid" comes ahead of "Demo Song.mid".
    // The theme therefore gets the plain "midi_song" name and the file named just like the song
    // gets "midi_song_2".
    for (const char* name : {"Demo Song Drums", "Demo Song Bass", "Demo Song Guitar", "Demo Song Keys",
                             "Demo Song Strings", "Demo Song Vocals", "Demo Song", "Demo Song Theme"})
    {
        midi::test::write_song(config_.source_dir, std::string(name) + ".mid", part);
    }

    const models::ProcessingManifest manifest = run();

    // In code-point order of the source names ("Demo Song Theme" and "Demo Song" name no instrument).
    EXPECT_EQ(file_names(manifest.midi_files),
              (Strings{"midi_bass.cleaned.mid", "midi_drums.cleaned.mid", "midi_guitar.cleaned.mid",
                       "midi_keyboard.cleaned.mid", "midi_strings.cleaned.mid", "midi_song.cleaned.mid",
                       "midi_vocals.cleaned.mid", "midi_song_2.cleaned.mid"}));
    // Different names in the manifest are not enough: each one must also have its own file on
    // disk.
    for (const auto& midi : manifest.midi_files)
    {
        EXPECT_TRUE(fs::exists(midi.output_path)) << midi.output_path;
    }
}

TEST_F(PipelineRunTest, TempoAdjustmentsAreAppliedAndPrinted)
{
    write_song();
    config_.bpm_override = 100.0;
    config_.beat_offset = 1;
    config_.align_mode = "downbeat";

    const models::ProcessingManifest manifest = run();

    EXPECT_EQ(manifest.bpm, 100.0);
    // Follows the override and not the measured tempo: 60 / 100 * 48000 = 28800.
    EXPECT_DOUBLE_EQ(manifest.samples_per_beat.value_or(0.0), 28800.0);
    // The downbeat moves by one beat of the measured tempo, 0.5 s at 120 BPM. A beat of the
    // override would be 0.6 s and give 0.85, outside the tolerance.
    EXPECT_NEAR(manifest.downbeat_time, 0.25 + 0.5, 0.03);
    // In downbeat mode the offset is the shifted downbeat, so the beat shift has to be applied
    // before the alignment.
    EXPECT_DOUBLE_EQ(manifest.offset_seconds.value_or(0.0), manifest.downbeat_time);
    EXPECT_THAT(printed(), HasSubstr("\n  Beat offset: downbeat shifted by 1 beats → 0.7"));
    // The measured tempo stands between this text and the next one and can vary, so the line is
    // checked in two pieces.
    EXPECT_THAT(printed(), HasSubstr("\n  BPM override: 1"));
    EXPECT_THAT(printed(), HasSubstr(" → 100.0\n"));
}

TEST_F(PipelineRunTest, SeparationAddsGeneratedStemsAndReseparationItsOwnFolder)
{
    write_song();
    // Small programs take the place of the real separation engines and are put on the search path,
    // so the test needs neither models nor an installation.
    const test::StandInEngines engines(temp_.path() / "bin", FERROW_SEPARATION_STAND_IN);
    test::ScopedEnvironment environment;
    engines.install_on_path(environment);
    config_.separate_missing = true;
    config_.reseparate = true;

    const models::ProcessingManifest manifest = run();

    EXPECT_THAT(events_of("separation"), ElementsAre(Event{"separation", StepStatus::RUNNING, ""},
                                                     Event{"separation", StepStatus::DONE, ""}));
    // The manifest must list the stems in this order, which is not alphabetical.
    const std::vector<std::pair<std::string, models::StemType>> expected = {
        {"drums.wav", models::StemType::DRUMS},
        {"bass.wav", models::StemType::BASS},
        {"other.wav", models::StemType::OTHER},
        {"vocals.wav", models::StemType::VOCALS}};
    ASSERT_EQ(manifest.generated_stems.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        const models::ProcessedFile& stem = manifest.generated_stems[i];
        EXPECT_EQ(stem.output_path, config_.generated_stems_dir() / expected[i].first);
        EXPECT_EQ(stem.stem_type, expected[i].second);
        EXPECT_TRUE(stem.was_generated);
        EXPECT_THAT(stem.processing_steps, ElementsAre("separated by demucs", "model: htdemucs"));
    }
    ASSERT_EQ(manifest.features_invoked.size(), 1U);
    EXPECT_EQ(manifest.features_invoked[0].feature, "reseparate");
    // The second separation writes into a folder named after its source stem, so its vocals.wav
    // cannot replace the one from the first separation.
    EXPECT_TRUE(fs::exists(config_.generated_stems_dir() / "resep_full_mix" / "vocals.wav"));
    EXPECT_TRUE(manifest.warnings.empty()) << manifest.warnings.front();
    // The final count stays at 4, because reseparated stems belong to the feature's invocation and
    // not to the manifest's generated stems.
    for (const char* text :
         {"\nStep 7: Running stem separation...\n  Generated 4 stems\n",
          "\n  Running reseparate...\n    Separated 'full_mix' with demucs, 4 stems generated\n",
          "\n  Generated stems: 4\n"})
    {
        EXPECT_THAT(printed(), HasSubstr(text));
    }
}

TEST_F(PipelineRunTest, SeparationFailuresBecomeWarningsAndTheRunGoesOn)
{
    write_song();
    const test::StandInEngines engines(temp_.path() / "bin", FERROW_SEPARATION_STAND_IN);
    test::ScopedEnvironment environment;
    engines.install_on_path(environment);
    environment.set("STAND_IN_FAIL", "2");
    config_.separate_missing = true;
    config_.separator = models::SeparatorBackend::UVR;
    config_.reseparate = true;

    const models::ProcessingManifest manifest = run();

    const std::vector<Event> separation = events_of("separation");
    ASSERT_EQ(separation.size(), 2U);
    EXPECT_EQ(separation[1].status, StepStatus::ERROR);
    EXPECT_THAT(separation[1].detail,
                StartsWith("Stem separation failed: audio-separator failed with exit status 2: "));
    // The event and the manifest carry the same text. The failure of reseparate is not added here
    // but stays with its own invocation, checked below.
    EXPECT_THAT(manifest.warnings, ElementsAre(separation[1].detail));
    EXPECT_TRUE(manifest.generated_stems.empty());
    // A failed separation must not leave an empty or half-filled folder.
    EXPECT_FALSE(fs::exists(config_.generated_stems_dir()));
    EXPECT_THAT(
        printed(),
        HasSubstr("\n  Warning: Stem separation failed: audio-separator failed with exit status 2: "));
    ASSERT_EQ(manifest.features_invoked.size(), 1U);
    EXPECT_THAT(manifest.features_invoked[0].warnings,
                ElementsAre(StartsWith("reseparate failed: audio-separator failed with exit status 2: ")));
    // The report step comes after the failures, so this file shows that the run reached its end.
    EXPECT_TRUE(fs::exists(config_.reports_dir() / "manifest.json"));

    // The second run reuses the song and the output folder. This time the engine cannot be found
    // at all, so the warning explains how to get it instead of giving an exit status.
    test::make_engines_missing(environment);
    config_.separator = models::SeparatorBackend::DEMUCS;
    config_.reseparate = false;
    const models::ProcessingManifest missing = run();
    EXPECT_THAT(
        missing.warnings,
        ElementsAre("Stem separation failed: demucs is not installed. To enable it, install Demucs (pip "
                    "install demucs) or set FERROW_DEMUCS to its program."));
}

} // namespace
} // namespace ferrow::pipeline
