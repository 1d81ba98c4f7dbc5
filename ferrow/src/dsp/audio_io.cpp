#include "dsp/audio_io.hpp"

#include "dsp/sound_file.hpp"

#include <soxr.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

namespace ferrow::dsp
{
MonoAudio decode_mono(const std::filesystem::path& path)
{
    SF_INFO info{};
    const SoundFile file = open_sound_file(path, info);
    const auto channels = static_cast<std::size_t>(info.channels);
    MonoAudio audio{{}, info.samplerate};
    // Streams and some headers report no or absurd lengths; those grow the buffer as they go.
    constexpr sf_count_t trusted_frames = sf_count_t{1} << 31;
    if (info.frames > 0 && info.frames < trusted_frames)
    {
        audio.samples.reserve(static_cast<std::size_t>(info.frames));
    }

    // Decoding in blocks keeps the interleaved buffer small however many channels the file has.
    constexpr std::size_t block_frames = 16384;
    std::vector<float> block(block_frames * channels);
    for (;;)
    {
        const sf_count_t read =
            sf_readf_float(file.get(), block.data(), static_cast<sf_count_t>(block_frames));
        // End of data and a decoding error both stop the loop here; the sf_error check after it
        // tells them apart.
        if (read <= 0)
        {
            break;
        }
        const std::size_t start = audio.samples.size();
        audio.samples.resize(start + static_cast<std::size_t>(read));
        // The last block is usually short, so the span is cut to the frames just read and
        // leftovers of the previous block stay out.
        average_channels(std::span(block).first(static_cast<std::size_t>(read) * channels), channels,
                         std::span(audio.samples).subspan(start));
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR)
    {
        throw audio_error(path, sf_strerror(file.get()));
    }
    return audio;
}

std::vector<float> resample(std::span<const float> samples, double from_rate, double to_rate)
{
    // Written as negated comparisons so that NaN rates are rejected too.
    if (!(from_rate > 0.0) || !(to_rate > 0.0))
    {
        throw std::invalid_argument("resampling needs positive sample rates");
    }
    if (from_rate == to_rate || samples.empty())
    {
        return {samples.begin(), samples.end()};
    }
    // Rounded up so a partial last sample keeps its place: 100 samples from 44100 to 48000 Hz give
    // 108.8, hence 109.
    const auto length =
        static_cast<std::size_t>(std::ceil(static_cast<double>(samples.size()) * to_rate / from_rate));
    // If soxr delivers fewer samples than this length, the tail stays silent.
    std::vector<float> out(length, 0.0f);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    std::size_t written = 0;
    const soxr_error_t error = soxr_oneshot(from_rate, to_rate, 1, samples.data(), samples.size(), nullptr,
                                            out.data(), out.size(), &written, &io, &quality, nullptr);
    if (error != nullptr)
    {
        throw std::runtime_error(std::string("resampling failed: ") + error);
    }
    return out;
}

void average_channels(std::span<const float> interleaved, std::size_t channels, std::span<float> mono)
{
    if (channels == 2)
    {
        // Halving is exact, so this is the general mean below, in a loop the compiler can widen.
        for (std::size_t frame = 0; frame < mono.size(); ++frame)
        {
            const double sum =
                static_cast<double>(interleaved[2 * frame]) + static_cast<double>(interleaved[2 * frame + 1]);
            const auto mean = static_cast<float>(sum * 0.5);
            mono[frame] = std::isfinite(mean) ? mean : 0.0f;
        }
        return;
    }
    for (std::size_t frame = 0; frame < mono.size(); ++frame)
    {
        double sum = 0.0;
        for (std::size_t c = 0; c < channels; ++c)
        {
            sum += static_cast<double>(interleaved[frame * channels + c]);
        }
        const auto mean = static_cast<float>(sum / static_cast<double>(channels));
        mono[frame] = std::isfinite(mean) ? mean : 0.0f;
    }
}

MonoAudio decode_mono_at(const std::filesystem::path& path, int sample_rate)
{
    auto audio = decode_mono(path);
    if (audio.sample_rate != sample_rate)
    {
        audio.samples = resample(audio.samples, audio.sample_rate, sample_rate);
        audio.sample_rate = sample_rate;
    }
    return audio;
}

} // namespace ferrow::dsp
