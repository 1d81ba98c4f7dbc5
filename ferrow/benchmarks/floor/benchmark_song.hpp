// The song the floor benchmark measures: a full mix and six stems of 44.1 kHz 24-bit PCM, as a
// generative-music service exports them, with the MIDI of drums, bass and keys.
#pragma once

#include "fixtures/song_spec.hpp"

#include <filesystem>

namespace ferrow::floor_benchmark
{

// About `seconds` long (whole bars at 120 BPM and a second of ring-out): a 4-bar intro, then
// verses and choruses of 8 bars by turns, so that sections and clips change as in a real song.
fixtures::SongSpec benchmark_song(double seconds);

// Writes benchmark_song(seconds) with six stems into `folder`.
void write_benchmark_song(const std::filesystem::path& folder, double seconds);

} // namespace ferrow::floor_benchmark
