#include "export/sampler/sampler_export.hpp"

#include "files/output_error.hpp"
#include "fixtures/song_writer.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"
#include "models/model_json.hpp"
#include "support/file_text.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace ferrow::sampler
{
namespace
{

namespace fs = std::filesystem;
using models::StemType;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Strings = std::vector<std::string>;

models::Json read_json(const fs::path& path)
{
    std::ifstream in(path);
    return models::Json::parse(in);
}

// A processed song: its stems as the audio step writes them, and the manifest of that run.
class SamplerExport : public testing::Test
{
protected:
    SamplerExport()
    {
        config_.source_dir = temp_.path() / "Demo Song";
        fixtures::SongSpec spec;
        spec.bars = 8;
        const fixtures::SongFiles song = fixtures::write_song(config_.source_dir, spec);
        fs::create_directories(config_.stems_dir());
        // Pairing goes by position: the first stem of the generated song takes the first name and
        // type, and so on. The table therefore needs an entry for every stem that write_song
        // returns.
        const std::pair<const char*, StemType> stems[] = {{"01_drums.wav", StemType::DRUMS},
                                                          {"02_bass.wav", StemType::BASS},
                                                          {"03_keyboard.wav", StemType::KEYBOARD}};
        for (std::size_t i = 0; i < song.stems.size(); ++i)
        {
            fs::copy_file(song.stems[i], config_.stems_dir() / stems[i].first);
            manifest_.stems.push_back({config_.stems_dir() / stems[i].first, stems[i].second, false, {}});
        }
        manifest_.song_title = "Demo Song";
        manifest_.bpm = 120.0;
        // An earlier warning is planted so the tests can see whether the export passes on what it
        // was given.
        manifest_.warnings = {"No MIDI files found"};
    }

    // Kept as a function because it derives from config_, whose source folder is set in the
    // constructor body.
    fs::path package() const { return config_.resolved_output_dir() / "sampler"; }

    fixtures::TempDir temp_;
    config::TavrinPrepConfig config_;
    models::ProcessingManifest manifest_;
};

// The plug-in reads the package's bar from it; meters the song's grid does not follow read as 4/4.
TEST_F(SamplerExport, TheManifestSaysTheSongsTimeSignature)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"3/4", "3/4"}, {"2/4", "2/4"},   {"4/4", "4/4"}, {"", "4/4"},
        {"6/8", "6/8"}, {"12/8", "12/8"}, {"7/8", "4/4"}, {"9/8", "4/4"}};
    for (const auto& [song, package_text] : cases)
    {
        manifest_.time_signature = song;
        run_export_sampler(manifest_, config_);
        EXPECT_EQ(read_json(package() / "tavrin_sampler_manifest.json")["time_signature"], package_text)
            << song;
    }
}

