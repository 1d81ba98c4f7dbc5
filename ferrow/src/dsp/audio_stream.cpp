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

// Hands blocks to soxr as they come and passes on what it gives back, cut or padded at the end to
// ceil(N × to / from) samples like dsp::resample. Without resampling (equal rates) the blocks pass
// as they are.
class Resampler
{
public:
    Resampler(double from_rate, double to_rate, const SampleSink& take)
        : ratio_(to_rate / from_rate), out_(2 * block_frames + 64), take_(take)
    {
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
            pass(block);
            return;
        }
        while (!block.empty())
        {
            std::size_t used = 0;
            std::size_t made = 0;
            check(soxr_process(resampler_.get(), block.data(), block.size(), &used, out_.data(), out_.size(),
                               &made));
            pass(std::span<const float>(out_).first(made));
            block = block.subspan(used);
        }
    }

    // Flushes soxr, then passes what the final length keeps, padded with silence when soxr gave less.
    void finish()
    {
        for (std::size_t made = 1; resampler_ && made > 0;)
        {
            check(soxr_process(resampler_.get(), nullptr, 0, nullptr, out_.data(), out_.size(), &made));
            pass(std::span<const float>(out_).first(made));
        }
        const std::size_t length = kept_length();
        release(length);
        held_.assign(length - passed_, 0.0f);
        release(length);
    }

private:
    // The length of the result if the input ended now; it only grows as input comes.
    std::size_t kept_length() const
    {
        return static_cast<std::size_t>(std::ceil(static_cast<double>(received_) * ratio_));
    }

    // Samples past the length the input so far promises wait: the end may still cut them off.
    void pass(std::span<const float> made)
    {
        held_.insert(held_.end(), made.begin(), made.end());
        release(kept_length());
    }

    void release(std::size_t length)
    {
        const std::size_t count = std::min(held_.size(), length - passed_);
        if (count > 0)
        {
            take_(std::span<const float>(held_).first(count));
            passed_ += count;
        }
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(count));
    }

    double ratio_;
    std::unique_ptr<soxr, SoxrDeleter> resampler_;
    std::vector<float> out_;
    std::vector<float> held_;
    const SampleSink& take_;
    std::size_t received_ = 0;
    std::size_t passed_ = 0;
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

std::size_t MonoFile::read_into(std::size_t first, std::span<float> out)
{
    const std::size_t end = std::min(first + out.size(), frames());
    if (end <= first)
    {
        return 0;
    }
    const auto channels = static_cast<std::size_t>(file_->info.channels);
    interleaved_.resize(std::max(interleaved_.size(), (end - first) * channels));
    if (sf_seek(file_->sound.get(), static_cast<sf_count_t>(first), SEEK_SET) < 0)
    {
        throw audio_error(file_->path, sf_strerror(file_->sound.get()));
    }
    const auto wanted = static_cast<sf_count_t>(end - first);
    if (sf_readf_float(file_->sound.get(), interleaved_.data(), wanted) != wanted)
    {
        throw audio_error(file_->path, "the file ends before its header says");
    }
    average_channels(std::span<const float>(interleaved_).first((end - first) * channels), channels,
                     out.first(end - first));
    return end - first;
}

namespace
{

void resample_blocks(MonoBlocks& blocks, int sample_rate, const SampleSink& take)
{
    if (sample_rate < 1)
    {
        throw std::invalid_argument("resampling needs positive sample rates");
    }
    Resampler resampler(blocks.sample_rate(), sample_rate, take);
    for (auto block = blocks.next(); !block.empty(); block = blocks.next())
    {
        resampler.push(block);
    }
    resampler.finish();
}

} // namespace

void stream_mono(const std::filesystem::path& path, int sample_rate, const SampleSink& take)
{
    MonoBlocks blocks(path);
    resample_blocks(blocks, sample_rate, take);
}

MonoAudio decode_mono_streaming(const std::filesystem::path& path, int sample_rate)
{
    MonoBlocks blocks(path);
    std::vector<float> samples;
    // A header's length, when it has one, sizes the result once instead of growing it.
    const double ratio = static_cast<double>(sample_rate) / blocks.sample_rate();
    samples.reserve(
        static_cast<std::size_t>(std::ceil(static_cast<double>(blocks.expected_frames()) * ratio)));
    resample_blocks(blocks, sample_rate,
                    [&samples](std::span<const float> block)
                    { samples.insert(samples.end(), block.begin(), block.end()); });
    return {std::move(samples), sample_rate};
}

} // namespace ferrow::dsp
