#include "export/sampler/stem_features.hpp"

#include "dsp/audio_io.hpp"
#include "export/sampler/clip_detection.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"
#include "test_signals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

namespace ferrow::sampler
{
namespace
{

constexpr int rate = 22050;
constexpr double seconds = 31.0; // past the stretch one read brings in, so reading again is exercised

// A stereo stem whose channels differ (clicks on the left, a hum on the right), so that averaging
// them is part of what the file must give back.
struct StemFile
{
    StemFile()
    {
        const std::vector<float> left = test_signals::clicks(seconds, rate, 120.0);
        const std::vector<float> right = test_signals::sine(seconds, rate, 110.0, 0.05f);
        fixtures::AudioData audio{{}, 2, rate};
        for (std::size_t i = 0; i < left.size(); ++i)
        {
            audio.samples.insert(audio.samples.end(), {left[i], right[i]});
        }
        fixtures::write_wav(path, audio, fixtures::SampleFormat::FLOAT);
    }

    fixtures::TempDir folder;
    std::filesystem::path path = folder.path() / "drums.wav";
};

// Read from its file, a stem is measured exactly as when it is held whole, whatever order the
// stretches are asked for in (forwards, back again, across what one read brings in, at the end) and
// however many threads transform it.
TEST(StemFeatures, ReadFromItsFileMeasuresAsHeldWhole)
{
    const StemFile stem;
    const dsp::MonoAudio whole = dsp::decode_mono(stem.path);
    const StemFeatures held(whole.samples, whole.sample_rate);
    for (const std::size_t workers : {1u, 2u, 5u})
    {
        const StemFeatures read(stem.path, workers);
        ASSERT_EQ(read.sample_count(), held.sample_count());
        EXPECT_EQ(read.sample_rate(), rate);
        EXPECT_EQ(read.level(), rms(whole.samples));
        EXPECT_EQ(read.backtracked_onsets(3), held.backtracked_onsets(3)) << workers << " threads";
        const std::vector<std::pair<double, double>> stretches = {
            {0.0, 0.01},  {1.0, 9.0},    {0.5, 0.7},   {19.9, 20.3}, {2.0, 29.0}, {25.0, 31.0},
            {3.0, 3.001}, {30.99, 31.0}, {12.3, 16.7}, {0.0, 31.0},  {30.0, 40.0}};
        for (const auto& [start, end] : stretches)
        {
            const SampleRange range = held.slice(start, end);
            EXPECT_EQ(read.rms(range), held.rms(range)) << start << " to " << end;
            EXPECT_EQ(read.fingerprint(range), held.fingerprint(range))
                << start << ", " << workers << " threads";
            EXPECT_EQ(read.onset_count(range), held.onset_count(range)) << start;
            const auto from_file = read.samples(range);
            const auto in_memory = held.samples(range);
            EXPECT_TRUE(std::equal(from_file.begin(), from_file.end(), in_memory.begin(), in_memory.end()))
                << start;
        }
        const std::vector<StemFeatures::AttackQuery> places = {{0.5, 0.01},   {29.5, 0.01},  {4.0, 0.01},
                                                               {30.99, 0.01}, {17.25, 0.01}, {2.0, 0.5}};
        const auto searched_together = read.attacks(places);
        for (std::size_t i = 0; i < places.size(); ++i)
        {
            const auto [time, reach] = places[i];
            const auto in_memory = dsp::attack_start(whole.samples, rate, time, reach);
            for (const auto& from_file : {read.attack(time, reach), searched_together[i]})
            {
                ASSERT_EQ(from_file.has_value(), in_memory.has_value()) << time;
                if (in_memory)
                {
                    EXPECT_EQ(from_file->start, in_memory->start) << time;
                    EXPECT_EQ(from_file->rise, in_memory->rise) << time;
                }
            }
        }
    }
}

// The whole detection on the file gives the candidates of the stem decoded whole: loops of every
// length in their order, fills and one-shots, with their previews.
TEST(StemFeatures, DetectionOnTheFileFindsTheClipsOfTheStemHeldWhole)
{
    const StemFile stem;
    const dsp::MonoAudio whole = dsp::decode_mono(stem.path);
    const std::vector<models::Section> sections = {{"intro", 0.0, 8.0, 1, 4, 0.8},
                                                   {"verse", 8.0, 31.0, 5, 16, 0.8}};
    const auto expected =
        detect_clips(whole.samples, whole.sample_rate, stem.path, models::StemType::DRUMS, sections, 120.0);
    const auto found = detect_stem_clips(stem.path, models::StemType::DRUMS, sections, 120.0, {}, 3);

    ASSERT_EQ(found.size(), expected.size());
    ASSERT_GE(found.size(), 5u);
    for (std::size_t i = 0; i < found.size(); ++i)
    {
        EXPECT_EQ(found[i].role, expected[i].role) << i;
        EXPECT_EQ(found[i].start_time, expected[i].start_time) << i;
        EXPECT_EQ(found[i].end_time, expected[i].end_time) << i;
        EXPECT_EQ(found[i].confidence, expected[i].confidence) << i;
        EXPECT_EQ(found[i].signature, expected[i].signature) << i;
        EXPECT_EQ(found[i].waveform, expected[i].waveform) << i;
    }
}

} // namespace
} // namespace ferrow::sampler
