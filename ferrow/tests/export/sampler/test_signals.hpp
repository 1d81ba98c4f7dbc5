// Small deterministic mono signals for the clip detection tests.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace ferrow::sampler::test_signals
{

// Uniform noise in −1..1 from a fixed linear congruential generator.
inline float noise(std::uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
}

inline std::vector<float> sine(double seconds, int rate, double hz, float amplitude)
{
    std::vector<float> samples(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        samples[i] = amplitude * static_cast<float>(
                                     std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    }
    return samples;
}

// A drum-like stem: a 60 ms burst of decaying noise on every beat, louder on every other beat.
inline std::vector<float> clicks(double seconds, int rate, double bpm)
{
    std::vector<float> samples(static_cast<std::size_t>(seconds * rate), 0.0f);
    std::uint32_t state = 7;
    const double beat = 60.0 / bpm;
    const auto burst = static_cast<std::size_t>(0.06 * rate);
    for (int b = 0; b * beat < seconds; ++b)
    {
        const auto start = static_cast<std::size_t>(std::lround(b * beat * rate));
        const float gain = b % 2 == 0 ? 0.9f : 0.5f;
        for (std::size_t i = 0; i < burst && start + i < samples.size(); ++i)
        {
            const auto decay = static_cast<float>(std::exp(-static_cast<double>(i) / (0.012 * rate)));
            samples[start + i] = gain * decay * noise(state);
        }
    }
    return samples;
}

} // namespace ferrow::sampler::test_signals
