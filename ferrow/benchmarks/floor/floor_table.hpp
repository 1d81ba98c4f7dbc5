// The figures of one benchmark session and the table they are printed as.
#pragma once

#include "timed_run.hpp"

#include <string>
#include <vector>

namespace ferrow::floor_benchmark
{

// Medians over the repeats at one song length.
struct LengthFigures
{
    int scale = 1; // times the shortest song's length
    double song_seconds = 0.0;
    RunCost conversion_floor;    // ffmpeg converting the mix and stems, four at a time
    RunCost process;             // ferrow process
    RunCost export_sampler;      // ferrow export-sampler --process-first
    double analysis_floor = 0.0; // seconds to decode the tempo's source and take one STFT of it
    RunCost analyze;             // ferrow analyze
};

struct Goals
{
    double process = 1.5;        // × the conversion floor
    double export_sampler = 2.5; // × the conversion floor
    double analyze = 2.5;        // × the analysis floor
    double memory_growth = 1.3;  // peak memory at the longest song ÷ at the shortest
};

double median(std::vector<double> values);

// Each run's wall time, its floor, their ratio against the goal and its peak memory per length,
// then each run's peak memory at the longest length over the shortest.
std::string floor_table(const std::vector<LengthFigures>& lengths, const Goals& goals, int repeats);

} // namespace ferrow::floor_benchmark
