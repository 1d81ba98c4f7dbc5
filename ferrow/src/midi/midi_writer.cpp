/*
 * Turns a MidiFile held in seconds into the bytes of a format 1 file. Encoder first picks a tick
 * scale, multiplies the tempo changes by it and builds a TempoMap from them; later times in
 * seconds become ticks through that map, so the tempo data must be ready before any track is
 * built. A TrackBuilder per track takes events in whatever order they come, sorts them and writes
 * deltas. Values are range-checked on the way, and a failed check throws MidiError before any
 * bytes are returned.
 */
#include "midi/midi_writer.hpp"

#include "midi/file_bytes.hpp"
#include "midi/midi_error.hpp"
#include "midi/tempo_map.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <tuple>

namespace ferrow::midi
{
namespace
{

constexpr int min_written_resolution = 960;
// Largest delta that the MIDI file standard's four-byte limit can hold: 4 groups of 7 bits make 28
// bits, or 268,435,455 ticks.
constexpr std::int64_t max_delta = 0x0FFFFFFF;

// Both bounds are inclusive. The casts to narrower types further down rely on this check having
// run first, since a cast alone would silently drop high bits.
void check_range(std::int64_t value, std::int64_t low, std::int64_t high, const char* what)
{
    if (value < low || value > high)
        throw MidiError(fmt::format("Cannot write MIDI: {} {} is outside {}..{}", what, value, low, high));
}

// MIDI data bytes keep the top bit clear because a set top bit marks a status byte, so 128 or more
// would be read as a new event.
std::uint8_t data_byte(int value, const char* what)
{
    check_range(value, 0, 127, what);
    return static_cast<std::uint8_t>(value);
}

// Collects a track's events, then orders them by tick and encodes them with their deltas.
class TrackBuilder
{
public:
    // Within one tick events sort by rank, then by tiebreak, then by the order they were added.
    void add(std::int64_t tick, int rank, std::int64_t tiebreak, std::initializer_list<std::uint8_t> bytes)
    {
        // The offset is taken before the bytes are appended, so it points at the first of them.
        // Offsets stay valid when arena_ reallocates, which iterators or pointers would not.
        events_.push_back({tick, rank, tiebreak, arena_.size(), bytes.size()});
        arena_.insert(arena_.end(), bytes);
    }

    void add_meta(std::int64_t tick, int rank, std::uint8_t type, ByteView data)
    {
        // The length is unknown until the variable-length size prefix is written, so 0 holds its
        // place and is replaced after the payload is in the arena.
        events_.push_back({tick, rank, 0, arena_.size(), 0});
        arena_.insert(arena_.end(), {meta_status, type});
        append_vlq(arena_, data.size());
        arena_.insert(arena_.end(), data.begin(), data.end());
        events_.back().length = arena_.size() - events_.back().offset;
    }

    // Sorting moves only the small Pending records; the event bytes stay put in arena_ and are
    // copied out in sorted order. Ticks must not be negative, because the first delta is measured
    // from 0 and then cast to unsigned.
    Bytes encode()
    {
        // Stability keeps the order of addition for full ties, which lets the last of several
        // tempo changes on one tick stay last, matching how TempoMap chooses.
        std::stable_sort(
            events_.begin(), events_.end(),
            [](const Pending& a, const Pending& b)
            { return std::tie(a.tick, a.rank, a.tiebreak) < std::tie(b.tick, b.rank, b.tiebreak); });
        Bytes out;
        // Only a size estimate: two bytes per delta plus the four-byte end marker. Longer deltas
        // just make the vector grow.
        out.reserve(arena_.size() + 2 * events_.size() + 4);
        std::int64_t previous = 0;
        for (const Pending& event : events_)
        {
            if (event.tick - previous > max_delta)
                throw MidiError(fmt::format("Cannot write MIDI: a gap of {} ticks between events is too long",
                                            event.tick - previous));
            append_vlq(out, static_cast<std::uint64_t>(event.tick - previous));
            const auto begin = arena_.begin() + static_cast<std::ptrdiff_t>(event.offset);
            out.insert(out.end(), begin, begin + static_cast<std::ptrdiff_t>(event.length));
            previous = event.tick;
        }
        // End-of-track meta event with a zero delta, so the track ends on the tick of its last
        // event.
        out.insert(out.end(), {0x00, meta_status, 0x2F, 0x00});
        return out;
    }

private:
    struct Pending
    {
        std::int64_t tick;
        int rank;
        std::int64_t tiebreak;
        std::size_t offset;
        std::size_t length;
    };

