// The mix's part of each bar's description (timbre, harmony, loudness), worked out a chunk of bars
// at a time, from a signal in memory or while it streams past.
#pragma once

#include "analysis/bar_features.hpp"

#include <cstddef>
#include <span>
#include <vector>

namespace ferrow::sections
{

// The mix's blocks: MFCC means standardised over the song, chroma means, and loudness. The spectra
// are taken over 64 bars at a time (each chunk's samples on their own, from its first bar's start
// to its last bar's end), so that a long song's spectrograms never sit in memory whole.
void add_mix_features(BarFeatures& features, std::span<const float> mix, std::span<const BarSpan> bars,
                      double sample_rate);

// The timbre, harmony and loudness rows of the bars, one chunk after another.
class MixRows
{
public:
    MixRows();
    // The next chunk of bars: `piece` holds the mix's samples from sample `first_sample` on, up to
    // the end of the chunk's last bar or of the mix. Each chunk's spectra are taken on its own.
    void add_chunk(std::span<const float> piece, std::size_t first_sample, std::span<const BarSpan> bars,
                   double sample_rate);
    // The mix's blocks of all bars added.
    void finish_into(BarFeatures& features);

private:
    dsp::FrameMatrix timbre_;
    dsp::FrameMatrix harmony_;
    std::vector<double> rms_;
};

// add_mix_features while the mix streams past in blocks of any size, before its duration (and so
// its last bars) is known: the same figures, holding no more of the mix than one chunk of bars
// needs. A chunk is worked out as soon as the bar line after it lies inside the samples come.
class StreamedMixFeatures
{
public:
    // `bar_times` as bars_of takes them, in seconds of the signal at `sample_rate`.
    StreamedMixFeatures(std::span<const double> bar_times, double sample_rate);

    // The mix's next samples.
    void add(std::span<const float> block);
    // Once the whole mix is in: its bars (bars_of at its duration), with their blocks in `features`.
    std::vector<BarSpan> finish(BarFeatures& features);

    // Samples of the mix added so far.
    std::size_t samples() const { return received_; }
    // Samples of the mix held now.
    std::size_t held_samples() const { return held_.size(); }

private:
    // Works out `chunk`, the bars from next_bar_ on, from the samples held, which are all the mix
    // has up to sample `available`.
    void add_chunk(std::span<const BarSpan> chunk, std::size_t available);
    void drop_samples_before(std::size_t sample);

    std::vector<double> bar_times_;
    double sample_rate_;
    std::vector<BarSpan> open_bars_; // the bars of an endless signal: those of the mix, but the last
    MixRows rows_;
    std::vector<float> held_;
    std::size_t held_from_ = 0; // the mix's sample held_[0]
    std::size_t received_ = 0;
    std::size_t next_bar_ = 0; // first bar of the next chunk
};

} // namespace ferrow::sections
