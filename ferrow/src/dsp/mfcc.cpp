/*
 * Computes MFCCs by applying a DCT-II to each frame of a decibel mel spectrogram. The cosine table
 * is filled once, row k holding coefficient k, and every frame is then multiplied by it.
 */
#include "dsp/mfcc.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace ferrow::dsp
{

FrameMatrix mfcc(std::span<const float> samples, double sample_rate, std::size_t n_mfcc,
                 const MelConfig& config)
{
    // A DCT over n_mels bands has just n_mels independent coefficients, so more cannot be asked
    // for.
    if (n_mfcc == 0 || n_mfcc > config.n_mels)
    {
        throw std::invalid_argument("MFCC needs 1 to n_mels coefficients");
    }
    auto mel = mel_spectrogram(samples, sample_rate, config);
    // All frames share one peak here, so a quiet frame's coefficients can depend on the loudest
    // frame of the signal.
    power_to_db(mel.values);

    const std::size_t bands = mel.bins;
    std::vector<double> basis(n_mfcc * bands);
    for (std::size_t k = 0; k < n_mfcc; ++k)
    {
        // These factors make the rows orthonormal. With 4 bands, row 0 is 0.5 throughout, so a
        // frame of four −10 dB values gives coefficient 0 = −20.
        const double scale = std::sqrt((k == 0 ? 1.0 : 2.0) / static_cast<double>(bands));
        for (std::size_t n = 0; n < bands; ++n)
        {
            const double angle =
                std::numbers::pi * static_cast<double>(k * (2 * n + 1)) / static_cast<double>(2 * bands);
            basis[k * bands + n] = scale * std::cos(angle);
        }
    }
    FrameMatrix coefficients(mel.frames, n_mfcc);
    for (std::size_t t = 0; t < mel.frames; ++t)
    {
        const auto frame = mel.frame(t);
        auto out = coefficients.frame(t);
        for (std::size_t k = 0; k < n_mfcc; ++k)
        {
            double sum = 0.0;
            for (std::size_t n = 0; n < bands; ++n)
            {
                sum += basis[k * bands + n] * static_cast<double>(frame[n]);
            }
            out[k] = static_cast<float>(sum);
        }
    }
    return coefficients;
}

} // namespace ferrow::dsp