    Bytes arena_;
    std::vector<Pending> events_;
};

// Holds the MidiFile by reference, so the file must outlive the encoder.
class Encoder
{
public:
    explicit Encoder(const MidiFile& file)
        : file_(file), scale_(resolution_scale(file.resolution)), tempo_changes_(scaled_tempo_changes()),
          tempo_(file.resolution * scale_, tempo_changes_)
    {
    }

    Bytes encode()
    {
        const std::size_t track_count = file_.instruments.size() + 1;
        check_range(static_cast<std::int64_t>(track_count), 1, 0xFFFF, "track count");
        Bytes out;
        Bytes header;
        append_u16(header, 1);
        append_u16(header, static_cast<std::uint16_t>(track_count));
        append_u16(header, static_cast<std::uint16_t>(file_.resolution * scale_));
        append_chunk(out, "MThd", header);
        append_chunk(out, "MTrk", conductor_track());
        // Counts non-drum instruments only, so a drum instrument between two melodic ones does not
        // use up a melodic channel.
        std::size_t melodic = 0;
        for (const Instrument& instrument : file_.instruments)
            append_chunk(
                out, "MTrk",
                instrument_track(instrument, instrument.is_drum ? drum_channel : melodic_channel(melodic++)));
        return out;
    }

private:
    // Rounds the division up so the product reaches at least 960: 480 gives 1439 / 480 = 2 and is
    // written as 960, while 220 gives 1179 / 220 = 5 and is written as 1100. Anything from 960 up
    // gets factor 1, so the product stays within 0x7FFF and the header field's top bit stays
    // clear.
    static int resolution_scale(int resolution)
    {
        check_range(resolution, 1, 0x7FFF, "resolution");
        return (min_written_resolution + resolution - 1) / resolution;
    }

    // Spreads instruments over the 15 channels left after the drum channel by stepping over it.
    // Index 15 wraps to the channel of index 0, so from the sixteenth melodic instrument on
    // channels are shared.
    static int melodic_channel(std::size_t index)
    {
        const int channel = static_cast<int>(index % 15);
        return channel < drum_channel ? channel : channel + 1;
    }

    std::vector<TempoChange> scaled_tempo_changes() const
    {
        std::vector<TempoChange> scaled = file_.tempo_changes;
        for (TempoChange& change : scaled)
        {
            // Dividing the limit by the scale guarantees that the multiplication below cannot
            // overflow.
            check_range(change.tick, 0, std::numeric_limits<std::int64_t>::max() / scale_,
                        "tempo change tick");
            // The upper bound is what three bytes hold. Zero is refused because it would give a
            // segment of zero seconds per tick, by which TempoMap::tick_at would divide.
            check_range(change.microseconds_per_quarter, 1, 0xFFFFFF,
                        "tempo in microseconds per quarter note");
            change.tick *= scale_;
        }
        return scaled;
    }

    // Returns ticks at the raised resolution. NaN and infinity are tested explicitly, since NaN
    // would pass the comparison with 0 and has no tick to round to.
    std::int64_t tick_at(double seconds, const char* what) const
    {
        if (!std::isfinite(seconds) || seconds < 0.0)
            throw MidiError(fmt::format("Cannot write MIDI: {} at {} seconds", what, seconds));
        return tempo_.tick_at(seconds);
    }

    // Ranks order events sharing a tick: tempo, time signature, key signature, then text.
    Bytes conductor_track() const
    {
        TrackBuilder track;
        for (const TempoChange& change : tempo_changes_)
        {
            const std::uint32_t tempo = change.microseconds_per_quarter;
            // The tempo goes out as three bytes, high byte first: 500000 is 0x07A120 and becomes
            // 07 A1 20.
            track.add_meta(change.tick, 0, 0x51,
                           Bytes{static_cast<std::uint8_t>(tempo >> 16),
                                 static_cast<std::uint8_t>(tempo >> 8), static_cast<std::uint8_t>(tempo)});
        }
        for (const TimeSignature& signature : file_.time_signatures)
            track.add_meta(tick_at(signature.time, "time signature"), 1, 0x58,
                           time_signature_data(signature));
        for (const KeySignature& key : file_.key_signatures)
        {
            check_range(key.sharps, -7, 7, "key signature sharps");
            // Flats are stored as a two's complement byte, so -3 becomes 0xFD.
            track.add_meta(
                tick_at(key.time, "key signature"), 2, 0x59,
                Bytes{static_cast<std::uint8_t>(key.sharps), static_cast<std::uint8_t>(key.minor)});
        }
        for (const TextEvent& text : file_.text_events)
            track.add_meta(tick_at(text.time, "text event"), 3, static_cast<std::uint8_t>(text.kind),
                           {reinterpret_cast<const std::uint8_t*>(text.text.data()), text.text.size()});
        return track.encode();
    }

