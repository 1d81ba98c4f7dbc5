#include "midi/midi_reader.hpp"

#include "midi/file_bytes.hpp"
#include "midi/midi_error.hpp"
#include "midi/tempo_map.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <map>

namespace ferrow::midi
{
namespace
{

constexpr std::uint8_t meta_end_of_track = 0x2F;
constexpr std::uint8_t meta_tempo = 0x51;
constexpr std::uint8_t meta_time_signature = 0x58;
constexpr std::uint8_t meta_key_signature = 0x59;

struct Layout
{
    int resolution = 0;
    std::vector<Chunk> tracks;
};

Layout read_layout(ByteView bytes)
{
    const std::vector<Chunk> chunks = split_chunks(bytes);
    if (chunks.empty() || chunks.front().type != "MThd")
        throw MidiError("Not a Standard MIDI File: it does not start with an MThd header");
    const ByteView header = chunks.front().data;
    if (header.size() < 6)
        throw MidiError("Malformed MIDI: header chunk is shorter than 6 bytes");
    const std::uint16_t format = read_u16(header, 0);
    // Bytes 2 and 3 hold the declared number of tracks, which is not consulted: the MTrk chunks
    // found decide.
    const std::uint16_t division = read_u16(header, 4);
    if (format > 2)
        throw MidiError(fmt::format("Unsupported MIDI file format {}", format));
    if ((division & 0x8000u) != 0)
        throw MidiError("Unsupported MIDI time division: SMPTE frames instead of ticks per quarter note");
    if (division == 0)
        throw MidiError("Malformed MIDI: time division of 0 ticks per quarter note");

    Layout layout{division, {}};
    std::copy_if(chunks.begin() + 1, chunks.end(), std::back_inserter(layout.tracks),
                 [](const Chunk& chunk) { return chunk.type == "MTrk"; });
    return layout;
}

// The decoder builds keys as channel * 128 + pitch, so an unchecked pitch of 130 on channel 0
// would land on pitch 2 of channel 1.
void check_channel_event(const TrackEvent& event)
{
    if (event.status >= 0xF0)
        throw MidiError(fmt::format("Malformed MIDI: unsupported status byte 0x{:02X}", event.status));
    for (const std::uint8_t byte : event.data)
        if (byte > 0x7F)
            throw MidiError(fmt::format("Malformed MIDI: data byte 0x{:02X} out of range", byte));
}

// Visits the events of one track with their absolute ticks, up to its End of Track.
template <typename Visit>
void walk_track(const Chunk& track, std::size_t track_number, Visit&& visit)
{
    TrackEventWalker walker(track.data);
    std::int64_t tick = 0;
    try
    {
        while (!walker.done())
        {
            const TrackEvent event = walker.next();
            tick += event.delta;
            // Thrown before the visit, so visitors can rely on an event's data being complete.
            if (event.truncated)
                throw MidiError("Malformed MIDI: track ends inside an event");
            // Returning here skips the length check below: a track cut off after its End of Track
            // has lost no event. A track without one is accepted if all its declared bytes are
            // there.
            if (event.kind == EventKind::meta && event.meta_type == meta_end_of_track)
                return;
            if (event.kind == EventKind::channel)
                check_channel_event(event);
            visit(tick, event);
        }
    }
    catch (const MidiError& error)
    {
        // Errors thrown by the visitor pass through here too and so gain the track number.
        throw MidiError(fmt::format("{} (track {})", error.what(), track_number));
    }
    if (track.data.size() < track.declared_length)
        throw MidiError(fmt::format("Malformed MIDI: track {} is truncated ({} of {} bytes)", track_number,
                                    track.data.size(), track.declared_length));
}

// Call this before indexing the data of a meta event, whose length comes from the file.
void require_length(const TrackEvent& event, std::size_t length, const char* what)
{
    if (event.data.size() != length)
        throw MidiError(fmt::format("Malformed MIDI: {} meta event with {} data bytes instead of {}", what,
                                    event.data.size(), length));
}

std::vector<TempoChange> read_tempo_changes(const Layout& layout)
{
    std::vector<TempoChange> changes;
    for (std::size_t i = 0; i < layout.tracks.size(); ++i)
        walk_track(layout.tracks[i], i + 1,
                   [&](std::int64_t tick, const TrackEvent& event)
                   {
                       if (event.kind != EventKind::meta || event.meta_type != meta_tempo)
                           return;
                       require_length(event, 3, "tempo");
                       // The high byte comes first: 07 A1 20 is 500000, which is 120 BPM.
                       const std::uint32_t tempo = (std::uint32_t{event.data[0]} << 16) |
                                                   (std::uint32_t{event.data[1]} << 8) |
                                                   std::uint32_t{event.data[2]};
                       // A tempo of 0 would give ticks no duration and make bpm() infinite.
                       if (tempo == 0)
                           throw MidiError("Malformed MIDI: tempo of 0 microseconds per quarter note");
                       changes.push_back({tick, tempo});
                   });
    // The sort must be stable: tempi on one tick then keep their order by track and by place in
    // the track, which the loop below needs to let the last one win.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    // Of several tempi on one tick the last one is the one that holds.
    std::vector<TempoChange> distinct;
    for (const TempoChange& change : changes)
    {
        if (!distinct.empty() && distinct.back().tick == change.tick)
            distinct.back() = change;
        else
            distinct.push_back(change);
    }
    return distinct;
}

KeySignature decode_key_signature(const TrackEvent& event, double time)
{
    require_length(event, 2, "key signature");
    // A signed byte, so 0xFD is -3, meaning three flats.
    const int sharps = static_cast<std::int8_t>(event.data[0]);
    const int mode = event.data[1];
    // These are the limits the key signature sanitizer uses, so a file it has cleaned of such
    // events does not fail here.
    if (sharps < -7 || sharps > 7 || mode > 1)
        throw MidiError(fmt::format("Could not decode key with {} {} and mode {}", std::abs(sharps),
                                    sharps < 0 ? "flats" : "sharps", mode));
    return {sharps, mode == 1, time};
}

TimeSignature decode_time_signature(const TrackEvent& event, double time)
{
    require_length(event, 4, "time signature");
    const int numerator = event.data[0];
    const int exponent = event.data[1];
    // The file stores the denominator as a power of two, so 6 and 3 mean 6/8. An exponent of 30
    // gives the largest power of two an int holds.
    if (numerator == 0 || exponent > 30)
        throw MidiError(
            fmt::format("Malformed MIDI: impossible time signature {}/2^{}", numerator, exponent));
    return {numerator, 1 << exponent, time};
}

// The kinds run without a gap from 0x01 to 0x09, so a type that passes can be cast to TextKind.
bool is_text_meta(std::uint8_t meta_type)
{
    return meta_type >= static_cast<std::uint8_t>(TextKind::text) &&
           meta_type <= static_cast<std::uint8_t>(TextKind::device_name);
}

// Builds the instruments of one track and collects its file-wide meta events.
class TrackDecoder
{
public:
    // Names of the first track count as the song's when that track holds no instrument.
    TrackDecoder(MidiFile& file, const TempoMap& tempo, bool first_track)
        : file_(file), tempo_(tempo), first_(file.instruments.size()), first_track_(first_track)
    {
    }

