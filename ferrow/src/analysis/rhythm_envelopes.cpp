#include "analysis/rhythm_envelopes.hpp"

#include "analysis/sound_start.hpp"
#include "dsp/audio_stream.hpp"
#include "dsp/filters.hpp"
#include "dsp/frame_matrix.hpp"
#include "dsp/mel.hpp"
#include "dsp/onset.hpp"
#include "dsp/parallel_each.hpp"

#include <numeric>

namespace ferrow::bpm_detection
{
namespace
{

// One STFT serves both spectra: the kick bands apply the filter as its gain on each frame's power.
class EnvelopeBuilder
{
public:
    EnvelopeBuilder(int sample_rate, std::size_t expected_frames)
        : full_bands_(dsp::mel_filter_bank(
              sample_rate, {.n_mels = 128, .fmin = 0.0, .fmax = {}, .stft = analysis_frames})),
          kick_bands_(dsp::mel_filter_bank(
              sample_rate, {.n_mels = 32, .fmin = 0.0, .fmax = 200.0, .stft = analysis_frames}))
    {
        const auto gain = dsp::pre_emphasis_gain(-0.97f, analysis_frames.n_fft);
        for (auto& band : kick_bands_)
        {
            for (std::size_t j = 0; j < band.weights.size(); ++j)
            {
                band.weights[j] *= gain[band.first_bin + j];
            }
        }
        full_mel_.bins = full_bands_.size();
        kick_mel_.bins = kick_bands_.size();
        full_mel_.values.reserve(expected_frames * full_mel_.bins);
        kick_mel_.values.reserve(expected_frames * kick_mel_.bins);
    }

    dsp::PowerSpectrumStream::Visit visitor()
    {
        return [this](std::size_t, std::span<const float> power)
        {
            dsp::apply_filter_bank(full_bands_, power, next_row(full_mel_));
            dsp::apply_filter_bank(kick_bands_, power, next_row(kick_mel_));
        };
    }

    Envelopes finish()
    {
        Envelopes envelopes;
        for (std::size_t t = analysis_frames.lead_in; t < kick_mel_.frames; ++t)
        {
            const auto bands = kick_mel_.frame(t);
            envelopes.kick_energy.push_back(std::accumulate(bands.begin(), bands.end(), 0.0f));
        }
        // The full bands' logarithms are most of what is left to do once the file is read.
        dsp::power_to_db(full_mel_.values, dsp::default_top_db, dsp::file_workers());
        envelopes.onsets = dsp::onset_strength_of_db_mel(full_mel_, analysis_frames);
        envelopes.kicks = dsp::onset_strength_of_mel(std::move(kick_mel_), analysis_frames);
        return envelopes;
    }

private:
    static std::span<float> next_row(dsp::FrameMatrix& matrix)
    {
        matrix.values.resize(matrix.values.size() + matrix.bins, 0.0f);
        return matrix.frame(matrix.frames++);
    }

    std::vector<dsp::MelBand> full_bands_;
    std::vector<dsp::MelBand> kick_bands_;
    dsp::FrameMatrix full_mel_;
    dsp::FrameMatrix kick_mel_;
};

} // namespace

SourceSignal read_source_signal(std::span<const float> samples, int sample_rate)
{
    EnvelopeBuilder builder(sample_rate, dsp::stft_frame_count(samples.size(), analysis_frames));
    dsp::PowerSpectrumStream spectra(analysis_frames, builder.visitor());
    spectra.finish_with(samples);
    return {sample_rate, detect_sound_start(samples, sample_rate), builder.finish(), std::nullopt};
}

SourceSignal stream_source_signal(const std::filesystem::path& path, bool with_pitch)
{
    dsp::MonoBlocks blocks(path);
    EnvelopeBuilder builder(blocks.sample_rate(),
                            dsp::stft_frame_count(blocks.expected_frames(), analysis_frames));
    dsp::PowerSpectrumStream spectra(analysis_frames, builder.visitor());
    dsp::FrameRmsStream sound = sound_start_frames();
    std::optional<downbeat::PitchSignal> pitch;
    if (with_pitch)
    {
        pitch.emplace(blocks.sample_rate());
    }
    for (auto block = blocks.next(); !block.empty(); block = blocks.next())
    {
        spectra.push(block);
        sound.push(block);
        if (pitch)
        {
            pitch->push(block);
        }
    }
    spectra.finish();
    if (pitch)
    {
        pitch->finish();
    }
    return {blocks.sample_rate(), sound_start_of_frames(sound.finish(), blocks.sample_rate()),
            builder.finish(), std::move(pitch)};
}

} // namespace ferrow::bpm_detection