    static Bytes time_signature_data(const TimeSignature& signature)
    {
        check_range(signature.numerator, 1, 255, "time signature numerator");
        if (signature.denominator < 1 || !std::has_single_bit(static_cast<unsigned>(signature.denominator)))
            throw MidiError(
                fmt::format("Cannot write MIDI: time signature denominator {} is not a power of two",
                            signature.denominator));
        // The format stores the denominator as a power of two, so 6/8 is written with numerator 6
        // and exponent 3. The single-bit test above makes the trailing zero count exact.
        const auto exponent =
            static_cast<std::uint8_t>(std::countr_zero(static_cast<unsigned>(signature.denominator)));
        return {static_cast<std::uint8_t>(signature.numerator), exponent, 24, 8};
    }

    Bytes instrument_track(const Instrument& instrument, int channel) const
    {
        // Order within one tick. Ends precede starts so a repeated pitch is released before it is
        // struck again, and controllers come between them so a new note sounds with the new
        // settings. A note whose start and end round to the same tick needs its end after its own
        // start, hence the last rank.
        enum Rank
        {
            setup,
            note_end,
            controller,
            note_start,
            instant_note_end
        };
        TrackBuilder track;
        if (!instrument.name.empty())
            track.add_meta(
                0, setup, 0x03,
                {reinterpret_cast<const std::uint8_t*>(instrument.name.data()), instrument.name.size()});
        const auto status = [channel](int type) { return static_cast<std::uint8_t>(type | channel); };
        track.add(0, setup, 0, {status(0xC0), data_byte(instrument.program, "program")});
        for (const Note& note : instrument.notes)
        {
            const std::uint8_t pitch = data_byte(note.pitch, "note pitch");
            // Velocity 0 is excluded because a note-on with velocity 0 means note-off in MIDI.
            check_range(note.velocity, 1, 127, "note velocity");
            const std::int64_t start = tick_at(note.start, "note start");
            const std::int64_t end = tick_at(note.end, "note end");
            // Compares seconds, not ticks, so a reversed note is caught even when both times round
            // to one tick.
            if (note.end < note.start)
                throw MidiError(
                    fmt::format("Cannot write MIDI: note {} ends at {} s before it starts at {} s",
                                note.pitch, note.end, note.start));
            // An earlier-ending note starts first so that readers pair the note-offs with the right note-ons.
            track.add(start, note_start, end,
                      {status(0x90), pitch, static_cast<std::uint8_t>(note.velocity)});
            track.add(end, end == start ? instant_note_end : note_end, 0, {status(0x80), pitch, 0});
        }
        for (const ControlChange& change : instrument.control_changes)
            track.add(tick_at(change.time, "control change"), controller, 0,
                      {status(0xB0), data_byte(change.number, "controller number"),
                       data_byte(change.value, "controller value")});
        for (const PitchBend& bend : instrument.pitch_bends)
        {
            check_range(bend.pitch, -8192, 8191, "pitch bend");
            // Shifts the signed bend to 0..16383 and splits it into two 7-bit halves, low half
            // first: a centred bend of 0 becomes 8192, sent as 0 and 64.
            const int value = bend.pitch + 8192;
            track.add(tick_at(bend.time, "pitch bend"), controller, 0,
                      {status(0xE0), static_cast<std::uint8_t>(value & 0x7F),
                       static_cast<std::uint8_t>(value >> 7)});
        }
        return track.encode();
    }

    // Declaration order matters: members are initialised in this order, and scaling the tempo
    // changes needs file_ and scale_, while tempo_ needs both scale_ and the scaled changes.
    const MidiFile& file_;
    int scale_;
    std::vector<TempoChange> tempo_changes_;
    TempoMap tempo_;
};

} // namespace

Bytes encode_midi(const MidiFile& file)
{
    return Encoder(file).encode();
}

// Encoding finishes before the write function is called, so a MidiError leaves the path untouched.
void write_midi_file(const std::filesystem::path& path, const MidiFile& file)
{
    write_file_bytes(path, encode_midi(file));
}

} // namespace ferrow::midi