TEST_F(SamplerExport, WritesClipsManifestAndReportCopy)
{
    const auto [result, invocation] = run_export_sampler(manifest_, config_);

    const fs::path manifest_path = package() / "tavrin_sampler_manifest.json";
    EXPECT_EQ(result.manifest_path, manifest_path);
    EXPECT_EQ(result.package_dir, package());
    EXPECT_EQ(invocation.feature, "export_sampler");
    EXPECT_EQ(invocation.mode, "apply");
    // The manifest alone is listed as output; the clip files and the copy in the reports folder
    // are not.
    EXPECT_EQ(invocation.output_files, std::vector<fs::path>{manifest_path});
    EXPECT_EQ(invocation.recommendation,
              fmt::format("{} sampler clips across {} bank(s)", result.clips_created, result.banks_created));
    // An exact match: the planted warning is carried over and a clean export adds none of its own.
    EXPECT_THAT(invocation.warnings, ElementsAre("No MIDI files found"));

    const models::Json json = read_json(manifest_path);
    EXPECT_EQ(json, read_json(config_.reports_dir() / "tavrin_sampler_manifest.json"));
    Strings keys;
    for (const auto& item : json.items())
        keys.push_back(item.key());
    // The order of the keys is part of the check. It is not alphabetical, so models::Json has to
    // keep keys in the order they have in the file.
    EXPECT_EQ(keys,
              (Strings{"format_version", "song_title", "bpm", "time_signature", "target_sr", "source_dir",
                       "package_dir", "clips", "banks", "controller_mappings", "warnings"}));
    EXPECT_EQ(json["bpm"], 120.0);
    // Without a lower bound, an export that found nothing would pass the loops below without
    // checking a single clip.
    ASSERT_GT(result.clips_created, 8);
    ASSERT_EQ(json["clips"].size(), static_cast<std::size_t>(result.clips_created));

    std::set<std::string> ids;
    for (const auto& clip : json["clips"])
    {
        ids.insert(clip["clip_id"].get<std::string>());
        const std::string clip_path = clip["clip_path"];
        EXPECT_THAT(clip_path, testing::StartsWith("clips/"));
        // Source paths are relative to the package folder, so "../stems/" leads to the stems
        // folder next to it. The audio is read through the same base, which shows that the stored
        // clip path leads to a real file.
        EXPECT_THAT(clip["source_path"].get<std::string>(), testing::StartsWith("../stems/"));
        const fixtures::AudioData audio = fixtures::read_audio(package() / clip_path);
        EXPECT_GT(audio.frames(), 0u) << clip_path;
        EXPECT_EQ(audio.sample_rate, 48000);
        EXPECT_EQ(clip["is_loop"], clip["kind"] == "loop");
        EXPECT_EQ(clip["waveform"].size(), 48u);
    }
    EXPECT_EQ(ids.size(), json["clips"].size()) << "identifiers are unique";
    for (const auto& bank : json["banks"])
    {
        ASSERT_EQ(bank["pads"].size(), 64u);
        for (const auto& pad : bank["pads"])
        {
            // An empty pad has a null clip_id, which can't be read as a string, so the lookup is
            // limited to filled pads. Each of those must point to a clip listed in the same
            // manifest.
            if (!pad["empty"].get<bool>())
            {
                EXPECT_TRUE(ids.contains(pad["clip_id"].get<std::string>()));
            }
        }
    }
}

TEST_F(SamplerExport, DryRunWritesNothingButNamesTheManifest)
{
    // Detection still runs, which is why the clip count stays above zero, and the manifest path is
    // reported as if it had been written. The stems were put in place by the fixture, so the
    // checks look at the package and reports folders, not at the whole output folder.
    config_.dry_run = true;

    const auto [result, invocation] = run_export_sampler(manifest_, config_);

    EXPECT_EQ(result.manifest_path, package() / "tavrin_sampler_manifest.json");
    EXPECT_GT(result.clips_created, 0);
    EXPECT_FALSE(fs::exists(package()));
    EXPECT_FALSE(fs::exists(config_.reports_dir()));
}

TEST_F(SamplerExport, ReplacesTheWholePackageSoNoEarlierClipStays)
{
    fs::create_directories(package() / "clips");
    std::ofstream(package() / "clips" / "99_old_export.wav") << "a clip of an earlier export";
    std::ofstream(package() / "notes.txt") << "left in the package folder";

    const auto [result, invocation] = run_export_sampler(manifest_, config_);

    ASSERT_TRUE(result.manifest_path) << testing::PrintToString(invocation.warnings);
    const models::Json json = read_json(*result.manifest_path);
    std::set<std::string> listed;
    for (const auto& clip : json["clips"])
        listed.insert(clip["clip_path"].get<std::string>());
    std::set<std::string> on_disk;
    for (const auto& entry : fs::directory_iterator(package() / "clips"))
        on_disk.insert("clips/" + entry.path().filename().string());
    EXPECT_EQ(on_disk, listed);
    EXPECT_FALSE(fs::exists(package() / "notes.txt"));
    Strings beside;
    for (const auto& entry : fs::directory_iterator(config_.resolved_output_dir()))
        beside.push_back(entry.path().filename().string());
    EXPECT_THAT(beside, testing::UnorderedElementsAre("reports", "sampler", "stems"))
        << "no staging folder is left beside the package";
}

