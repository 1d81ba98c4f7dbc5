#include "dsp/audio_stream.hpp"

#include "dsp/sound_file.hpp"

#include <soxr.h>

#include <algorithm>
#include <cmath>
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

} // namespace

struct OpenedSound
{
    std::filesystem::path path;
    SF_INFO info{};
    SoundFile sound;
};

MonoBlocks::MonoBlocks(const std::filesystem::path& path) : file_(std::make_unique<OpenedSound>())
{
    file_->path = path;
    file_->sound = open_sound_file(path, file_->info);
    interleaved_.resize(block_frames * static_cast<std::size_t>(file_->info.channels));
    mono_.resize(block_frames);
}

MonoBlocks::~MonoBlocks() = default;

int MonoBlocks::sample_rate() const
{
    return file_->info.samplerate;
}

std::size_t MonoBlocks::expected_frames() const
{
    // Streams and some headers report no or absurd lengths.
    constexpr sf_count_t trusted_frames = sf_count_t{1} << 31;
    const sf_count_t frames = file_->info.frames;
    return frames > 0 && frames < trusted_frames ? static_cast<std::size_t>(frames) : 0;
}

std::span<const float> MonoBlocks::next()
{
    const sf_count_t read =
        sf_readf_float(file_->sound.get(), interleaved_.data(), static_cast<sf_count_t>(block_frames));
    if (read <= 0)
    {
        if (sf_error(file_->sound.get()) != SF_ERR_NO_ERROR)
        {
            throw audio_error(file_->path, sf_strerror(file_->sound.get()));
        }
        return {};
    }
    const auto frames = static_cast<std::size_t>(read);
    const auto channels = static_cast<std::size_t>(file_->info.channels);
    average_channels(std::span(interleaved_).first(frames * channels), channels,
                     std::span(mono_).first(frames));
    return std::span<const float>(mono_).first(frames);
}

MonoFile::MonoFile(const std::filesystem::path& path) : file_(std::make_unique<OpenedSound>())
{
    file_->path = path;
    file_->sound = open_sound_file(path, file_->info);
}

MonoFile::~MonoFile() = default;

int MonoFile::sample_rate() const
{
    return file_->info.samplerate;
}

std::size_t MonoFile::frames() const
{
    return file_->info.frames > 0 ? static_cast<std::size_t>(file_->info.frames) : 0;
}

std::vector<float> MonoFile::read(std::size_t first, std::size_t end)
{
    end = std::min(end, frames());
    if (end <= first)
    {
        return {};
    }
    const auto channels = static_cast<std::size_t>(file_->info.channels);
    std::vector<float> interleaved((end - first) * channels);
    if (sf_seek(file_->sound.get(), static_cast<sf_count_t>(first), SEEK_SET) < 0)
    {
        throw audio_error(file_->path, sf_strerror(file_->sound.get()));
    }
    const sf_count_t wanted = static_cast<sf_count_t>(end - first);
    if (sf_readf_float(file_->sound.get(), interleaved.data(), wanted) != wanted)
    {
        throw audio_error(file_->path, "the file ends before its header says");
    }
    std::vector<float> mono(end - first);
    average_channels(interleaved, channels, mono);
    return mono;
}

MonoAudio decode_mono_streaming(const std::filesystem::path& path, int sample_rate)
{
    MonoBlocks blocks(path);
    if (sample_rate < 1)
    {
        throw std::invalid_argument("resampling needs positive sample rates");
    }
    Resampler resampler(blocks.sample_rate(), sample_rate, blocks.expected_frames());
    for (auto block = blocks.next(); !block.empty(); block = blocks.next())
    {
        resampler.push(block);
    }
    return {resampler.finish(), sample_rate};
}

} // namespace ferrow::dsp
