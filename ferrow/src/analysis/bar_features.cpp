#include "analysis/bar_features.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace ferrow::sections
{
namespace
{

constexpr double silence_db = -120.0;
constexpr double stem_floor_db = 30.0; // under the stem's loudest bar
constexpr std::size_t steps_per_bar = 16;
constexpr std::size_t pitch_classes = 12;
constexpr double shortest_last_bar = 0.75; // of the bar before it

std::size_t bar_of(std::span<const BarSpan> bars, double time)
{
    const auto after = std::upper_bound(bars.begin(), bars.end(), time,
                                        [](double t, const BarSpan& bar) { return t < bar.start; });
    return after == bars.begin() ? bars.size() : static_cast<std::size_t>(after - bars.begin()) - 1;
}

bool is_kick(int pitch)
{
    return pitch == 35 || pitch == 36;
}

bool is_snare(int pitch)
{
    return pitch >= 37 && pitch <= 40;
}

dsp::FrameMatrix drum_pattern(const midi::Instrument& part, std::span<const BarSpan> bars)
{
    dsp::FrameMatrix rows(bars.size(), 3 * steps_per_bar + 1);
    for (const midi::Note& note : part.notes)
    {
        const std::size_t bar = bar_of(bars, note.start);
        if (bar >= bars.size() || note.start >= bars[bar].end)
        {
            continue;
        }
        const double position = (note.start - bars[bar].start) / (bars[bar].end - bars[bar].start);
        const auto step =
            std::min(steps_per_bar - 1, static_cast<std::size_t>(std::nearbyint(position * steps_per_bar)));
        const std::size_t voice = is_kick(note.pitch) ? 0 : (is_snare(note.pitch) ? 1 : 2);
        rows.frame(bar)[voice * steps_per_bar + step] += 1.0f;
    }
    return rows;
}

// Pitch classes weighted by how long they sound in each bar, and the notes starting in it.
dsp::FrameMatrix pitch_content(const midi::Instrument& part, std::span<const BarSpan> bars,
                               std::vector<double>& highest_pitch)
{
    dsp::FrameMatrix rows(bars.size(), pitch_classes + 1);
    for (const midi::Note& note : part.notes)
    {
        for (std::size_t bar = std::min(bar_of(bars, note.start), bars.size()); bar < bars.size(); ++bar)
        {
            const double overlap = std::min(note.end, bars[bar].end) - std::max(note.start, bars[bar].start);
            if (bars[bar].start >= note.end)
            {
                break;
            }
            if (overlap <= 0.0)
            {
                continue;
            }
            rows.frame(bar)[static_cast<std::size_t>(note.pitch) % pitch_classes] +=
                static_cast<float>(overlap / (bars[bar].end - bars[bar].start));
            highest_pitch[bar] = std::max(highest_pitch[bar], static_cast<double>(note.pitch));
        }
    }
    return rows;
}

// The notes starting in each bar, as a part of the row beside what they play.
void add_note_density(dsp::FrameMatrix& rows, const midi::Instrument& part, std::span<const BarSpan> bars)
{
    std::vector<double> starts(bars.size(), 0.0);
    for (const midi::Note& note : part.notes)
    {
        if (const std::size_t bar = bar_of(bars, note.start); bar < bars.size())
        {
            starts[bar] += 1.0;
        }
    }
    for (std::size_t bar = 0; bar < bars.size(); ++bar)
    {
        auto row = rows.frame(bar);
        const double norm = std::sqrt(std::inner_product(row.begin(), row.end() - 1, row.begin(), 0.0));
        if (norm > 1e-9)
        {
            std::transform(row.begin(), row.end() - 1, row.begin(),
                           [norm](float value)
                           { return static_cast<float>(0.9 * static_cast<double>(value) / norm); });
        }
        row.back() = static_cast<float>(0.4 * std::log1p(starts[bar]) / std::log1p(64.0));
    }
}

} // namespace

double rms_decibels(double rms)
{
    return rms > 1e-6 ? 20.0 * std::log10(rms) : silence_db;
}

std::vector<BarSpan> bars_of(std::span<const double> bar_times, double duration)
{
    std::vector<BarSpan> bars;
    for (std::size_t i = 0; i < bar_times.size() && bar_times[i] < duration; ++i)
    {
        const double start = std::max(0.0, bar_times[i]);
        double end = duration;
        if (i + 1 < bar_times.size())
        {
            end = bar_times[i + 1];
        }
        else if (i > 0)
        {
            end = start + (bar_times[i] - bar_times[i - 1]);
        }
        if (end > start)
        {
            bars.push_back({start, std::min(end, duration)});
        }
    }
    // What rings on after the last whole bar is the song's tail, not a bar of its own.
    if (bars.size() > 1)
    {
        const double whole = bars[bars.size() - 2].end - bars[bars.size() - 2].start;
        if (bars.back().end - bars.back().start < shortest_last_bar * whole)
        {
            bars.pop_back();
        }
    }
    return bars;
}

dsp::FrameMatrix bar_means(const dsp::FrameMatrix& frames, std::span<const BarSpan> bars, double sample_rate,
                           std::size_t frame_hop)
{
    dsp::FrameMatrix means(bars.size(), frames.bins);
    const double frame_rate = sample_rate / static_cast<double>(frame_hop);
    for (std::size_t bar = 0; bar < bars.size() && frames.frames > 0; ++bar)
    {
        auto first = static_cast<std::size_t>(std::max(0.0, std::ceil(bars[bar].start * frame_rate)));
        auto last = static_cast<std::size_t>(std::max(0.0, std::ceil(bars[bar].end * frame_rate)));
        first = std::min(first, frames.frames);
        last = std::min(last, frames.frames);
        if (first >= last)
        {
            const double middle = 0.5 * (bars[bar].start + bars[bar].end) * frame_rate;
            first = std::min(frames.frames - 1, static_cast<std::size_t>(std::nearbyint(middle)));
            last = first + 1;
        }
        auto mean = means.frame(bar);
        for (std::size_t frame = first; frame < last; ++frame)
        {
            const auto values = frames.frame(frame);
            std::transform(mean.begin(), mean.end(), values.begin(), mean.begin(), std::plus<>());
        }
        const auto count = static_cast<float>(last - first);
        std::transform(mean.begin(), mean.end(), mean.begin(), [count](float sum) { return sum / count; });
    }
    return means;
}

StreamedBarRms::StreamedBarRms(std::span<const BarSpan> bars, double sample_rate, std::size_t first_sample)
    : squares_(bars.size(), 0.0), position_(first_sample)
{
    for (const BarSpan& bar : bars)
    {
        ranges_.push_back({static_cast<std::size_t>(bar.start * sample_rate),
                           static_cast<std::size_t>(bar.end * sample_rate)});
    }
}

void StreamedBarRms::add(std::span<const float> block)
{
    const std::size_t begin = position_;
    const std::size_t end = position_ + block.size();
    for (std::size_t bar = first_open_; bar < ranges_.size() && ranges_[bar].first < end; ++bar)
    {
        // One running sum per bar, added to in the signal's order, whatever the blocks.
        double squares = squares_[bar];
        const std::size_t from = std::max(ranges_[bar].first, begin);
        const std::size_t to = std::min(ranges_[bar].end, end);
        for (std::size_t i = from; i < to; ++i)
        {
            const auto sample = static_cast<double>(block[i - begin]);
            squares += sample * sample;
        }
        squares_[bar] = squares;
    }
    while (first_open_ < ranges_.size() && ranges_[first_open_].end <= end)
    {
        ++first_open_;
    }
    position_ = end;
}

std::vector<double> StreamedBarRms::rms() const
{
    std::vector<double> rms(ranges_.size(), 0.0);
    for (std::size_t bar = 0; bar < ranges_.size(); ++bar)
    {
        const std::size_t first = std::min(position_, ranges_[bar].first);
        const std::size_t end = std::min(position_, ranges_[bar].end);
        rms[bar] = end > first ? std::sqrt(squares_[bar] / static_cast<double>(end - first)) : 0.0;
    }
    return rms;
}

std::vector<double> bar_rms(std::span<const float> samples, std::span<const BarSpan> bars, double sample_rate)
{
    StreamedBarRms rms(bars, sample_rate);
    rms.add(samples);
    return rms.rms();
}

void add_stem_features(BarFeatures& features, std::span<const std::vector<double>> stem_rms)
{
    if (stem_rms.empty())
    {
        return;
    }
    FeatureBlock activity{dsp::FrameMatrix(features.bars, 2 * stem_rms.size()), 2.0, "stems"};
    const double scale = 1.0 / std::sqrt(static_cast<double>(stem_rms.size()));
    for (std::size_t stem = 0; stem < stem_rms.size(); ++stem)
    {
        const auto& rms = stem_rms[stem];
        const double loudest = rms_decibels(rms.empty() ? 0.0 : *std::max_element(rms.begin(), rms.end()));
        const double floor = loudest - stem_floor_db;
        for (std::size_t bar = 0; bar < features.bars && bar < rms.size(); ++bar)
        {
            const double level = rms_decibels(rms[bar]);
            if (loudest <= silence_db || level <= floor)
            {
                continue;
            }
            activity.rows.frame(bar)[2 * stem] = static_cast<float>(0.8 * scale);
            activity.rows.frame(bar)[2 * stem + 1] =
                static_cast<float>(0.6 * scale * (level - floor) / stem_floor_db);
            features.stems_playing[bar] += 1.0;
        }
    }
    features.blocks.push_back(std::move(activity));
}

void add_midi_features(BarFeatures& features, std::span<const midi::Instrument> parts,
                       std::span<const BarSpan> bars)
{
    for (const midi::Instrument& part : parts)
    {
        if (part.notes.empty())
        {
            continue;
        }
        FeatureBlock block{part.is_drum ? drum_pattern(part, bars)
                                        : pitch_content(part, bars, features.highest_pitch),
                           1.0, "midi"};
        add_note_density(block.rows, part, bars);
        features.blocks.push_back(std::move(block));
    }
}

double bar_distance(const BarFeatures& features, std::size_t a, std::size_t b)
{
    double sum = 0.0;
    double weights = 0.0;
    for (const FeatureBlock& block : features.blocks)
    {
        const auto x = block.rows.frame(a);
        const auto y = block.rows.frame(b);
        double squares = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            const double difference = static_cast<double>(x[i]) - static_cast<double>(y[i]);
            squares += difference * difference;
        }
        sum += block.weight * squares;
        weights += block.weight;
    }
    return weights > 0.0 ? std::sqrt(sum / weights) : 0.0;
}

} // namespace ferrow::sections
