/*
 * Maps between ticks and seconds with a list of constant-tempo segments. The constructor sorts the
 * changes and gives each segment its start time by adding up the ones before it; both lookups then
 * find the segment by binary search and interpolate linearly.
 */
#include "midi/tempo_map.hpp"

#include <algorithm>
#include <cmath>

namespace ferrow::midi
{

// 120 BPM gives 500000 microseconds and 140 BPM rounds to 428571. The tempo must be above 0.
TempoChange TempoChange::from_bpm(std::int64_t tick, double bpm)
{
    return {tick, static_cast<std::uint32_t>(std::lround(60e6 / bpm))};
}

namespace
{

double seconds_per_tick(int resolution, std::uint32_t microseconds_per_quarter)
{
    return microseconds_per_quarter / 1e6 / resolution;
}

} // namespace

TempoMap::TempoMap(int resolution, std::vector<TempoChange> changes)
{
    std::stable_sort(changes.begin(), changes.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    // A segment at tick 0 always exists, so lookups have a starting point even without changes.
    segments_.push_back({0, 0.0, seconds_per_tick(resolution, default_microseconds_per_quarter)});
    for (const TempoChange& change : changes)
    {
        const Segment& last = segments_.back();
        const double seconds =
            last.seconds + static_cast<double>(change.tick - last.tick) * last.seconds_per_tick;
        // With resolution 480, a change to 250000 at tick 960 starts at 1.0 s, after two default
        // quarters.
        const Segment segment{change.tick, seconds,
                              seconds_per_tick(resolution, change.microseconds_per_quarter)};
        if (change.tick == last.tick)
            segments_.back() = segment;
        else
            segments_.push_back(segment);
    }
}

double TempoMap::seconds_at(std::int64_t tick) const
{
    // Finds the first segment after the tick, then steps back one. The tick must not be negative,
    // or there is nothing to step back to.
    const auto after = std::upper_bound(segments_.begin(), segments_.end(), tick,
                                        [](std::int64_t t, const Segment& s) { return t < s.tick; });
    const Segment& segment = *std::prev(after);
    return segment.seconds + static_cast<double>(tick - segment.tick) * segment.seconds_per_tick;
}

std::int64_t TempoMap::tick_at(double seconds) const
{
    const auto after = std::upper_bound(segments_.begin(), segments_.end(), seconds,
                                        [](double s, const Segment& segment) { return s < segment.seconds; });
    // In the example above, 1.125 s gives 960 + 0.125 / (0.25 / 480) = 1200.
    const Segment& segment = after == segments_.begin() ? segments_.front() : *std::prev(after);
    return segment.tick + std::llround((seconds - segment.seconds) / segment.seconds_per_tick);
}

} // namespace ferrow::midi
