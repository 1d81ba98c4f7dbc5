#include "export/als/warp_markers.hpp"

#include "models/time_signature.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace ferrow::als
{
namespace
{

constexpr double listing_slack = 0.001;    // a beat this much before the trim still counts
constexpr double time_epsilon = 1e-06;     // seconds
constexpr double rate_epsilon = 1e-09;     // seconds
constexpr double minimum_end_step = 0.001; // beats

// A beat inside the trimmed clip, with its index among all detected beats.
struct ListedBeat
{
    // Counted from the trim, so it can be slightly negative (down to -0.001); the pair builders
    // clamp it to 0.
    double seconds = 0.0;
    // Counts from the untrimmed list, so the difference of two indexes is the number of beats
    // between them.
    std::int64_t index = 0;
};

std::vector<ListedBeat> beats_from_trim(const BeatGrid& grid)
{
    std::vector<ListedBeat> listed;
    for (std::size_t i = 0; i < grid.beat_times.size(); ++i)
    {
        if (grid.beat_times[i] >= grid.trim_offset - listing_slack)
        {
            listed.push_back({grid.beat_times[i] - grid.trim_offset, static_cast<std::int64_t>(i)});
        }
    }
    return listed;
}

double rounded6(double value)
{
    return std::nearbyint(value * 1e6) / 1e6;
}

// The marker at 0 s that continues `first` at the song's tempo; none when `first` is at the start
// or the marker would fall before beat 0.
std::optional<WarpPair> start_pair(const WarpPair& first, double beats_per_second)
{
    if (first.seconds <= time_epsilon)
    {
        return std::nullopt;
    }
    double beat = first.beat - first.seconds * beats_per_second;
    // Subtraction can leave a residue such as -1e-12, which the next test would reject as lying
    // before beat 0. An ordinary case: `first` at (0.5 s, beat 4) with 2 beats per second gives 4
    // - 0.5 × 2 = 3, so the marker is (0, 3).
    if (std::abs(beat) < rate_epsilon)
    {
        beat = 0.0;
    }
    // The second test refuses a marker that isn't below `first` to six decimals, as happens with a
    // tempo of 0, because the markers must rise strictly.
    if (beat < 0.0 || rounded6(beat) >= rounded6(first.beat))
    {
        return std::nullopt;
    }
    return WarpPair{0.0, beat};
}

std::vector<WarpPair> downbeat_pairs(const std::vector<ListedBeat>& listed)
{
    std::vector<WarpPair> pairs;
    for (std::size_t i = 0; i < listed.size(); ++i)
    {
        pairs.push_back({std::max(0.0, listed[i].seconds), static_cast<double>(i)});
    }
    return pairs;
}

std::int64_t closest_index(const std::vector<ListedBeat>& listed, double seconds)
{
    // `listed` must not be empty, since the result is dereferenced; `warp_pairs` ensures at least
    // two beats. On a tie the earlier beat wins.
    const auto closest =
        std::min_element(listed.begin(), listed.end(),
                         [&](const ListedBeat& a, const ListedBeat& b)
                         { return std::abs(a.seconds - seconds) < std::abs(b.seconds - seconds); });
    return closest->index;
}

// The downbeat's beat: its own position rounded to the nearest bar (ties to even), then moved to
// a later bar until the first listed beat is at beat 0 or above.
double downbeat_target(double downbeat_seconds, double tempo, std::int64_t beats_before_downbeat,
                       double beats_per_bar)
{
    double target = std::nearbyint(downbeat_seconds * tempo / 60.0 / beats_per_bar) * beats_per_bar;
    if (!(target > 0.0))
    {
        target = 0.0;
    }
    const double room = std::ceil(static_cast<double>(beats_before_downbeat) / beats_per_bar) * beats_per_bar;
    return std::max(target, room);
}

std::vector<WarpPair> silence_pairs(const BeatGrid& grid, const std::vector<ListedBeat>& listed, double tempo)
{
    const double downbeat_source = grid.downbeat_time != 0.0 ? grid.downbeat_time : grid.beat_times.front();
    const double downbeat_seconds = std::max(0.0, downbeat_source - grid.trim_offset);
    const std::int64_t downbeat_index = closest_index(listed, downbeat_seconds);
    const double target =
        downbeat_target(downbeat_seconds, tempo, downbeat_index - listed.front().index, grid.beats_per_bar);

    const auto pair_of = [&](const ListedBeat& beat) -> WarpPair {
        return {std::max(0.0, beat.seconds), target + static_cast<double>(beat.index - downbeat_index)};
    };
    std::vector<WarpPair> pairs;
    if (target > 0.0)
    {
        if (const auto start = start_pair(pair_of(listed.front()), tempo / 60.0))
        {
            pairs.push_back(*start);
        }
    }
    std::transform(listed.begin(), listed.end(), std::back_inserter(pairs), pair_of);
    return pairs;
}

std::vector<WarpPair> untrimmed_pairs(const BeatGrid& grid, double tempo)
{
    std::vector<WarpPair> pairs;
    for (const double time : grid.beat_times)
    {
        pairs.push_back({time, time * tempo / 60.0});
    }
    return pairs;
}

// The pairs inside the clip that rise strictly over the ones kept before them.
std::vector<WarpPair> rising_pairs_within(double duration, const std::vector<WarpPair>& pairs)
{
    std::vector<WarpPair> kept;
    for (const WarpPair& pair : pairs)
    {
        if (pair.seconds < 0.0 || pair.seconds > duration + listing_slack)
        {
            continue;
        }
        // Each pair is compared with the last one kept, not with its neighbour in the input: of
        // the seconds 1, 3, 2, 4 only the 2 is dropped, provided the beats rise.
        if (!kept.empty() && (rounded6(pair.seconds) <= rounded6(kept.back().seconds) ||
                              rounded6(pair.beat) <= rounded6(kept.back().beat)))
        {
            continue;
        }
        kept.push_back(pair);
    }
    return kept;
}

// Needs at least one marker. After (1, 2) and (2, 4.1) the slope is 2.1 beats per second, so a 3 s
// clip ends at beat 6.2. A lone marker uses its slope from the origin, and one at 0 s has no
// slope, so `end_beats` is taken.
WarpPair end_marker(double duration, double end_beats, const std::vector<WarpPair>& markers)
{
    const WarpPair& last = markers.back();
    double final_beat = end_beats;
    if (last.seconds > 0.0)
    {
        double rate = last.seconds <= rate_epsilon ? 0.0 : last.beat / last.seconds;
        if (markers.size() >= 2 && last.seconds > markers[markers.size() - 2].seconds)
        {
            const WarpPair& before = markers[markers.size() - 2];
            rate = (last.beat - before.beat) / (last.seconds - before.seconds);
        }
        final_beat = last.beat + rate * (duration - last.seconds);
    }
    // The minimum step keeps the end above the last marker even when the slope is 0 or `end_beats`
    // is too low.
    return {duration, std::max(final_beat, last.beat + minimum_end_step)};
}

} // namespace

std::vector<WarpPair> warp_pairs(const BeatGrid& grid, std::string_view mode, double tempo)
{
    const std::vector<ListedBeat> listed = beats_from_trim(grid);
    if (mode == "downbeat")
    {
        return listed.size() >= 2 ? downbeat_pairs(listed) : std::vector<WarpPair>{};
    }
    if (mode == "silence")
    {
        return listed.size() >= 2 ? silence_pairs(grid, listed, tempo) : std::vector<WarpPair>{};
    }
    return grid.beat_times.size() >= 2 ? untrimmed_pairs(grid, tempo) : std::vector<WarpPair>{};
}

std::optional<std::vector<WarpPair>> warp_pairs_for(const models::ProcessingManifest& manifest,
                                                    const config::TavrinPrepConfig& config, double tempo)
{
    if (!config.per_beat_warp_markers || manifest.beat_times.empty())
    {
        return std::nullopt;
    }
    const BeatGrid grid{manifest.beat_times, manifest.downbeat_time, manifest.offset_seconds.value_or(0.0),
                        static_cast<double>(models::beats_per_bar_of(manifest.time_signature))};
    return warp_pairs(grid, config.align_downbeat ? std::string_view(config.align_mode) : "none", tempo);
}

std::vector<WarpPair> clip_warp_markers(double duration, double end_beats, const std::vector<WarpPair>& pairs,
                                        double beats_per_second)
{
    const std::vector<WarpPair> kept =
        pairs.size() >= 2 ? rising_pairs_within(duration, pairs) : std::vector<WarpPair>{};
    // One surviving pair is enough to go on; the minimum of two applies to the pairs passed in.
    if (kept.empty())
    {
        return {{0.0, 0.0}, {duration, end_beats}};
    }
    std::vector<WarpPair> markers;
    if (const auto start = start_pair(kept.front(), beats_per_second))
    {
        markers.push_back(*start);
    }
    markers.insert(markers.end(), kept.begin(), kept.end());
    // A last pair within a microsecond of the end, or in the slack past it, closes the clip
    // itself; another marker there could fail to rise in seconds.
    if (markers.back().seconds < duration - time_epsilon)
    {
        markers.push_back(end_marker(duration, end_beats, markers));
    }
    return markers;
}

} // namespace ferrow::als
