/*
 * Builds the synthetic signals shared by the audio tests: plain sines, evenly spaced beat times
 * and drum hits placed at given times. The output is mono and repeatable, so expected frames and
 * tempi can be derived from the arguments.
 */
#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <span>
#include <vector>

namespace ferrow::dsp::test
{

inline std::vector<float> sine(double hz, double sample_rate, std::size_t count, float amplitude = 0.5f)
{
    std::vector<float> samples(count);
    for (std::size_t n = 0; n < count; ++n)
    {
        samples[n] =
            amplitude *
            static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(n) / sample_rate));
    }
    return samples;
}

inline std::vector<double> beat_times(double bpm, double first, double duration)
{
    std::vector<double> times;
    // The step must be positive for the loop to end. The duration itself is excluded: 120 BPM from
    // 0 for 1 s gives 0.0 and 0.5.
    for (double t = first; t < duration; t += 60.0 / bpm)
    {
        times.push_back(t);
    }
    return times;
}

// Drum-like hits: a decaying 60 Hz thump with a short noise click on top, one per time.
inline std::vector<float> hits_at(std::span<const double> times, double sample_rate, double duration)
{
    std::vector<float> samples(static_cast<std::size_t>(duration * sample_rate), 0.0f);
    // The fixed seed makes each call repeat the same noise sequence. Successive hits draw on from
    // it, so their clicks differ.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    // After 0.15 s the thump has decayed to about 1 percent, so cutting it there leaves no audible
    // step.
    const auto length = static_cast<std::size_t>(0.15 * sample_rate);
    for (const double time : times)
    {
        const auto start = static_cast<std::size_t>(std::llround(time * sample_rate));
        // A hit near the end is cut off at the last sample.
        for (std::size_t n = 0; n < length && start + n < samples.size(); ++n)
        {
            const double t = static_cast<double>(n) / sample_rate;
            const double thump = std::sin(2.0 * std::numbers::pi * 60.0 * t) * std::exp(-t * 30.0);
            const double click = static_cast<double>(noise(random)) * std::exp(-t * 300.0);
            // Added rather than assigned, so hits closer than 0.15 s overlap.
            samples[start + n] += static_cast<float>(0.6 * thump + 0.3 * click);
        }
    }
    return samples;
}

} // namespace ferrow::dsp::test
