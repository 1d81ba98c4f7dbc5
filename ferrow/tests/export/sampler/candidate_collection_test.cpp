#include "export/sampler/candidate_collection.hpp"
#include "export/sampler/clip_detection.hpp"
#include "export/sampler/clip_selection.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"
#include "models/model_json.hpp"
#include "test_signals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace ferrow::sampler
{
namespace
{

using models::Section;
using models::StemType;
namespace fs = std::filesystem;

constexpr int rate = 22050;

// A song folder with its processed output inside, as the export sees it.
struct Song
{
    Song()
    {
        // The source folder has to be set before stems_dir() is asked for, so that the stems land
        // inside the temporary folder.
        config.source_dir = folder.path();
        fs::create_directories(config.stems_dir());
    }

    // Writes `seconds` of stereo clicks and returns the path relative to the song folder.
    fs::path write_stem(const std::string& name, double seconds)
    {
        const auto mono = test_signals::clicks(seconds, rate, 120.0);
        fixtures::AudioData audio{{}, 2, rate};
        // Samples are interleaved, so each mono sample goes in twice: once for the left channel
        // and once for the right.
        for (const float sample : mono)
            audio.samples.insert(audio.samples.end(), {sample, sample});
        fixtures::write_wav(config.stems_dir() / name, audio, fixtures::SampleFormat::FLOAT);
        return fs::path("processed") / "stems" / name;
    }

    // Replaces any earlier report, because opening the stream truncates the file. The stream is a
    // temporary that closes at the end of the statement, so the text is on disk when this returns.
    void write_report(const std::string& text)
    {
        fs::create_directories(config.reports_dir());
        std::ofstream(config.reports_dir() / "sections.json") << text;
    }

    fixtures::TempDir folder;
    config::TavrinPrepConfig config;
    models::ProcessingManifest manifest;
};

std::size_t count_of(const CandidateCollection& collection, StemType stem_type)
{
    return static_cast<std::size_t>(std::count_if(collection.clips.begin(), collection.clips.end(),
                                                  [&](const DetectedClip& c)
                                                  { return c.stem_type == stem_type; }));
}

TEST(LoadSections, FromTheReportOrOneWholeSongSection)
{
    Song song;
    // The first stem listed has no file, so the 10 s must come from the generated stem behind it.
    song.manifest.stems = {{"processed/stems/missing.wav", StemType::DRUMS, false, {}}};
    song.manifest.generated_stems = {{song.write_stem("drums.wav", 10.0), StemType::DRUMS, false, {}}};
    // At 120 BPM a bar of four beats lasts 2 s, so 10 s make bars 1 to 5.
    const Section whole_song{"full_song", 0.0, 10.0, 1, 5, 0.2};
    EXPECT_EQ(load_sections(song.config, song.manifest, 120.0), std::vector<Section>{whole_song})
        << "no report: the first stem that exists gives the duration";

    const Section slower{"full_song", 0.0, 10.0, 1, 4, 0.2}; // a bar lasts 2.5 s at 96 BPM
    EXPECT_EQ(load_sections(song.config, song.manifest, 96.0), std::vector<Section>{slower});

    const models::ProcessingManifest no_stems;
    // With no stem to measure, the song counts as 180 s long, which is 90 bars of 2 s.
    const Section default_song{"full_song", 0.0, 180.0, 1, 90, 0.2};
    EXPECT_EQ(load_sections(song.config, no_stems, 120.0), std::vector<Section>{default_song});

    // An empty list, a label of the wrong type and text that is not JSON all fall back to the
    // whole-song section instead of throwing.
    for (const char* unusable : {"{\"sections\": []}", "{\"sections\": [{\"label\": 3}]}", "not json"})
    {
        song.write_report(unusable);
        EXPECT_EQ(load_sections(song.config, song.manifest, 120.0), std::vector<Section>{whole_song})
            << unusable;
    }

    // This report overwrites the last unusable one. It is written through to_json, so the
    // comparison covers the round trip of every section field that takes part in equality.
    models::SectionDetectionResult report;
    report.sections = {{"intro", 0.0, 8.0, 1, 4, 0.7}, {"chorus", 8.0, 10.0, 5, 5, 0.6}};
    song.write_report(models::to_json(report).dump(2));
    EXPECT_EQ(load_sections(song.config, song.manifest, 120.0), report.sections);
}

TEST(CollectCandidates, WarningsForMissingAndUnreadableStems)
{
    Song song;
    {
        // An empty manifest gives one warning and no clips, not an exception.
        const CandidateCollection none = collect_candidates(song.manifest, song.config, {}, 120.0);
        EXPECT_TRUE(none.clips.empty());
        EXPECT_EQ(none.warnings, std::vector<std::string>{"No processed stems available for sampler export"});
    }

    // The file exists but holds plain text, so it passes the check for missing stems and fails
    // only when it is read.
    std::ofstream(song.config.stems_dir() / "broken.wav") << "not audio";
    // The broken stem is listed by its full path and the others relative to the song folder; both
    // forms have to be resolved.
    song.manifest.stems = {
        {"processed/stems/full_mix.wav",
         StemType::FULL_MIX,
         false,
         {}}, // skipped, so its absence is no warning
        {song.write_stem("drums.wav", 6.0), StemType::DRUMS, false, {}},
        {"processed/stems/bass.wav", StemType::BASS, false, {}},
        {song.config.stems_dir() / "broken.wav", StemType::SYNTH, false, {}},
    };
    const std::vector<Section> sections = {{"verse", 0.0, 6.0, 1, 3, 0.8}};
    const CandidateCollection collection = collect_candidates(song.manifest, song.config, sections, 120.0);

    // Must be an ASSERT, since the lines below index both warnings. They come in manifest order:
    // bass first, then the broken file.
    ASSERT_EQ(collection.warnings.size(), 2u);
    EXPECT_EQ(collection.warnings[0],
              "Missing processed stem: " + (song.folder.path() / "processed/stems/bass.wav").string());
    // Only the start of the message is compared, which leaves the rest of the reader's error text
    // free to change.
    EXPECT_TRUE(
        collection.warnings[1].starts_with("Clip detection failed for broken.wav: Cannot read audio file"))
        << collection.warnings[1];
    ASSERT_FALSE(collection.clips.empty());
    // One failing stem does not stop the others: the drums still give clips, with their relative
    // path resolved against the song folder.
    for (const auto& clip : collection.clips)
    {
        EXPECT_EQ(clip.stem_type, StemType::DRUMS);
        EXPECT_EQ(clip.source_path, song.folder.path() / "processed/stems/drums.wav");
    }
}

TEST(CollectCandidates, FullMixOnlyWhenAloneAndSameAudioKeptPerStem)
{
    Song song;
    const fs::path mix = song.write_stem("mix.wav", 6.0);
    const std::vector<Section> sections = {{"full_song", 0.0, 6.0, 1, 3, 0.2}};

    // As the only stem, the full mix is used. Once drums join it below, it gives no clips at all.
    song.manifest.stems = {{mix, StemType::FULL_MIX, false, {}}};
    EXPECT_GT(count_of(collect_candidates(song.manifest, song.config, sections, 120.0), StemType::FULL_MIX),
              0u);

    // The same audio as drums and as a generated percussion stem: duplicates only within one stem type.
    song.manifest.stems.push_back({mix, StemType::DRUMS, false, {}});
    // Written with the same length and tempo as the mix, so its audio is identical to what the
    // drums entry points at.
    song.manifest.generated_stems = {
        {song.write_stem("percussion.wav", 6.0), StemType::PERCUSSION, true, {}}};
    const CandidateCollection collection = collect_candidates(song.manifest, song.config, sections, 120.0);
    EXPECT_TRUE(collection.warnings.empty());
    EXPECT_EQ(count_of(collection, StemType::FULL_MIX), 0u);
    EXPECT_GT(count_of(collection, StemType::DRUMS), 0u);
    // Equal counts show that identical audio is not dropped across stem types.
    EXPECT_EQ(count_of(collection, StemType::PERCUSSION), count_of(collection, StemType::DRUMS));
    // The order holds over the clips of both stems together, not just within each stem.
    EXPECT_TRUE(std::is_sorted(collection.clips.begin(), collection.clips.end(), clip_sort_less));
}

// Stems are detected side by side; what they yield must still come in the manifest's stem order.
TEST(CollectCandidates, StemsDetectedAtOnceKeepTheManifestOrder)
{
    Song song;
    std::ofstream(song.config.stems_dir() / "broken.wav") << "not audio";
    song.manifest.stems = {
        {song.write_stem("drums.wav", 6.0), StemType::DRUMS, false, {}},
        {"processed/stems/gone.wav", StemType::BASS, false, {}},
        {song.write_stem("synth.wav", 5.0), StemType::SYNTH, false, {}},
        {"processed/stems/broken.wav", StemType::FX, false, {}},
        {song.write_stem("keys.wav", 4.0), StemType::KEYBOARD, false, {}},
    };
    song.manifest.generated_stems = {{song.write_stem("perc.wav", 3.0), StemType::PERCUSSION, true, {}}};
    const std::vector<Section> sections = {{"verse", 0.0, 6.0, 1, 3, 0.8}};
    const CandidateCollection collection = collect_candidates(song.manifest, song.config, sections, 120.0);

    ASSERT_EQ(collection.warnings.size(), 2u);
    EXPECT_TRUE(collection.warnings[0].starts_with("Missing processed stem: ")) << collection.warnings[0];
    EXPECT_TRUE(collection.warnings[1].starts_with("Clip detection failed for broken.wav"))
        << collection.warnings[1];
    // Stem by stem, in the manifest's order, the candidates are the same ones in the same order.
    std::vector<DetectedClip> one_by_one;
    for (const std::string name : {"drums.wav", "synth.wav", "keys.wav", "perc.wav"})
    {
        const auto stem = std::find_if(song.manifest.stems.begin(), song.manifest.stems.end(),
                                       [&](const models::ProcessedFile& file)
                                       { return file.output_path.filename() == name; });
        const models::ProcessedFile& file =
            stem != song.manifest.stems.end() ? *stem : song.manifest.generated_stems[0];
        auto clips =
            detect_stem_clips(song.folder.path() / file.output_path, file.stem_type, sections, 120.0);
        one_by_one.insert(one_by_one.end(), clips.begin(), clips.end());
    }
    one_by_one = limit_clip_set(dedupe_clips(std::move(one_by_one)), max_song_candidates);
    ASSERT_EQ(collection.clips.size(), one_by_one.size());
    for (std::size_t i = 0; i < one_by_one.size(); ++i)
    {
        EXPECT_EQ(collection.clips[i].source_path, one_by_one[i].source_path) << i;
        EXPECT_EQ(collection.clips[i].start_time, one_by_one[i].start_time) << i;
        EXPECT_EQ(collection.clips[i].end_time, one_by_one[i].end_time) << i;
        EXPECT_EQ(collection.clips[i].role, one_by_one[i].role) << i;
    }
}

} // namespace
} // namespace ferrow::sampler
