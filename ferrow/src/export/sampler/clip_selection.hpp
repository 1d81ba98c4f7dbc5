// Ordering, de-duplicating and thinning clip candidates.
#pragma once

#include "export/sampler/detected_clip.hpp"

#include <cstddef>
#include <vector>

namespace ferrow::sampler
{

// The candidate order: section priority, stem priority, loops before other kinds, earlier start beat,
// then higher confidence.
bool clip_sort_less(const DetectedClip& a, const DetectedClip& b);

// Goes through the candidates by confidence, highest first (ties keep their order), and drops each
// one that repeats a kept candidate: same stem type and kind (never one-shots, which are picked one
// per sound), lengths within 0.25 beats and
// fingerprint similarity of at least 0.965. The rest come back in the candidate order.
std::vector<DetectedClip> dedupe_clips(std::vector<DetectedClip> clips);

// Drops each loop that starts where a longer loop of the same stem starts (within 1 ms) and sounds
// like it (fingerprint similarity of at least 0.965): one bar of a steady groove is the same loop as
// its four bars. The rest keep their order.
std::vector<DetectedClip> drop_repeated_shorter_loops(std::vector<DetectedClip> clips);

// At most `limit` candidates, shared fairly between stem types: each stem type's candidates by
// confidence, the types by stem priority, taken in turn one at a time (a type that runs out leaves the
// rotation at once). Returned in the candidate order; a set within the limit comes back unchanged.
std::vector<DetectedClip> limit_clip_set(std::vector<DetectedClip> clips, std::size_t limit);

} // namespace ferrow::sampler
