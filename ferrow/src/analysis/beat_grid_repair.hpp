// Two corrections of a tracked beat grid that the tracker itself cannot see.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace ferrow::bpm_detection
{

// Kick energy (the power of the low bands per frame) summed halfway between consecutive beats, over
// the sum on the beats. Power rather than onset strength: a snare's rise out of silence looks as
// large as a kick's on a decibel scale, but carries far less low-frequency energy. Well above 1, the tracker
// has locked onto the backbeat of a grid twice as fast: a fast song read at half tempo, with the beats on the
// snares and the kicks in between. 0 with fewer than two beats or no kick energy on the midpoints.
double offbeat_kick_ratio(std::span<const float> kick, std::span<const std::size_t> beats);

// The beats before the first tracked one that still lie in the sound, at most `max_added`, spaced by
// `period` frames: the tracker drops leading beats weaker than the song's typical beat, and a song
// whose first sound is a lone kick at 0 s would otherwise lose its bar 1. A beat counts as in the
// sound when it is no more than a quarter period before `sound_start` (in frames) and not before
// frame 0.
std::vector<std::size_t> extend_to_sound_start(std::span<const std::size_t> beats, double period,
                                               double sound_start, std::size_t max_added = 3);

// An envelope's largest value within two frames of `frame` (0 beyond the envelope): a beat tracked
// a frame beside its hit still carries it.
double peak_near_beat(std::span<const float> envelope, std::size_t frame);

// The beats without leading and trailing ones that the music does not hold: a beat at either end is
// dropped while it carries no onset (its peak_near_beat stays below 30 % of the median over all
// beats) or lies further than a tenth of `period`
// from one period off its neighbour. A file that starts inside a sustained sound rises out of the
// silence before it in its first frame, and the tracker would otherwise hang a beat on that rise
// that no instrument plays, and make it beat 1.
std::vector<std::size_t> drop_invented_edge_beats(std::vector<std::size_t> beats, double period,
                                                  std::span<const float> onsets);

} // namespace ferrow::bpm_detection
