// The Live Set export through the real ferrow program: a generated song, processed with the real
// ffmpeg, exported from a template written by the test, and the set read back.
#include "audio/child_process.hpp"
#include "ferrow_program.hpp"
#include "fixtures/song_writer.hpp"
#include "fixtures/temp_dir.hpp"
#include "models/model_json.hpp"
#include "support/live_set_checks.hpp"
#include "support/live_set_template.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

namespace ferrow
{
namespace
{

namespace fs = std::filesystem;
using als::test::audio;
using als::test::midi;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Strings = std::vector<std::string>;

models::Json read_json(const fs::path& path)
{
    return models::Json::parse(als::test::read_bytes(path));
}

// The constructor writes only the template; a test that needs a song calls write_song itself and
// so chooses whether it has a pickup.
class FerrowLiveSet : public ::testing::Test
{
protected:
    FerrowLiveSet()
    {
        als::test::TemplateSpec spec;
        // FX and Other are audio tracks without a matching stem in the generated song, and MIDI FX
        // has no counterpart either. The export test expects all three to be absent from the
        // result, while the return and master tracks stay.
        spec.tracks = {audio("Drums", true),     audio("Bass", true),      audio("FX", true),
                       audio("Other", true),     midi("MIDI Drums", true), midi("MIDI Bass", true),
                       midi("MIDI Synth", true), midi("MIDI FX", true),    {"ReturnTrack", "A-Reverb"},
                       {"MasterTrack", "Master"}};
        als::test::write_template(template_, spec);
    }

    fixtures::SongFiles write_song(bool pickup = false)
    {
        fixtures::SongSpec spec;
        spec.bars = 4;
        // With a pickup just 20 ms of silence come first, so there is very little audio ahead of
        // the music.
        spec.leading_silence = pickup ? 0.02 : 0.25;
        spec.pickup = pickup;
        // Differs from the default 48 kHz target, so processing has to convert the files.
        spec.sample_rate = 44100;
        return fixtures::write_song(song_, spec);
    }

    // The set is valid, and every stem's clip is warped on the beats at the song's tempo.
    std::unique_ptr<pugi::xml_document> check_set(double tempo)
    {
        // The document is returned to the caller because pugixml nodes point into it and are valid
        // only while it lives.
        auto set = als::test::read_live_set(set_path_);
        als::test::expect_valid_live_set(*set, set_path_);
        for (pugi::xpath_node found : set->select_nodes("//AudioClip"))
        {
            const pugi::xml_node clip = found.node();
            std::vector<std::pair<double, double>> markers;
            for (pugi::xml_node marker : clip.child("WarpMarkers").children("WarpMarker"))
            {
                markers.emplace_back(marker.attribute("SecTime").as_double(),
                                     marker.attribute("BeatTime").as_double());
            }
            EXPECT_GT(markers.size(), 8U);
            // Writing the bound as i + 1 < size avoids an unsigned underflow when a clip has no
            // markers, since the size expectation above does not stop the test. The interval that
            // ends at the last marker is not compared.
            for (std::size_t i = 1; i + 1 < markers.size(); ++i)
            {
                // Beats divided by seconds, times 60: one beat in half a second gives 120. Markers
                // that stand still or run backwards in time give an infinite or negative tempo, so
                // this also checks that they rise.
                const double implied = 60.0 * (markers[i].second - markers[i - 1].second) /
                                       (markers[i].first - markers[i - 1].first);
                // Ten percent either way: at a tempo of 120, intervals from 108 to 132 pass.
                EXPECT_NEAR(implied, tempo, tempo * 0.1) << "marker " << i;
            }
        }
        return set;
    }

