#include "dsp/audio_stream.hpp"

#include "dsp/sound_file.hpp"

#include <soxr.h>

#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace ferrow::dsp
{
namespace
{

constexpr std::size_t block_frames = 16384;

struct SoxrDeleter
{
    void operator()(soxr* resampler) const { soxr_delete(resampler); }
};

void check(soxr_error_t error)
{
    if (error != nullptr)
    {
        throw std::runtime_error(std::string("resampling failed: ") + error);
    }
}

// Hands blocks to soxr as they come and keeps what it gives back. Without resampling (equal
// rates) the blocks are kept as they are.
class Resampler
{
public:
    // `expected` input samples, when known, size the result once instead of growing it.
    Resampler(double from_rate, double to_rate, std::size_t expected)
        : ratio_(to_rate / from_rate), out_(2 * block_frames + 64)
    {
        result_.reserve(static_cast<std::size_t>(std::ceil(static_cast<double>(expected) * ratio_)));
        if (from_rate != to_rate)
        {
            const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
            const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
            soxr_error_t error = nullptr;
            resampler_.reset(soxr_create(from_rate, to_rate, 1, &error, &io, &quality, nullptr));
            check(error);
        }
    }

    void push(std::span<const float> block)
    {
        received_ += block.size();
        if (!resampler_)
        {
            result_.insert(result_.end(), block.begin(), block.end());
            return;
        }
        while (!block.empty())
        {
            std::size_t used = 0;
            std::size_t made = 0;
            check(soxr_process(resampler_.get(), block.data(), block.size(), &used, out_.data(), out_.size(),
                               &made));
            result_.insert(result_.end(), out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(made));
            block = block.subspan(used);
        }
    }

    // Flushes the resampler; like dsp::resample, the result has ceil(N × to / from) samples.
    std::vector<float> finish()
    {
        if (!resampler_)
        {
            return std::move(result_);
        }
        for (;;)
        {
            std::size_t made = 0;
            check(soxr_process(resampler_.get(), nullptr, 0, nullptr, out_.data(), out_.size(), &made));
            if (made == 0)
            {
                break;
            }
            result_.insert(result_.end(), out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(made));
        }
        result_.resize(static_cast<std::size_t>(std::ceil(static_cast<double>(received_) * ratio_)), 0.0f);
        return std::move(result_);
    }

private:
    double ratio_;
    std::unique_ptr<soxr, SoxrDeleter> resampler_;
    std::vector<float> out_;
    std::vector<float> result_;
    std::size_t received_ = 0;
};

// Streams and some headers report no or absurd lengths; those grow the result as they go.
std::size_t expected_frames(const SF_INFO& info)
{
    constexpr sf_count_t trusted_frames = sf_count_t{1} << 31;
    return info.frames > 0 && info.frames < trusted_frames ? static_cast<std::size_t>(info.frames) : 0;
}

void read_mono_blocks(const std::filesystem::path& path, const SoundFile& file, const SF_INFO& info,
                      const std::function<void(std::span<const float>)>& consume)
{
    const auto channels = static_cast<std::size_t>(info.channels);
    std::vector<float> block(block_frames * channels);
    std::vector<float> mono(block_frames);
    for (;;)
    {
        const sf_count_t read =
            sf_readf_float(file.get(), block.data(), static_cast<sf_count_t>(block_frames));
        if (read <= 0)
        {
            break;
        }
        const auto frames = static_cast<std::size_t>(read);
        average_channels(std::span(block).first(frames * channels), channels, std::span(mono).first(frames));
        consume(std::span<const float>(mono).first(frames));
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR)
    {
        throw audio_error(path, sf_strerror(file.get()));
    }
}

} // namespace

MonoAudio decode_mono_streaming(const std::filesystem::path& path, int sample_rate)
{
    SF_INFO info{};
    const SoundFile file = open_sound_file(path, info);
    if (sample_rate < 1)
    {
        throw std::invalid_argument("resampling needs positive sample rates");
    }
    Resampler resampler(info.samplerate, sample_rate, expected_frames(info));
    read_mono_blocks(path, file, info, [&](std::span<const float> block) { resampler.push(block); });
    return {resampler.finish(), sample_rate};
}

int for_each_mono_block(const std::filesystem::path& path,
                        const std::function<void(std::span<const float>)>& consume)
{
    SF_INFO info{};
    const SoundFile file = open_sound_file(path, info);
    read_mono_blocks(path, file, info, consume);
    return info.samplerate;
}

} // namespace ferrow::dsp
