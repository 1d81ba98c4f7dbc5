// What the screens' tables and the help bar show, from records alone.
#include "tui/table_rows.hpp"
#include "tui/tooltips.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace ferrow::tui
{
namespace
{

using progress::StepStatus;
using ::testing::ElementsAre;

TEST(Tooltips, EveryWidgetHasItsOwnTextAndUnknownWidgetsNone)
{
    std::set<std::string_view> widgets;
    for (const Tooltip& tooltip : TOOLTIPS)
    {
        widgets.insert(tooltip.widget);
        EXPECT_FALSE(tooltip.text.empty()) << tooltip.widget;
    }
    EXPECT_EQ(widgets.size(), TOOLTIPS.size()) << "one text per widget";
    EXPECT_EQ(tooltip_for("dry-run"), "Preview mode — show what would be done without writing any files.");
    EXPECT_EQ(tooltip_for("projects-table"),
              "Projects found by recursive scan. Click a row to select that project.");
    EXPECT_EQ(tooltip_for("step-table"), "");
}

TEST(StepRows, StatusIconsAndElapsedTimes)
{
    const std::vector<std::pair<StepStatus, std::string_view>> icons = {{StepStatus::PENDING, "[ ]"},
                                                                        {StepStatus::RUNNING, "[>>]"},
                                                                        {StepStatus::DONE, "[ok]"},
                                                                        {StepStatus::SKIPPED, "[--]"},
                                                                        {StepStatus::ERROR, "[!!]"}};
    for (const auto& [status, icon] : icons)
    {
        EXPECT_EQ(status_icon(status), icon);
    }

    // Index 2 is the third step, shown as number 3. It is a fresh copy, so the changes below touch
    // no shared list.
    progress::PipelineStep step = progress::make_steps().at(2);
    // The second argument is the current time in seconds. With no start time set, the elapsed
    // column stays empty whatever that time is.
    EXPECT_THAT(step_row(step, 100.0), ElementsAre("3", "Detect BPM", "[ ]", "", "")) << "not started";
    step.status = StepStatus::RUNNING;
    step.started_at = 100.0;
    // Elapsed is the current time minus the start: 100.5 - 100.0 = 0.5. Below, 112.34 - 100.0 =
    // 12.34 is cut to one decimal, "12.3s".
    EXPECT_EQ(format_elapsed(step, 100.5), "0.5s");
    EXPECT_EQ(format_elapsed(step, 112.34), "12.3s") << "a running step's time grows";
    step.status = StepStatus::ERROR;
    // Once a finish time is set it replaces the current time: 103.0 - 100.0 gives "3.0s", although
    // the row is asked for at 500.0.
    step.finished_at = 103.0;
    step.detail = "BPM detection failed: silence";
    EXPECT_THAT(step_row(step, 500.0),
                ElementsAre("3", "Detect BPM", "[!!]", "3.0s", "BPM detection failed: silence"))
        << "a finished step keeps its final time";
}

// Builds a record without any file on disk. The stem type is BASS whatever the name says, so rows
// made from it show "bass" even for the full mix.
models::DiscoveredFile audio_file(const char* name, std::optional<std::int64_t> track, double duration)
{
    models::DiscoveredFile file;
    file.path = std::filesystem::path("/song") / name;
    // Only track 0 makes a full mix. An absent track does not equal 0, so it becomes a stem like
    // any other number.
    file.role = track == 0 ? models::FileRole::AUDIO_FULL_MIX : models::FileRole::AUDIO_STEM;
    file.stem_type = models::StemType::BASS;
    file.track_number = track;
    file.sample_rate = 44100;
    file.channels = 2;
    file.duration_seconds = duration;
    return file;
}

TEST(InventoryRows, AbsentAndZeroNumbersShowAsDashes)
{
    models::ProjectInventory inventory;
    // Covers two rules at once: track 0 shows as "-", and 61.256 seconds are rounded to "61.26s".
    inventory.full_mix = audio_file("0 Song.wav", 0, 61.256);
    // Track 2 is shown as it is, while a duration of 0.0 counts as unknown and becomes "-". The
    // next stem is the reverse: no track, but a real duration.
    inventory.stems.push_back(audio_file("2 Bass.wav", 2, 0.0));
    inventory.stems.push_back(audio_file("Loose.wav", std::nullopt, 3.5));
    // Sample rate, channels, duration, track and stem type are left unset, so five of the seven
    // columns must fall back to a dash.
    models::DiscoveredFile midi;
    midi.path = "/song/Bass.mid";
    midi.role = models::FileRole::MIDI;
    inventory.midi_files.push_back(midi);

    // Rows come out as full mix, stems in their order, then MIDI files.
    const std::vector<Row> rows = inventory_rows(inventory);
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_THAT(rows[0], ElementsAre("-", "audio_full_mix", "bass", "0 Song.wav", "44100", "2", "61.26s"));
    EXPECT_THAT(rows[1], ElementsAre("2", "audio_stem", "bass", "2 Bass.wav", "44100", "2", "-"));
    EXPECT_EQ(rows[2][0], "-");
    EXPECT_THAT(rows[3], ElementsAre("-", "midi", "-", "Bass.mid", "-", "-", "-"));
}

TEST(InventoryRows, ScanSummaryCountsTheFullMixAsAudio)
{
    models::ProjectInventory inventory;
    EXPECT_FALSE(has_project_files(inventory));
    // An empty inventory still gets its line of counts, but no song line, since there is no title.
    EXPECT_THAT(scan_summary(inventory), ElementsAre("Scanned: 0 audio files, 0 MIDI files"));

    inventory.full_mix = audio_file("0 Song.wav", 0, 1.0);
    inventory.stems.push_back(audio_file("1 Drums.wav", 1, 1.0));
    // The helper gives this record the role of an audio stem, yet it is counted as MIDI: the list
    // a file is in decides, not its role.
    inventory.midi_files.push_back(audio_file("Drums.mid", std::nullopt, 0.0));
    inventory.song_title = "Song";
    inventory.warnings.push_back("Unreadable file: x.wav");
    EXPECT_TRUE(has_project_files(inventory));
    // One full mix and one stem make 2 audio files. Warnings come first, then the counts, then the
    // title.
    EXPECT_THAT(scan_summary(inventory), ElementsAre("Warning: Unreadable file: x.wav",
                                                     "Scanned: 2 audio files, 1 MIDI files", "Song: Song"));
}

TEST(ResultRows, FourTablesFromTheManifest)
{
    models::ProcessingManifest manifest;
    manifest.stems.push_back(
        {"/out/stems/01_drums.wav", models::StemType::DRUMS, false, {"a", "b", "c", "d"}});
    manifest.generated_stems.push_back(
        {"/out/gen/vocals.wav", models::StemType::VOCALS, false, {"separated"}});
    manifest.midi_files.push_back(
        {"/out/midi/drums.mid", models::StemType::DRUMS, false, {"1", "2", "3", "4", "5"}});
    models::FeatureInvocation without_confidence;
    without_confidence.feature = "detect_sections";
    models::FeatureInvocation with_confidence;
    with_confidence.feature = "choose_stems";
    with_confidence.mode = "apply";
    with_confidence.confidence = 0.456;
    with_confidence.recommendation = "keep originals";
    models::FeatureInvocation package;
    package.feature = "export_sampler";
    package.mode = "apply";
    package.recommendation = "12 sampler clips across 1 bank(s)";
    package.output_files = {"/out/sampler/tavrin_sampler_manifest.json"};
    models::FeatureInvocation failed_package = package;
    failed_package.recommendation.reset();
    failed_package.output_files.clear();
    manifest.features_invoked = {without_confidence, with_confidence, package, failed_package};
    manifest.warnings = {"Failed to process x.wav: broken"};

    const ResultTables tables = result_tables(manifest);
    EXPECT_THAT(tables.stems, ElementsAre(ElementsAre("01_drums.wav", "drums", "", "a, b, c"),
                                          ElementsAre("vocals.wav", "vocals", "yes", "separated")));
    EXPECT_THAT(tables.midi, ElementsAre(ElementsAre("drums.mid", "1, 2, 3, 4")));
    EXPECT_THAT(
        tables.features,
        ElementsAre(ElementsAre("detect_sections", "report", "", ""),
                    ElementsAre("choose_stems", "apply", "0.46", "keep originals"),
                    ElementsAre("export_sampler", "apply", "",
                                "/out/sampler/tavrin_sampler_manifest.json (12 sampler clips across 1 "
                                "bank(s))"),
                    ElementsAre("export_sampler", "apply", "", "")));
    EXPECT_THAT(tables.warnings, ElementsAre(ElementsAre("Failed to process x.wav: broken")));
}

} // namespace
} // namespace ferrow::tui
