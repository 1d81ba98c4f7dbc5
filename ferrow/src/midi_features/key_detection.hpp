// The song's key from its notes, and moving pitches onto that key's scale.
#pragma once

#include "midi/midi_file.hpp"

#include <array>
#include <string>
#include <string_view>

namespace ferrow::features
{

struct Scale
{
    std::string_view name;
    std::array<int, 7> intervals; // semitones above the root
};

// In the order key detection tries them.
inline constexpr std::array<Scale, 3> scales{{
    {"major", {0, 2, 4, 5, 7, 9, 11}},
    {"minor", {0, 2, 3, 5, 7, 8, 10}},
    {"harmonic_minor", {0, 2, 3, 5, 7, 8, 11}},
}};

struct Key
{
    int root = 0; // pitch class, 0 = C
    Scale scale = scales[0];
    double confidence = 0.0;

    std::string text() const; // "F# minor"
    bool contains(int pitch) const;
};

// Pitch class name and octave: 60 is "C4", 61 "C#4".
std::string note_name(int pitch);

// The root and scale whose tones hold most of the sounding time of the non-drum notes.
Key _detect_key(const midi::MidiFile& file);

// The nearest pitch in the key's scale; of two equally near ones the lower. The result may lie
// outside 0..127 for pitches at the ends of the MIDI range.
int _snap_to_scale(int pitch, const Key& key);

} // namespace ferrow::features