    // Must stay the first member, because the paths below are built from it and members are
    // initialised in order of declaration.
    fixtures::TempDir temp_;
    fs::path song_ = temp_.path() / "Demo Song";
    fs::path template_ = temp_.path() / "My Template.als";
    fs::path set_path_ = song_ / "processed" / "Demo Song.als";
    fs::path reports_ = song_ / "processed" / "reports";
};

TEST_F(FerrowLiveSet, ProcessExportsTheSongAsALiveSet)
{
    write_song();

    const auto run =
        ferrow({"process", song_.string(), "--export-als", "--als-template", template_.string()});

    // Stops here on failure, since everything below reads files that only a completed run writes.
    ASSERT_EQ(run.exit_status, 0) << run.standard_output << run.standard_error;
    const models::Json manifest = read_json(reports_ / "manifest.json");
    // The set is measured against the tempo this run reported, not against a number assumed for
    // the song.
    const double tempo = manifest["bpm"].get<double>();
    EXPECT_THAT(run.standard_output, HasSubstr("\nALS Export: Generating Ableton Live Set...\n  Exported: " +
                                               set_path_.string() + "\n  Tracks: 4 audio, BPM: "));
    const models::Json& invocation = manifest["features_invoked"][0];
    EXPECT_EQ(invocation["feature"], "export_als");
    EXPECT_EQ(invocation["warnings"], models::Json::array());
    EXPECT_EQ(read_json(reports_ / "als_export.json")["midi_tracks_created"], 3);

    const auto set = check_set(tempo);
    // Full Mix and Keyboard have no track of that name in the template, so their presence shows
    // that tracks are named after the stems.
    EXPECT_THAT(als::test::track_list(*set),
                ElementsAre("AudioTrack Drums", "AudioTrack Bass", "AudioTrack Full Mix",
                            "AudioTrack Keyboard", "MidiTrack MIDI Drums", "MidiTrack MIDI Bass",
                            "MidiTrack MIDI Synth", "ReturnTrack A-Reverb", "MasterTrack Master"));
    // The path is relative to the folder that holds the set, so the processed folder can be moved
    // as a whole.
    EXPECT_EQ(als::test::value_at(als::test::clips_of(als::test::track_named(*set, "Keyboard"))[0],
                                  "SampleRef/FileRef/RelativePath"),
              "stems/03_keyboard.wav");
    // Looks at the raw text, because a parsed number would not show the six decimals.
    EXPECT_THAT(als::test::live_set_text_of(set_path_),
                HasSubstr(fmt::format("<Manual Value=\"{:.6f}\"/>", tempo)));
    EXPECT_GT(set->select_nodes("//MidiClip//MidiNoteEvent").size(), 10U);
}

TEST_F(FerrowLiveSet, APickupBeforeBarOneStillGivesRisingMarkers)
{
    write_song(true);

    const auto run =
        ferrow({"process", song_.string(), "--export-als", "--als-template", template_.string()});

    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    // The checks inside check_set are the whole test here; the returned document is not needed.
    check_set(read_json(reports_ / "manifest.json")["bpm"].get<double>());
}

TEST_F(FerrowLiveSet, ExportAlsCommandUsesTheSavedManifest)
{
    write_song();
    const auto missing = ferrow({"export-als", song_.string()});
    // Without a manifest the command fails, yet it explains itself on standard output, not on the
    // error stream.
    EXPECT_EQ(missing.exit_status, 1);
    EXPECT_EQ(missing.standard_output, "No manifest found. Run 'ferrow process' first.\n");
    // Runs without the export option, so the set can come only from the second command, working
    // from the saved manifest.
    ASSERT_EQ(ferrow({"process", song_.string()}).exit_status, 0);

    const auto run = ferrow(
        {"export-als", song_.string(), "--als-template", template_.string(), "--ableton-version", "11"});

    EXPECT_EQ(run.exit_status, 0);
    EXPECT_THAT(run.standard_output,
                HasSubstr("\nExported: " + set_path_.string() + "\n  Audio tracks: 4\n  BPM: "));
    EXPECT_THAT(als::test::live_set_text_of(set_path_), HasSubstr(R"(MinorVersion="11.0_433")"));
}

TEST_F(FerrowLiveSet, WithoutATemplateTheRunCompletesWithAWarning)
{
    const fs::path installation_root = fs::path(FERROW_PROGRAM).parent_path();
    if (fs::exists(installation_root / "templates") || fs::exists(installation_root / "Example.als"))
    {
        GTEST_SKIP() << "this build tree holds a template of its own";
    }
    write_song();

    const auto run = ferrow({"process", song_.string(), "--export-als"});

    EXPECT_EQ(run.exit_status, 0);
    const std::string warning =
        "export-als failed: Ableton template not found. Provide --als-template path or "
        "place a template .als in the templates/ directory. Looked for: " +
        (installation_root / "templates" / "Ableton 12 Template.als").string() + ", " +
        (song_ / "Example.als").string() + ", " + (song_.parent_path() / "Example.als").string() + ", " +
        (installation_root / "Example.als").string();
    EXPECT_THAT(run.standard_output, HasSubstr("\n  " + warning + "\n"));
    const models::Json manifest = read_json(reports_ / "manifest.json");
    EXPECT_EQ(manifest["features_invoked"][0]["warnings"], models::Json::array({warning}));
    EXPECT_EQ(manifest["warnings"], models::Json::array());
    EXPECT_FALSE(fs::exists(set_path_));
}

TEST_F(FerrowLiveSet, HelpNamesTheCommandAndOptions)
{
    const auto program = ferrow({"--help"});
    // Excluding line feeds from the gaps forces the three commands onto consecutive lines in this
    // order, while the column padding may vary.
    EXPECT_THAT(
        program.standard_output,
        testing::ContainsRegex("reseparate[^\n]*\n[^\n]*export-als +Generate an Ableton Live Set from "
                               "processed outputs \\(experimental\\)\\.\n[^\n]*export-sampler"));
    const auto process = ferrow({"process", "--help"});
    for (const char* text : {"--export-als", "Generate Ableton Live Set file", "--als-template",
                             "Path to Ableton .als template", "Target Ableton Live version (11 or 12)"})
    {
        EXPECT_THAT(process.standard_output, HasSubstr(text));
    }
}

} // namespace
} // namespace ferrow
