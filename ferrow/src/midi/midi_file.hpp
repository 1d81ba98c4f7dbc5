#pragma once

// The in-memory MIDI file: instruments with notes, control changes and pitch bends in seconds,
// plus the file-wide tempo map (in ticks), signatures and text events.

#include <cstdint>
#include <string>
#include <vector>

namespace ferrow::midi
{

inline constexpr int drum_channel = 9;                                    // channel 10 when counted from 1
inline constexpr std::uint32_t default_microseconds_per_quarter = 500000; // 120 BPM

struct Note
{
    int pitch = 60;
    int velocity = 100;
    double start = 0.0; // seconds
    double end = 0.0;   // seconds

    double duration() const { return end - start; }
};

struct ControlChange
{
    int number = 0;
    int value = 0;
    double time = 0.0;
};

struct PitchBend
{
    int pitch = 0; // -8192..8191
    double time = 0.0;
};

struct Instrument
{
    int program = 0;
    bool is_drum = false;
    std::string name;
    std::vector<Note> notes;
    std::vector<ControlChange> control_changes;
    std::vector<PitchBend> pitch_bends;
};

struct TempoChange
{
    std::int64_t tick = 0;
    std::uint32_t microseconds_per_quarter = default_microseconds_per_quarter;

    double bpm() const { return 60e6 / microseconds_per_quarter; }
    static TempoChange from_bpm(std::int64_t tick, double bpm);
};

struct TimeSignature
{
    int numerator = 4;
    int denominator = 4; // a power of two
    double time = 0.0;
};

struct KeySignature
{
    int sharps = 0; // negative for flats, -7..7
    bool minor = false;
    double time = 0.0;
};

// The text-like meta events a file may carry, by their meta type.
enum class TextKind : std::uint8_t
{
    text = 0x01,
    copyright = 0x02,
    track_name = 0x03,
    instrument_name = 0x04,
    lyric = 0x05,
    marker = 0x06,
    cue_point = 0x07,
    program_name = 0x08,
    device_name = 0x09,
};

struct TextEvent
{
    TextKind kind = TextKind::text;
    std::string text;
    double time = 0.0;
};

struct MidiFile
{
    int resolution = 480;                   // ticks per quarter note
    std::vector<TempoChange> tempo_changes; // by tick; 120 BPM applies before the first
    std::vector<TimeSignature> time_signatures;
    std::vector<KeySignature> key_signatures;
    std::vector<TextEvent> text_events; // a track name here names the song
    std::vector<Instrument> instruments;
};

} // namespace ferrow::midi
