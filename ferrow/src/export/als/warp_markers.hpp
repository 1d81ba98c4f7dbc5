// Where the detected beats fall in every audio clip: pairs of (seconds in the clip, beat in the
// clip) that become the clip's warp markers, so the stems follow the song's beat grid in Live
// even when the detected tempo is slightly off or drifts.
#pragma once

#include "models/config.hpp"
#include "models/models.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace ferrow::als
{

struct WarpPair
{
    double seconds = 0.0;
    double beat = 0.0;

    bool operator==(const WarpPair&) const = default;
};

// What the pairs are computed from; times in seconds of the source files.
struct BeatGrid
{
    std::vector<double> beat_times;
    double downbeat_time = 0.0; // 0 means the first beat
    double trim_offset = 0.0;   // cut from the start of every processed file
    double beats_per_bar = 4.0; // the length of the bars the downbeat lands on
};

// The pairs for an alignment mode at `tempo` BPM; empty when fewer than two beats qualify.
// - "downbeat": the beats from the trim on (1 ms of slack), at beats 0, 1, 2, …
// - "silence": the beats from the trim on, numbered so that the downbeat lands on a whole bar near
//   its own position; when beats before it would fall below beat 0 (a pickup), the downbeat moves
//   to the next bar that leaves room for them. When the first beat lies after the clip start and
//   the downbeat sits beyond bar 1, a start pair at 0 s continues the first beat at the song's tempo.
// - any other mode: every beat untrimmed, at its time × tempo / 60.
std::vector<WarpPair> warp_pairs(const BeatGrid& grid, std::string_view mode, double tempo);

// The pairs of an export: none when per-beat markers are off or the song has no beats; the mode
// is `align_mode` when `align_downbeat` is on, else "none"; bars as long as the song's meter.
std::optional<std::vector<WarpPair>> warp_pairs_for(const models::ProcessingManifest& manifest,
                                                    const config::TavrinPrepConfig& config, double tempo);

// The warp markers of one clip of `duration` seconds, `end_beats` long at the song's tempo
// (`beats_per_second`). They rise strictly in seconds and in beats:
// - the pairs within 0..duration (+1 ms), each later and higher than the one kept before it (to six
//   decimals); pairs that would go back are dropped;
// - when the first of them lies after the clip start, a marker at 0 s that continues it at the
//   song's tempo (left out when that would fall before beat 0);
// - when the last lies before the clip's end, a marker at the end on the slope of the last two;
// - with fewer than two pairs, or none left: (0, 0) and (duration, end_beats).
std::vector<WarpPair> clip_warp_markers(double duration, double end_beats, const std::vector<WarpPair>& pairs,
                                        double beats_per_second);

} // namespace ferrow::als
