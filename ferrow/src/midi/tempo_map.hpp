#pragma once

#include "midi/midi_file.hpp"

#include <cstdint>
#include <vector>

namespace ferrow::midi
{

// Converts between ticks and seconds through a file's tempo changes.
class TempoMap
{
public:
    // Before the first change the tempo is 120 BPM; of several changes on one tick the last wins.
    TempoMap(int resolution, std::vector<TempoChange> changes);

    double seconds_at(std::int64_t tick) const;
    // The nearest tick to a time (times before 0 count from tick 0).
    std::int64_t tick_at(double seconds) const;

private:
    struct Segment
    {
        std::int64_t tick = 0;
        double seconds = 0.0;
        double seconds_per_tick = 0.0;
    };

    std::vector<Segment> segments_;
};

} // namespace ferrow::midi
