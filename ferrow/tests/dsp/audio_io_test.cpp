#include "dsp/audio_io.hpp"
#include "dsp/audio_stream.hpp"
#include "dsp/block_read_ahead.hpp"
#include "support/wav_header.hpp"
#include "test_signals.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <span>

namespace ferrow::dsp
{
namespace
{
namespace fs = std::filesystem;

class AudioIo : public testing::Test
{
protected:
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("ferrow_dsp_audio_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, const std::vector<float>& interleaved, int channels, int rate,
                   int format)
    {
        const auto path = dir_ / name;
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
        // libsndfile counts frames here, not samples: 6 interleaved values in 2 channels are 3
        // frames.
        sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(interleaved.size()) / channels);
        // Closing completes the file, so it has to happen before the path is handed to a decoder.
        sf_close(file);
        return path;
    }

    fs::path dir_;
};

TEST_F(AudioIo, AveragesChannelsAtTheNativeRate)
{
    const std::vector<float> stereo{0.5f, -0.5f, 1.0f, 0.0f, 0.25f, 0.25f};
    const auto audio = decode_mono(write("stereo.wav", stereo, 2, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    EXPECT_EQ(audio.sample_rate, 44100);
    // The averages, such as (0.5 - 0.5) / 2 = 0, are exact in binary, so equality is fine.
    EXPECT_EQ(audio.samples, (std::vector<float>{0.0f, 0.5f, 0.25f}));

    const std::vector<float> quad{0.1f, 0.2f, 0.3f, 0.4f};
    const auto flac = decode_mono(write("quad.flac", quad, 4, 8000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    ASSERT_EQ(flac.samples.size(), 1u);
    // 16-bit storage rounds each sample by up to about 1/32768, or 0.00003, which the tolerance
    // covers.
    EXPECT_NEAR(flac.samples[0], 0.25f, 1e-4f);
}

TEST_F(AudioIo, DamagedFloatSamplesBecomeSilence)
{
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> samples{0.5f, std::nanf(""), inf, -inf, 0.25f};
    const auto audio = decode_mono(write("damaged.wav", samples, 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    // Only the NaN and infinite samples become zero; their neighbours and the length stay as they
    // were.
    EXPECT_EQ(audio.samples, (std::vector<float>{0.5f, 0.0f, 0.0f, 0.0f, 0.25f}));
}

TEST_F(AudioIo, UnreadableFilesNameThemselves)
{
    const auto missing = dir_ / "missing.wav";
    // The inner try looks at the message and then rethrows, so that the outer macro still sees the
    // exception and checks its type.
    EXPECT_THROW(
        {
            try
            {
                decode_mono(missing);
            }
            catch (const std::runtime_error& error)
            {
                EXPECT_NE(std::string(error.what()).find("missing.wav"), std::string::npos);
                throw;
            }
        },
        std::runtime_error);
    // Unlike the missing file, this one exists but has no audio header.
    std::ofstream(dir_ / "text.wav") << "not audio";
    EXPECT_THROW(decode_mono(dir_ / "text.wav"), std::runtime_error);
}

// Reading a file in blocks or at chosen places must give exactly the samples of the whole decode,
// across block boundaries and at the file's end, for integer and float files.
TEST_F(AudioIo, BlocksAndPlacesReadTheSamplesOfTheWholeDecode)
{
    constexpr std::size_t frames = 40000; // more than two blocks
    std::vector<float> stereo(2 * frames);
    for (std::size_t i = 0; i < stereo.size(); ++i)
    {
        stereo[i] = 0.8f * static_cast<float>(std::sin(0.001 * static_cast<double>(i * i % 100003)));
    }
    for (const int format : {SF_FORMAT_WAV | SF_FORMAT_PCM_24, SF_FORMAT_WAV | SF_FORMAT_FLOAT})
    {
        const auto path = write("blocks.wav", stereo, 2, 44100, format);
        const MonoAudio whole = decode_mono(path);

        MonoBlocks blocks(path);
        EXPECT_EQ(blocks.sample_rate(), 44100);
        EXPECT_EQ(blocks.expected_frames(), frames);
        std::vector<float> joined;
        std::size_t count = 0;
        for (auto block = blocks.next(); !block.empty(); block = blocks.next(), ++count)
        {
            joined.insert(joined.end(), block.begin(), block.end());
        }
        EXPECT_GT(count, 2u);
        EXPECT_EQ(joined, whole.samples);

        MonoFile file(path);
        EXPECT_EQ(file.frames(), frames);
        const auto slice = [&](std::size_t first, std::size_t end)
        {
            const std::span<const float> all(whole.samples);
            const auto part = all.subspan(first, end - first);
            return std::vector<float>(part.begin(), part.end());
        };
        EXPECT_EQ(file.read(16380, 16400), slice(16380, 16400));
        EXPECT_EQ(file.read(0, 3), slice(0, 3));
        EXPECT_EQ(file.read(frames - 5, frames + 100), slice(frames - 5, frames)); // clamped to the end
        EXPECT_TRUE(file.read(frames + 1, frames + 9).empty());
        for (const auto& [first, length] :
             {std::pair<std::size_t, std::size_t>{16380, 20}, {0, 3}, {17, 30000}})
        {
            std::vector<float> into(length);
            EXPECT_EQ(file.read_into(first, into), length);
            EXPECT_EQ(into, slice(first, first + length)) << first;
        }
        std::vector<float> past_the_end(100, -1.0f);
        EXPECT_EQ(file.read_into(frames - 5, past_the_end), 5u);
        EXPECT_EQ(std::vector<float>(past_the_end.begin(), past_the_end.begin() + 5),
                  slice(frames - 5, frames));
        EXPECT_EQ(past_the_end[5], -1.0f);
    }
    EXPECT_THROW(MonoBlocks(dir_ / "missing.wav"), std::runtime_error);
    EXPECT_THROW(MonoFile(dir_ / "missing.wav"), std::runtime_error);
}

// Blocks read ahead on a second thread reach the caller in order, whole, at any depth; what the caller
// throws stops the reading and reaches the caller.
TEST_F(AudioIo, BlocksReadAheadJoinToTheWholeDecode)
{
    constexpr std::size_t frames = 300000; // several blocks
    std::vector<float> stereo(2 * frames);
    for (std::size_t i = 0; i < stereo.size(); ++i)
    {
        stereo[i] = 0.5f * static_cast<float>(std::sin(0.003 * static_cast<double>(i % 7919)));
    }
    const auto path = write("ahead.wav", stereo, 2, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const MonoAudio whole = decode_mono(path);
    for (const std::size_t depth : {0u, 1u, 3u})
    {
        MonoBlocks blocks(path);
        std::vector<float> joined;
        for_each_block_read_ahead(blocks, depth,
                                  [&](std::span<const float> block)
                                  { joined.insert(joined.end(), block.begin(), block.end()); });
        EXPECT_EQ(joined, whole.samples) << "depth " << depth;
    }
    MonoBlocks blocks(path);
    std::size_t taken = 0;
    EXPECT_THROW(for_each_block_read_ahead(blocks, 2,
                                           [&](std::span<const float>)
                                           {
                                               if (++taken == 2)
                                               {
                                                   throw std::runtime_error("enough");
                                               }
                                           }),
                 std::runtime_error);
    EXPECT_EQ(taken, 2u);
}

TEST_F(AudioIo, RefusesRatesNoRecordingHas)
{
    const std::vector<float> samples(64, 0.5f);
    for (const int rate : {8000, 768000})
        EXPECT_EQ(
            decode_mono(write("fine.wav", samples, 1, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT)).sample_rate,
            rate);
    for (const std::uint32_t rate : {1U, 7999U, 768001U, 100000000U})
    {
        const auto path = write("claims.wav", samples, 1, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        ferrow::test::set_wav_sample_rate(path, rate, 4);
        try
        {
            decode_mono(path);
            ADD_FAILURE() << rate << " Hz was read";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_EQ(std::string(error.what()), "Cannot read audio file " + path.string() +
                                                     ": sample rate " + std::to_string(rate) +
                                                     " Hz is outside 8000–768000 Hz");
        }
    }
}

TEST_F(AudioIo, ResamplesToTheAnalysisRate)
{
    const auto tone = test::sine(1000.0, 44100.0, 44100);
    const auto down = resample(tone, 44100.0, 22050.0);
    ASSERT_EQ(down.size(), 22050u);
    // The resampled tone still crosses zero 2000 times a second.
    int crossings = 0;
    // Leaves out about 1000 samples at either end, where a resampling filter lacks neighbours and
    // may distort the tone.
    for (std::size_t n = 1000; n < 21000; ++n)
    {
        crossings += (down[n - 1] < 0.0f) != (down[n] < 0.0f) ? 1 : 0;
    }
    // 20000 samples at 22050 Hz should hold 1814 crossings; the margin of 2 allows for where the
    // window cuts the wave.
    EXPECT_NEAR(crossings, 2000 * 20000 / 22050, 2);
    // 10 × 22050 / 48000 is about 4.6, which must give 5 samples and not be cut down to 4.
    EXPECT_EQ(resample(std::vector<float>(10, 0.0f), 48000.0, 22050.0).size(), 5u);
    EXPECT_THROW(resample(tone, 0.0, 22050.0), std::invalid_argument);

    const auto path = write("tone.wav", tone, 1, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    // Decodes and resamples in one call: one second at 44100 Hz becomes 22050 samples.
    const auto analysed = decode_mono_at(path, 22050);
    EXPECT_EQ(analysed.sample_rate, 22050);
    EXPECT_EQ(analysed.samples.size(), 22050u);
}

// Streamed blocks must join to the whole resampled decode, with the end trimmed or padded to
// ceil(N × to / from) just as it is, even for files shorter than the resampler's delay; and no block
// may hold more than a bounded share of the signal.
TEST_F(AudioIo, StreamedBlocksJoinToTheWholeResampledDecode)
{
    struct Case
    {
        int file_rate;
        int rate;
        std::size_t frames;
    };
    for (const Case c : {Case{44100, 22050, 300000}, Case{48000, 22050, 70001}, Case{44100, 22050, 10},
                         Case{22050, 22050, 50000}, Case{8000, 22050, 7}})
    {
        SCOPED_TRACE(testing::Message() << c.file_rate << " Hz to " << c.rate << " Hz, " << c.frames);
        const auto path = write("stream.wav", test::sine(440.0, c.file_rate, c.frames), 1, c.file_rate,
                                SF_FORMAT_WAV | SF_FORMAT_FLOAT);
        std::vector<float> joined;
        std::size_t largest = 0;
        stream_mono(path, c.rate,
                    [&](std::span<const float> block)
                    {
                        largest = std::max(largest, block.size());
                        joined.insert(joined.end(), block.begin(), block.end());
                    });
        const auto expected_length = static_cast<std::size_t>(
            std::ceil(static_cast<double>(c.frames) * c.rate / static_cast<double>(c.file_rate)));
        ASSERT_EQ(joined.size(), expected_length);
        EXPECT_LE(largest, std::size_t{40000}); // a long file's output is 150000 samples
        EXPECT_EQ(joined, decode_mono_streaming(path, c.rate).samples);
        const auto whole = decode_mono_at(path, c.rate).samples;
        ASSERT_EQ(whole.size(), joined.size());
        for (std::size_t i = 0; i < whole.size(); ++i)
        {
            ASSERT_NEAR(joined[i], whole[i], 1e-5f) << "at " << i;
        }
    }
    EXPECT_THROW(stream_mono(dir_ / "missing.wav", 22050, [](std::span<const float>) {}), std::runtime_error);
}

} // namespace
} // namespace ferrow::dsp
