#include "analysis/downbeat_harmony.hpp"

#include "dsp/audio_stream.hpp"
#include "dsp/chroma.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ferrow::downbeat
{
namespace
{
// Pitch classes need nothing above a few kHz, so the signal is read at about 11 kHz: a quarter of the
// work of the full rate. Frames of 1024 samples there resolve bass notes a semitone apart as 4096
// samples do at 44.1 kHz, and a hop of 512 (about 46 ms) is plenty for one value per beat.
constexpr int chroma_rate = 11025;
constexpr dsp::StftConfig chroma_frames{.n_fft = 1024, .hop = 512, .lead_in = 0};

std::size_t decimation_factor(int sample_rate)
{
    return static_cast<std::size_t>(std::max(1, sample_rate / chroma_rate));
}

double cosine_distance(const std::array<double, 12>& a, const std::array<double, 12>& b)
{
    double dot = 0.0;
    double norm_a = 0.0;
    double norm_b = 0.0;
    for (std::size_t c = 0; c < 12; ++c)
    {
        dot += a[c] * b[c];
        norm_a += a[c] * a[c];
        norm_b += b[c] * b[c];
    }
    if (norm_a <= 0.0 || norm_b <= 0.0)
    {
        return 0.0;
    }
    return std::clamp(1.0 - dot / std::sqrt(norm_a * norm_b), 0.0, 1.0);
}
} // namespace

std::vector<double> profile_change(std::span<const std::array<double, 12>> profiles)
{
    std::vector<double> change(profiles.size(), 0.0);
    for (std::size_t i = 1; i < profiles.size(); ++i)
    {
        change[i] = cosine_distance(profiles[i - 1], profiles[i]);
    }
    return change;
}

namespace
{

double decimated_rate(int sample_rate)
{
    return static_cast<double>(sample_rate) / static_cast<double>(decimation_factor(sample_rate));
}

// pitch_change_at_beats from the chroma of the signal decimated by decimation_factor(sample_rate).
std::vector<double> pitch_change_of_chroma(const dsp::FrameMatrix& chroma, int sample_rate,
                                           std::span<const double> beat_times)
{
    if (beat_times.size() < 2 || chroma.frames == 0)
    {
        return std::vector<double>(beat_times.size(), 0.0);
    }
    const double frames_per_second = decimated_rate(sample_rate) / static_cast<double>(chroma_frames.hop);
    const double period = beat_times.back() - beat_times[beat_times.size() - 2];
    std::vector<std::array<double, 12>> profiles(beat_times.size());
    for (std::size_t i = 0; i < beat_times.size(); ++i)
    {
        const double end = i + 1 < beat_times.size() ? beat_times[i + 1] : beat_times[i] + period;
        // A frame centred on the beat still hears the sound before it; the next one does not.
        const auto first =
            static_cast<std::size_t>(std::max(0.0, std::ceil(beat_times[i] * frames_per_second)) + 1);
        const auto last =
            std::min(chroma.frames, static_cast<std::size_t>(std::max(0.0, end * frames_per_second)));
        for (std::size_t t = first; t < last; ++t)
        {
            const auto frame = chroma.frame(t);
            for (std::size_t c = 0; c < 12; ++c)
            {
                profiles[i][c] += static_cast<double>(frame[c]);
            }
        }
    }
    return profile_change(profiles);
}

} // namespace

PitchSignal::PitchSignal(int sample_rate)
    : sample_rate_(sample_rate), factor_(decimation_factor(sample_rate)), inputs_(factor_, 0.0),
      firsts_(factor_, 0.0), scale_(1.0 / static_cast<double>(factor_ * factor_)),
      stream_(std::make_unique<dsp::ChromaStream>(decimated_rate(sample_rate), chroma_frames, 0.0))
{
}

void PitchSignal::push(std::span<const float> samples)
{
    if (factor_ == 1)
    {
        stream_->push(samples);
        return;
    }
    decimated_.clear();
    for (const float sample : samples)
    {
        const std::size_t slot = index_;
        index_ = slot + 1 == factor_ ? 0 : slot + 1;
        first_sum_ += static_cast<double>(sample) - inputs_[slot];
        inputs_[slot] = static_cast<double>(sample);
        second_sum_ += first_sum_ - firsts_[slot];
        firsts_[slot] = first_sum_;
        if (slot == 0)
        {
            decimated_.push_back(static_cast<float>(second_sum_ * scale_));
        }
    }
    stream_->push(decimated_);
}

void PitchSignal::finish()
{
    if (!chroma_)
    {
        chroma_ = stream_->finish();
        stream_.reset();
    }
}

std::vector<double> PitchSignal::change_at_beats(std::span<const double> beat_times) const
{
    if (!chroma_)
    {
        throw std::logic_error("the pitch signal's chroma is read before the signal is finished");
    }
    return pitch_change_of_chroma(*chroma_, sample_rate_, beat_times);
}

std::vector<double> pitch_change_at_beats(std::span<const float> samples, int sample_rate,
                                          std::span<const double> beat_times)
{
    PitchSignal signal(sample_rate);
    signal.push(samples);
    signal.finish();
    return signal.change_at_beats(beat_times);
}

std::vector<double> pitch_change_of_file(const std::filesystem::path& path,
                                         std::span<const double> beat_times)
{
    dsp::MonoBlocks blocks(path);
    PitchSignal signal(blocks.sample_rate());
    for (auto block = blocks.next(); !block.empty(); block = blocks.next())
    {
        signal.push(block);
    }
    signal.finish();
    return signal.change_at_beats(beat_times);
}

} // namespace ferrow::downbeat
