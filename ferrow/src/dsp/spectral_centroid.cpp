/*
 * Reduces each power spectrum to the magnitude-weighted mean of its bin frequencies as
 * for_each_power_spectrum delivers it, so no spectrogram is held in memory.
 */
#include "dsp/spectral_centroid.hpp"

#include <cmath>

namespace ferrow::dsp
{

std::vector<float> spectral_centroid(std::span<const float> samples, double sample_rate,
                                     const StftConfig& config)
{
    const auto frequencies = fft_frequencies(sample_rate, config.n_fft);
    std::vector<float> centroids(stft_frame_count(samples.size(), config), 0.0f);
    for_each_power_spectrum(samples, config,
                            [&](std::size_t frame, std::span<const float> power)
                            {
                                double weighted = 0.0;
                                double total = 0.0;
                                for (std::size_t k = 0; k < power.size(); ++k)
                                {
                                    // The root turns power back into magnitude, which changes the
                                    // weights: powers 1 and 9 at 100 and 200 Hz weigh 1 and 3 and
                                    // give 175 Hz, where the powers themselves would give 190.
                                    const double magnitude = std::sqrt(static_cast<double>(power[k]));
                                    weighted += frequencies[k] * magnitude;
                                    total += magnitude;
                                }
                                centroids[frame] = total > 0.0 ? static_cast<float>(weighted / total) : 0.0f;
                            });
    return centroids;
}

} // namespace ferrow::dsp