    void on_event(std::int64_t tick, const TrackEvent& event)
    {
        const double time = tempo_.seconds_at(tick);
        if (event.kind == EventKind::channel)
            on_channel_event(time, event);
        else if (event.kind == EventKind::meta)
            on_meta_event(time, event);
    }

    // Call once, after the track's last event: erasing notes shifts the positions that open notes
    // refer to.
    void finish()
    {
        // Notes that never ended are dropped.
        for (std::size_t i = first_; i < file_.instruments.size(); ++i)
            std::erase_if(file_.instruments[i].notes, [](const Note& note) { return std::isnan(note.end); });
        // No instrument was added by this track. Its names then go to the file's text events if it
        // is the first track and are dropped otherwise.
        if (first_ == file_.instruments.size())
        {
            if (first_track_)
                file_.text_events.insert(file_.text_events.end(), track_names_.begin(), track_names_.end());
            return;
        }
        // The first name goes to all instruments of the track; further names are not used.
        for (std::size_t i = first_; i < file_.instruments.size() && !track_names_.empty(); ++i)
            file_.instruments[i].name = track_names_.front().text;
    }

private:
    // Holds indices because both vectors grow while notes are open, which would leave pointers
    // dangling.
    struct OpenNote
    {
        std::size_t instrument = 0;
        std::size_t note = 0;
    };

    // The open notes of one channel and pitch, earliest first.
    struct OpenQueue
    {
        std::vector<OpenNote> notes;
        // Entries before this one have already ended; moving it on saves erasing from the front of
        // the vector.
        std::size_t head = 0;
    };

    void on_meta_event(double time, const TrackEvent& event)
    {
        if (event.meta_type == meta_time_signature)
            file_.time_signatures.push_back(decode_time_signature(event, time));
        else if (event.meta_type == meta_key_signature)
            file_.key_signatures.push_back(decode_key_signature(event, time));
        else if (is_text_meta(event.meta_type))
        {
            TextEvent text{
                static_cast<TextKind>(event.meta_type), {event.data.begin(), event.data.end()}, time};
            // Track names wait here because only finish() knows whether they belong to instruments
            // or to the song.
            auto& target = text.kind == TextKind::track_name ? track_names_ : file_.text_events;
            target.push_back(std::move(text));
        }
    }