TEST_F(SamplerExport, WithoutAnyClipNoPackageIsWrittenAndTheEarlierOneStays)
{
    const auto [first, first_invocation] = run_export_sampler(manifest_, config_);
    ASSERT_TRUE(first.manifest_path);
    const std::string earlier = test::read_text(*first.manifest_path);
    manifest_.stems.clear();

    const auto [result, invocation] = run_export_sampler(manifest_, config_);

    EXPECT_FALSE(result.manifest_path);
    EXPECT_EQ(result.clips_created, 0);
    EXPECT_THAT(invocation.warnings,
                ElementsAre("sampler export failed: no clip found in the processed stems: No processed stems "
                            "available for sampler export"));
    EXPECT_EQ(test::read_text(*first.manifest_path), earlier);
}

TEST_F(SamplerExport, WithoutAnyClipInAFreshSongNothingIsWritten)
{
    manifest_.stems.clear();

    const auto [result, invocation] = run_export_sampler(manifest_, config_);

    EXPECT_FALSE(result.manifest_path);
    EXPECT_FALSE(fs::exists(package()));
    EXPECT_FALSE(fs::exists(config_.reports_dir() / "tavrin_sampler_manifest.json"));
    EXPECT_FALSE(fs::exists(config_.resolved_output_dir() / ".sampler.partial"));
}

// Unlike its other failures, which become its warning, a fault of the output location stops the
// whole run, so the export lets it through.
TEST_F(SamplerExport, AFileInThePackageFolderPlaceStopsTheRunAndStaysAsItWas)
{
    fs::create_directories(config_.resolved_output_dir());
    // The temporary stream closes at the end of the statement, so a regular file named like the
    // package folder is in place before the export starts.
    std::ofstream(package()) << "a file where the package folder belongs";

    EXPECT_THROW(run_export_sampler(manifest_, config_), files::OutputLocationError);

    EXPECT_TRUE(fs::is_regular_file(package()));
    // The copy for the reports folder must not appear either, or a failed export would leave a
    // manifest for a package that doesn't exist.
    EXPECT_FALSE(fs::exists(config_.reports_dir() / "tavrin_sampler_manifest.json"));
}

// GoogleTest does not allow TEST and TEST_F in one suite, so this test without a fixture has a
// suite name of its own.
TEST(ClipsWithSound, CandidatesStartingAtOrAfterTheStemEndAreLeftOut)
{
    std::vector<DetectedClip> candidates(3);
    for (std::size_t i = 0; i < candidates.size(); ++i)
    {
        candidates[i].source_path = "/stems/01_drums.wav";
        candidates[i].role = fmt::format("Clip {}", i);
    }
    // With 48000 frames at 48000 per second the valid frames are 0 to 47999. A start of 1.0 s
    // falls on frame 48000, one past the end, while 0.9999 s gives 47995.2 and still has a few
    // frames to play.
    candidates[0].start_time = 0.5;
    candidates[1].start_time = 1.0;    // frame 48000 of a 48000-frame stem
    candidates[2].start_time = 0.9999; // frame 47995
    int lookups = 0;
    std::vector<std::string> warnings;

    const auto kept = clips_with_sound(
        candidates,
        [&](const fs::path&)
        {
            ++lookups;
            return StemLength{48000, 48000};
        },
        warnings);

    ASSERT_EQ(kept.size(), 2u);
    // Clip 2 moves up to index 1, so the survivors keep their relative order.
    EXPECT_EQ(kept[1].role, "Clip 2");
    // All three candidates name the same stem, so its length is asked for once and reused.
    EXPECT_EQ(lookups, 1);
    EXPECT_THAT(warnings,
                ElementsAre("Left out the clip Clip 1 of 01_drums.wav: it starts at or after the end of "
                            "the stem"));
}

} // namespace
} // namespace ferrow::sampler
