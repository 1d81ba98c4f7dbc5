#include "export/sampler/stem_rereads.hpp"

#include "dsp/audio_io.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <span>
#include <vector>

namespace ferrow::sampler
{
namespace
{

constexpr std::size_t chunk = StemRereads::chunk_samples;

// Stretches asked for in an order that keeps some chunks and gives up others, against the samples of
// the whole decode: inside one chunk, across chunk edges, at the stem's end, longer than what is kept,
// back to a chunk given up, brought in ahead.
TEST(StemRereads, GiveTheSamplesOfTheWholeDecodeInAnyOrder)
{
    const fixtures::TempDir folder;
    const std::filesystem::path path = folder.path() / "stem.wav";
    const std::size_t frames = 9 * chunk + 123; // a short last chunk
    fixtures::AudioData audio{{}, 2, 48000};
    for (std::size_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double>(i);
        audio.samples.push_back(static_cast<float>(0.5 * std::sin(0.01 * t)));
        audio.samples.push_back(static_cast<float>(0.25 * std::cos(0.0007 * t * std::sqrt(t))));
    }
    fixtures::write_wav(path, audio, fixtures::SampleFormat::FLOAT);
    const std::vector<float> whole = dsp::decode_mono(path).samples;
    ASSERT_EQ(whole.size(), frames);

    StemRereads rereads(path, frames, 3 * chunk); // three chunks kept
    const std::vector<SampleRange> ranges = {
        {10, 20},
        {chunk - 5, chunk + 5},
        {0, 3 * chunk},
        {8 * chunk, frames},
        {frames - 1, frames},
        {chunk, 5 * chunk + 7}, // more than is kept: read whole
        {2 * chunk + 1, 2 * chunk + 2},
        {5, 6},
        {4 * chunk - 1, 6 * chunk + 1},
        {0, frames},
        {7 * chunk, 7 * chunk},
    };
    for (const SampleRange& range : ranges)
    {
        const auto expected = std::span<const float>(whole).subspan(range.first, range.size());
        const auto found = rereads.samples(range);
        EXPECT_TRUE(std::equal(found.begin(), found.end(), expected.begin(), expected.end()))
            << range.first << " to " << range.last;
    }
    // Kept now: the chunk of {5, 6}, the one of {2 × chunk + 1, ...} used before it, and the last one
    // of the stem. Bringing in two more gives up the two used longest ago.
    rereads.bring_in({6 * chunk, 8 * chunk});
    EXPECT_TRUE(rereads.holds({6 * chunk + 3, 8 * chunk}));
    EXPECT_TRUE(rereads.holds({0, 1}));
    EXPECT_FALSE(rereads.holds({2 * chunk, 2 * chunk + 1}));
    EXPECT_FALSE(rereads.holds({9 * chunk, 9 * chunk + 1}));
}

TEST(StemRereads, AStemShorterThanItsHeaderSaysFailsOnItsRead)
{
    const fixtures::TempDir folder;
    const std::filesystem::path path = folder.path() / "short.wav";
    fixtures::write_wav(path, {std::vector<float>(1000, 0.1f), 1, 48000}, fixtures::SampleFormat::FLOAT);
    StemRereads rereads(path, 2000, 4 * chunk);
    EXPECT_THROW(rereads.samples({500, 1500}), std::runtime_error);
    EXPECT_THROW(StemRereads(folder.path() / "missing.wav", 10, chunk), std::runtime_error);
}

} // namespace
} // namespace ferrow::sampler