    void on_channel_event(double time, const TrackEvent& event)
    {
        const int channel = event.status & 0x0F;
        const int first = event.data[0];
        // Program changes and channel pressure carry a single data byte.
        const int second = event.data.size() > 1 ? event.data[1] : 0;
        switch (event.status & 0xF0)
        {
        // A note-on with velocity 0 counts as a note-off and falls through to that case.
        case 0x90:
            if (second > 0)
            {
                note_on(channel, first, second, time);
                break;
            }
            [[fallthrough]];
        case 0x80:
            note_off(channel, first, time);
            break;
        case 0xB0:
            instrument(channel).control_changes.push_back({first, second, time});
            break;
        case 0xC0:
            // Creates no instrument, so a program change without later events leaves no empty one.
            // Notes already open stay with the instrument they started on.
            programs_[static_cast<std::size_t>(channel)] = first;
            break;
        case 0xE0:
            // The low seven bits come first: 00 40 gives 64 * 128 - 8192 = 0, the centre, and 7F
            // 7F gives 8191.
            instrument(channel).pitch_bends.push_back({((second << 7) | first) - 8192, time});
            break;
        default:
            break; // aftertouch carries nothing the model keeps
        }
    }

    void note_on(int channel, int pitch, int velocity, double time)
    {
        const std::size_t index = instrument_index(channel);
        auto& notes = file_.instruments[index].notes;
        // A NaN end marks the note as still sounding; note_off replaces it, and finish() erases
        // notes that keep it.
        notes.push_back({pitch, velocity, time, std::numeric_limits<double>::quiet_NaN()});
        open_[channel * 128 + pitch].notes.push_back({index, notes.size() - 1});
    }

    // First in, first out, as the Standard MIDI File convention, synthesizers, miditoolkit and
    // midifile pair notes: a note-off ends the earliest open note of its channel and key. So a note
    // that begins on the note-off's own tick (the next note, written before the previous one's
    // note-off) stays open, a note-on and note-off on one tick make a note of no length, and notes
    // of one key that overlap keep their own lengths (midi_writer.cpp orders its events for this).
    void note_off(int channel, int pitch, double time)
    {
        OpenQueue& open = open_[channel * 128 + pitch];
        if (open.head == open.notes.size())
            return;
        const OpenNote& earliest = open.notes[open.head++];
        file_.instruments[earliest.instrument].notes[earliest.note].end = time;
        // Emptied once all its notes have ended, so the queue does not grow through the whole
        // track. This comes after the last use of the reference above, which points into the
        // vector.
        if (open.head == open.notes.size())
        {
            open.notes.clear();
            open.head = 0;
        }
    }

    // The reference holds only until another instrument is added, so use it at once and do not
    // store it.
    Instrument& instrument(int channel) { return file_.instruments[instrument_index(channel)]; }

    // Each pair of channel and program gets one instrument within a track: channel 2 with program
    // 5 has the key 261. Returning to an earlier program finds its instrument again, while the
    // same pair in another track gets a new one.
    std::size_t instrument_index(int channel)
    {
        const int program = programs_[static_cast<std::size_t>(channel)];
        // Stores the current size as the index, which is where the push_back below puts the new
        // instrument.
        const auto [it, created] =
            instruments_.try_emplace(channel * 128 + program, file_.instruments.size());
        if (created)
            file_.instruments.push_back({program, channel == drum_channel, {}, {}, {}, {}});
        return it->second;
    }

    MidiFile& file_;
    const TempoMap& tempo_;
    // The number of instruments before this track, and so the index of the first one it adds.
    std::size_t first_;
    bool first_track_;
    // Starts at program 0 for all channels in each track; a program change in one track does not
    // reach the next.
    std::array<int, 16> programs_{};
    std::map<int, std::size_t> instruments_;
    std::map<int, OpenQueue> open_;
    std::vector<TextEvent> track_names_;
};

template <typename T>
void sort_by_time(std::vector<T>& items)
{
    // Events at the same time keep the order of their tracks. The lists were filled track by
    // track, so times can step back where a new track begins.
    std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.time < b.time; });
}

} // namespace

MidiFile read_midi(ByteView bytes)
{
    const Layout layout = read_layout(bytes);
    MidiFile file;
    file.resolution = layout.resolution;
    file.tempo_changes = read_tempo_changes(layout);
    const TempoMap tempo(file.resolution, file.tempo_changes);
    for (std::size_t i = 0; i < layout.tracks.size(); ++i)
    {
        // Made only after the previous decoder has finished, since it takes the current number of
        // instruments as its starting point.
        TrackDecoder decoder(file, tempo, i == 0);
        walk_track(layout.tracks[i], i + 1,
                   [&](std::int64_t tick, const TrackEvent& event) { decoder.on_event(tick, event); });
        decoder.finish();
    }
    sort_by_time(file.time_signatures);
    sort_by_time(file.key_signatures);
    sort_by_time(file.text_events);
    return file;
}

MidiFile read_midi_file(const std::filesystem::path& path)
{
    return read_midi(read_file_bytes(path));
}

} // namespace ferrow::midi
