#include "analysis/mix_features.hpp"

#include "dsp/chroma.hpp"
#include "dsp/mfcc.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace ferrow::sections
{
namespace
{

constexpr std::size_t hop = 512;
constexpr std::size_t coefficient_count = 13;
constexpr std::size_t pitch_classes = 12;
constexpr std::size_t bars_per_chunk = 64;
constexpr double least_mfcc_spread = 3.0; // dB-scaled cepstrum: far below a change of instruments

void normalise_rows(dsp::FrameMatrix& matrix)
{
    for (std::size_t row = 0; row < matrix.frames; ++row)
    {
        auto values = matrix.frame(row);
        const double norm = std::sqrt(std::inner_product(values.begin(), values.end(), values.begin(), 0.0));
        if (norm > 1e-9)
        {
            std::transform(values.begin(), values.end(), values.begin(),
                           [norm](float value)
                           { return static_cast<float>(static_cast<double>(value) / norm); });
        }
    }
}

// Every column to mean 0 and standard deviation 1 over the bars, the rows then scaled to a typical
// length of 1. A column that hardly varies is not blown up to that size: its spread counts as at
// least `least_spread`, so that a song of one sound does not split on its ripples.
void standardise_columns(dsp::FrameMatrix& matrix, double least_spread)
{
    const double count = static_cast<double>(matrix.frames);
    for (std::size_t column = 0; column < matrix.bins && matrix.frames > 0; ++column)
    {
        double sum = 0.0;
        double squares = 0.0;
        for (std::size_t row = 0; row < matrix.frames; ++row)
        {
            const auto value = static_cast<double>(matrix.at(row, column));
            sum += value;
            squares += value * value;
        }
        const double mean = sum / count;
        const double spread = std::sqrt(std::max(0.0, squares / count - mean * mean));
        const double scale =
            1.0 / (std::max(spread, least_spread) * std::sqrt(static_cast<double>(matrix.bins)));
        for (std::size_t row = 0; row < matrix.frames; ++row)
        {
            matrix.frame(row)[column] =
                static_cast<float>((static_cast<double>(matrix.at(row, column)) - mean) * scale);
        }
    }
}

void append_rows(dsp::FrameMatrix& into, const dsp::FrameMatrix& rows)
{
    into.values.insert(into.values.end(), rows.values.begin(), rows.values.end());
    into.frames += rows.frames;
}

struct SampleRange
{
    std::size_t first = 0;
    std::size_t end = 0;
};

// The samples a chunk of bars reads, of the `available` ones: from its first bar's start to its
// last bar's end.
SampleRange chunk_samples(std::span<const BarSpan> chunk, double sample_rate, std::size_t available)
{
    return {std::min(available, static_cast<std::size_t>(chunk.front().start * sample_rate)),
            std::min(available, static_cast<std::size_t>(std::ceil(chunk.back().end * sample_rate)))};
}

std::size_t sample_at(double seconds, double sample_rate)
{
    return static_cast<std::size_t>(seconds * sample_rate);
}

} // namespace

MixRows::MixRows() : timbre_(0, coefficient_count), harmony_(0, pitch_classes) {}

void MixRows::add_chunk(std::span<const float> piece, std::size_t first_sample, std::span<const BarSpan> bars,
                        double sample_rate)
{
    const double offset = static_cast<double>(first_sample) / sample_rate;
    std::vector<BarSpan> piece_bars;
    for (const BarSpan& bar : bars)
    {
        piece_bars.push_back({bar.start - offset, bar.end - offset});
    }
    append_rows(timbre_,
                bar_means(dsp::mfcc(piece, sample_rate, coefficient_count), piece_bars, sample_rate, hop));
    append_rows(harmony_,
                bar_means(dsp::chroma_stft(piece, sample_rate, {.n_fft = 2048, .hop = hop, .lead_in = 0}),
                          piece_bars, sample_rate, hop));
    StreamedBarRms rms(bars, sample_rate, first_sample);
    rms.add(piece);
    const std::vector<double> chunk_rms = rms.rms();
    rms_.insert(rms_.end(), chunk_rms.begin(), chunk_rms.end());
}

void MixRows::finish_into(BarFeatures& features)
{
    const std::size_t bars = rms_.size();
    features.bars = bars;
    FeatureBlock timbre{std::move(timbre_), 1.0, "timbre"};
    FeatureBlock harmony{std::move(harmony_), 1.0, "harmony"};
    standardise_columns(timbre.rows, least_mfcc_spread);
    normalise_rows(harmony.rows);

    features.loudness_db.clear();
    for (const double rms : rms_)
    {
        features.loudness_db.push_back(rms_decibels(rms));
    }
    const double loudest = features.loudness_db.empty()
                               ? 0.0
                               : *std::max_element(features.loudness_db.begin(), features.loudness_db.end());
    FeatureBlock level{dsp::FrameMatrix(bars, 1), 0.5, "level"};
    for (std::size_t bar = 0; bar < bars; ++bar)
    {
        level.rows.frame(bar)[0] =
            static_cast<float>(std::clamp((features.loudness_db[bar] - loudest) / 30.0 + 1.0, 0.0, 1.0));
    }
    features.blocks.push_back(std::move(timbre));
    features.blocks.push_back(std::move(harmony));
    features.blocks.push_back(std::move(level));
    features.stems_playing.assign(bars, 0.0);
    features.highest_pitch.assign(bars, 0.0);
}

void add_mix_features(BarFeatures& features, std::span<const float> mix, std::span<const BarSpan> bars,
                      double sample_rate)
{
    MixRows rows;
    for (std::size_t first = 0; first < bars.size(); first += bars_per_chunk)
    {
        const auto chunk = bars.subspan(first, std::min(bars_per_chunk, bars.size() - first));
        const SampleRange samples = chunk_samples(chunk, sample_rate, mix.size());
        rows.add_chunk(mix.subspan(samples.first, samples.end - samples.first), samples.first, chunk,
                       sample_rate);
    }
    rows.finish_into(features);
}

StreamedMixFeatures::StreamedMixFeatures(std::span<const double> bar_times, double sample_rate)
    : bar_times_(bar_times.begin(), bar_times.end()), sample_rate_(sample_rate),
      open_bars_(bars_of(bar_times, std::numeric_limits<double>::infinity()))
{
}

void StreamedMixFeatures::add(std::span<const float> block)
{
    // Growing by a quarter, not the usual doubling, keeps the buffer near one chunk's samples.
    if (held_.size() + block.size() > held_.capacity())
    {
        held_.reserve(std::max(held_.size() + block.size(), held_.capacity() + held_.capacity() / 4));
    }
    held_.insert(held_.end(), block.begin(), block.end());
    received_ += block.size();
    // Where the mix ends moves or drops only its last bar, so a bar is the mix's, as it is in an
    // endless signal, once the bar line after it lies inside the samples come so far.
    for (std::size_t end = next_bar_ + bars_per_chunk; end < open_bars_.size();
         end = next_bar_ + bars_per_chunk)
    {
        const auto chunk = std::span<const BarSpan>(open_bars_).subspan(next_bar_, bars_per_chunk);
        const bool next_bar_has_begun = open_bars_[end].start < static_cast<double>(received_) / sample_rate_;
        if (!next_bar_has_begun ||
            static_cast<std::size_t>(std::ceil(chunk.back().end * sample_rate_)) > received_)
        {
            break;
        }
        add_chunk(chunk, received_);
    }
    const std::size_t needed =
        next_bar_ < open_bars_.size() ? sample_at(open_bars_[next_bar_].start, sample_rate_) : received_;
    drop_samples_before(std::min(needed, received_));
}

std::vector<BarSpan> StreamedMixFeatures::finish(BarFeatures& features)
{
    std::vector<BarSpan> bars = bars_of(bar_times_, static_cast<double>(received_) / sample_rate_);
    for (std::size_t first = next_bar_; first < bars.size(); first += bars_per_chunk)
    {
        add_chunk(
            std::span<const BarSpan>(bars).subspan(first, std::min(bars_per_chunk, bars.size() - first)),
            received_);
    }
    held_ = {};
    rows_.finish_into(features);
    return bars;
}

void StreamedMixFeatures::add_chunk(std::span<const BarSpan> chunk, std::size_t available)
{
    const SampleRange samples = chunk_samples(chunk, sample_rate_, available);
    const std::span<const float> piece =
        std::span<const float>(held_).subspan(samples.first - held_from_, samples.end - samples.first);
    rows_.add_chunk(piece, samples.first, chunk, sample_rate_);
    next_bar_ += chunk.size();
}

void StreamedMixFeatures::drop_samples_before(std::size_t sample)
{
    if (sample > held_from_)
    {
        held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(sample - held_from_));
        held_from_ = sample;
    }
}

} // namespace ferrow::sections
