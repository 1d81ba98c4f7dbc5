/*
 * Writes random songs with encode_midi, reads them back with read_midi and checks that no
 * instrument or note is lost or changed. RandomSong builds each song from a seed, and
 * expect_same_notes pairs the notes up. Times are stored as whole ticks, so they may shift
 * slightly, and a TempoMap of the written song sets how far.
 */
#include "midi/midi_reader.hpp"
#include "midi/midi_writer.hpp"
#include "midi/tempo_map.hpp"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numeric>
#include <random>

namespace ferrow::midi
{
namespace
{

// Draws a whole song from one seeded generator. All draws share rng_, so adding, removing or
// reordering a draw changes every later value and with it the song a seed stands for.
class RandomSong
{
public:
    explicit RandomSong(unsigned seed) : rng_(seed) {}

    MidiFile file()
    {
        MidiFile file;
        // The resolutions range from coarse to fine: a tick lasts 62.5 ms at 24 per quarter and 40
        // BPM, but only 0.25 ms at 1000 per quarter and 240 BPM.
        file.resolution = pick<int>({24, 96, 220, 480, 960, 1000});
        const int tempo_count = uniform(1, 5);
        for (int i = 0; i < tempo_count; ++i)
            file.tempo_changes.push_back(
                TempoChange::from_bpm(uniform(0, file.resolution * 100), uniform_real(40.0, 240.0)));
        // Ticks are drawn in random order, so the changes are sorted before the writer and the
        // TempoMap use them.
        std::sort(file.tempo_changes.begin(), file.tempo_changes.end(),
                  [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
        const int instrument_count = uniform(1, 6);
        for (int i = 0; i < instrument_count; ++i)
            file.instruments.push_back(instrument(i));
        return file;
    }

private:
    Instrument instrument(int index)
    {
        Instrument instrument;
        instrument.is_drum = uniform(0, 3) == 0;
        instrument.program = uniform(0, 127);
        instrument.name = "part " + std::to_string(index);
        // At least one note, so the instrument counts compared later never hinge on an instrument
        // without notes.
        const int note_count = uniform(1, 80);
        for (int i = 0; i < note_count; ++i)
        {
            const double start = uniform_real(0.0, 60.0);
            // About one note in ten has no length, so its start and end share a tick.
            const double length = uniform(0, 9) == 0 ? 0.0 : uniform_real(0.001, 4.0);
            // Velocity starts at 1 because a note-on with velocity 0 reads as a note-off.
            instrument.notes.push_back({uniform(0, 127), uniform(1, 127), start, start + length});
        }
        keep_same_pitch_notes_ending_in_start_order(instrument.notes);
        return instrument;
    }

    // MIDI pairs note-offs with the earliest open note of a pitch, so a note nested inside a
    // longer one of the same pitch cannot be told apart; overlaps of any other kind can.
    static void keep_same_pitch_notes_ending_in_start_order(std::vector<Note>& notes)
    {
        // Sorts indices instead of notes, so the list itself stays in the order it was drawn.
        std::vector<std::size_t> order(notes.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(
            order.begin(), order.end(),
            [&](std::size_t a, std::size_t b)
            { return std::tie(notes[a].pitch, notes[a].start) < std::tie(notes[b].pitch, notes[b].start); });
        for (std::size_t i = 1; i < order.size(); ++i)
        {
            const Note& previous = notes[order[i - 1]];
            Note& note = notes[order[i]];
            // The previous end may already have been raised, so the latest end passes along the
            // whole pitch. With notes at 1.0..4.0 and 2.0..3.0, the second becomes 2.0..4.0.
            if (note.pitch == previous.pitch)
                note.end = std::max(note.end, previous.end);
        }
    }

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    double uniform_real(double low, double high)
    {
        return std::uniform_real_distribution<double>(low, high)(rng_);
    }
    template <typename T>
    T pick(std::initializer_list<T> values)
    {
        // Both bounds of uniform are inclusive, hence the - 1. The list must not be empty.
        return *(values.begin() + uniform(0, static_cast<int>(values.size()) - 1));
    }

    std::mt19937 rng_;
};

// Whether two times lie within one tick of the original file at that point of its tempo map.
bool within_one_tick(const TempoMap& tempo, double expected, double actual)
{
    const std::int64_t tick = tempo.tick_at(expected);
    const double before = tempo.seconds_at(tick) - tempo.seconds_at(std::max<std::int64_t>(tick - 1, 0));
    const double after = tempo.seconds_at(tick + 1) - tempo.seconds_at(tick);
    // A tempo change on this tick makes the ticks on either side differ, so the longer one counts.
    // At tick 0 the clamp above makes before zero, and after decides.
    return std::abs(actual - expected) <= std::max(before, after);
}

// Ignores the order of notes. The equal counts and the removal of each match ensure that no read
// note stands in for two written ones. A failed assertion leaves only this function, so the caller
// goes on to the next instrument.
void expect_same_notes(std::vector<Note> written, std::vector<Note> read, const TempoMap& tempo)
{
    ASSERT_EQ(written.size(), read.size());
    for (const Note& note : written)
    {
        const auto match = std::find_if(read.begin(), read.end(),
                                        [&](const Note& candidate)
                                        {
                                            return candidate.pitch == note.pitch &&
                                                   candidate.velocity == note.velocity &&
                                                   within_one_tick(tempo, note.start, candidate.start) &&
                                                   within_one_tick(tempo, note.end, candidate.end);
                                        });
        ASSERT_NE(match, read.end()) << "lost note " << note.pitch << " at " << note.start << ".."
                                     << note.end;
        read.erase(match);
    }
}

TEST(MidiRoundTrip, RandomFilesKeepEveryNoteToWithinOneTick)
{
    for (unsigned seed = 1; seed <= 200; ++seed)
    {
        // Adds the seed to any failure message, so the song can be built again.
        SCOPED_TRACE("seed " + std::to_string(seed));
        const MidiFile written = RandomSong(seed).file();
        const MidiFile read = read_midi(encode_midi(written));
        const TempoMap tempo(written.resolution, written.tempo_changes);
        // Stops the test on a mismatch, since the loop below indexes both lists together.
        ASSERT_EQ(read.instruments.size(), written.instruments.size());
        for (std::size_t i = 0; i < written.instruments.size(); ++i)
        {
            EXPECT_EQ(read.instruments[i].name, written.instruments[i].name);
            EXPECT_EQ(read.instruments[i].program, written.instruments[i].program);
            EXPECT_EQ(read.instruments[i].is_drum, written.instruments[i].is_drum);
            expect_same_notes(written.instruments[i].notes, read.instruments[i].notes, tempo);
        }
    }
}

} // namespace
} // namespace ferrow::midi
