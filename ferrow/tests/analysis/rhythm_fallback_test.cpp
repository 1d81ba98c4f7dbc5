#include "analysis/alignment.hpp"
#include "analysis/rhythm_fallback.hpp"
#include "analysis/song_pass.hpp"
#include "discovery/discovery.hpp"
#include "fixtures/song_writer.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

namespace ferrow::bpm_detection
{
namespace
{

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// A song at 96 BPM, far from the 120 BPM a run falls back to without a tempo.
class RhythmFallback : public testing::Test
{
protected:
    RhythmFallback()
    {
        spec_.bpm = 96.0;
        spec_.bars = 6;
        song_ = fixtures::write_song(temp_.path() / "Demo Song", spec_);
    }

    // The file rewritten with `value` in every sample (its length and format kept).
    void fill(const fs::path& path, float value) const
    {
        fixtures::AudioData audio =
            fixtures::silence(2, spec_.sample_rate, static_cast<std::size_t>(song_.truth.frames));
        std::fill(audio.samples.begin(), audio.samples.end(), value);
        fixtures::write_wav(path, audio, fixtures::SampleFormat::FLOAT);
    }

    fixtures::TempDir temp_;
    fixtures::SongSpec spec_;
    fixtures::SongFiles song_;
};

TEST_F(RhythmFallback, TriesTheRhythmSourceThenTheMixThenTheOtherStems)
{
    const auto inventory = discovery::discover_project(song_.folder);
    std::vector<std::string> names;
    for (const auto& source : rhythm_sources(inventory))
        names.push_back(source.path.filename().string());
    EXPECT_EQ(names,
              (std::vector<std::string>{"1 Drums.wav", "0 Demo Song.wav", "2 Bass.wav", "3 Keys.wav"}));
}

TEST_F(RhythmFallback, ADamagedDrumsStemLeavesTheTempoToTheMixAndIsNamed)
{
    const fs::path drums = song_.stems[0];
    struct Damage
    {
        const char* name;
        std::function<void()> apply;
        const char* reason;
    };
    const std::vector<Damage> damages = {
        {"cut to 30 bytes", [&] { fs::resize_file(drums, 30); }, "Cannot read audio file "},
        {"silent", [&] { fill(drums, 0.0f); }, "it has no onsets"},
        {"a constant offset", [&] { fill(drums, 0.5f); }, "it has no onsets"},
        {"all NaN", [&] { fill(drums, std::numeric_limits<float>::quiet_NaN()); }, "it has no onsets"},
        {"all infinite", [&] { fill(drums, std::numeric_limits<float>::infinity()); }, "it has no onsets"},
    };
    for (const Damage& damage : damages)
    {
        damage.apply();
        const auto inventory = discovery::discover_project(song_.folder);
        // The same whether the analysis decodes the files itself or is handed the run's song pass.
        const SongPass pass = read_song(inventory, true);
        for (const SongPass* read : {static_cast<const SongPass*>(nullptr), &pass})
        {
            SCOPED_TRACE(std::string(damage.name) + (read ? ", from the song pass" : ""));
            const auto found = analyze_rhythm_from_working_source(inventory, true, read);

            ASSERT_TRUE(found.analysis.has_value());
            EXPECT_EQ(found.analysis->source, song_.full_mix);
            EXPECT_NEAR(found.analysis->result.bpm, spec_.bpm, 0.01 * spec_.bpm);
            EXPECT_THAT(found.warnings,
                        ElementsAre(StartsWith(std::string("Cannot read the tempo from 1 Drums.wav: ") +
                                               damage.reason)));
        }
    }
}

TEST_F(RhythmFallback, NoSourceWithOnsetsGivesNoTempo)
{
    fs::resize_file(song_.stems[0], 30);
    for (const fs::path& other : {song_.full_mix, song_.stems[1], song_.stems[2]})
        fill(other, 0.0f);

    const auto found = analyze_rhythm_from_working_source(discovery::discover_project(song_.folder));

    EXPECT_FALSE(found.analysis.has_value());
    EXPECT_THAT(found.warnings,
                ElementsAre(StartsWith("Cannot read the tempo from 1 Drums.wav: Cannot read audio"),
                            StartsWith("Cannot read the tempo from 0 Demo Song.wav: it has no onsets"),
                            StartsWith("Cannot read the tempo from 2 Bass.wav: it has no onsets"),
                            StartsWith("Cannot read the tempo from 3 Keys.wav: it has no onsets")));
}

TEST_F(RhythmFallback, TheSongPassGivesWhatDecodingEachFileGives)
{
    const auto inventory = discovery::discover_project(song_.folder);
    const SongPass pass = read_song(inventory, true);
    EXPECT_EQ(pass.files.size(), 4u);
    EXPECT_EQ(pass.earliest_sound_start(), alignment::shared_silence_end(inventory, std::nullopt));
    EXPECT_TRUE(pass.full_mix.has_value()) << "the full mix is read for its harmony cue";

    const auto own = analyze_rhythm_from_working_source(inventory);
    const auto handed = analyze_rhythm_from_working_source(inventory, true, &pass);
    ASSERT_TRUE(own.analysis && handed.analysis);
    EXPECT_EQ(handed.analysis->result, own.analysis->result);
    EXPECT_EQ(handed.analysis->sound_start, own.analysis->sound_start);
    EXPECT_EQ(handed.analysis->downbeat.has_value(), own.analysis->downbeat.has_value());

    // Without the trim's need for every file, only what the analysis reads is read.
    EXPECT_EQ(read_song(inventory, false).files.size(), 2u);
    const SongPass without_beat_one = read_song(inventory, false, false);
    ASSERT_EQ(without_beat_one.files.size(), 1u) << "the harmony cue is only for beat 1";
    EXPECT_EQ(without_beat_one.files[0].path, song_.stems[0]);
    EXPECT_FALSE(without_beat_one.full_mix);
    const SongPass every_file = read_song(inventory, true, false);
    EXPECT_EQ(every_file.files.size(), 4u);
    EXPECT_FALSE(every_file.full_mix) << "the full mix read for its sound start only";
}

} // namespace
} // namespace ferrow::bpm_detection
