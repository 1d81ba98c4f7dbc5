// MIDI files as evidence for beat 1: checked for tempo and offset before they are believed.
#include "analysis/bpm_detection.hpp"
#include "analysis/downbeat_midi.hpp"
#include "discovery/discovery.hpp"
#include "fixtures/song_writer.hpp"
#include "fixtures/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ferrow::downbeat
{
namespace
{
// Builds a file with one instrument. A tempo of 0 or less writes no tempo change, which leaves the
// MIDI default of 120 BPM in force.
midi::MidiFile file_at(double bpm, std::vector<midi::Note> notes = {}, bool drums = false)
{
    midi::MidiFile file;
    if (bpm > 0.0)
    {
        file.tempo_changes = {midi::TempoChange::from_bpm(0, bpm)};
    }
    file.instruments = {{0, drums, "part", std::move(notes), {}, {}}};
    return file;
}

// 120.9 is 0.75 % away from 120 and passes, while 122 is 1.7 % away and does not. Half and double
// tempo are accepted in both directions, but the ratio of 1.5 between 90 and 135 is not.
TEST(TempoAgrees, SameTempoOrAnotherMetricalLevelWithinOnePercent)
{
    struct Case
    {
        double midi_bpm; // 0: no tempo change, 120 BPM
        double audio_bpm;
        bool agrees;
    };
    const std::vector<Case> cases{{120.0, 120.0, true},  {120.0, 120.9, true}, {120.0, 122.0, false},
                                  {100.0, 120.0, false}, {87.0, 174.0, true},  {174.0, 87.0, true},
                                  {0.0, 120.0, true},    {0.0, 100.0, false},  {90.0, 135.0, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(tempo_agrees(file_at(c.midi_bpm), c.audio_bpm), c.agrees)
            << c.midi_bpm << " " << c.audio_bpm;
    }
    // The first tempo fits the audio perfectly, yet a later change to 140 BPM is enough to reject
    // the file, since no single tempo describes it.
    auto changing = file_at(120.0);
    changing.tempo_changes.push_back(midi::TempoChange::from_bpm(1920, 140.0));
    EXPECT_FALSE(tempo_agrees(changing, 120.0));
}

// An onset envelope at 100 frames per second with a hit every half second from `first`, accented
// every fourth, and the notes of that groove.
struct Groove
{
    std::vector<float> envelope;
    std::vector<midi::Note> notes;
};

Groove groove(double first, double seconds)
{
    Groove g;
    // A low floor instead of zero between the hits, so the envelope resembles one measured from
    // real audio.
    g.envelope.assign(static_cast<std::size_t>(seconds * 100.0), 0.05f);
    // Stops a second before the end, which keeps each index inside the envelope: with first 0.3
    // and 20 s the last hit is at 18.8 s.
    for (int i = 0; first + 0.5 * i < seconds - 1.0; ++i)
    {
        const double t = first + 0.5 * i;
        // The accent appears in the envelope as 2 against 1 and in the notes as velocity 120
        // against 80. Without it, equally spaced hits would look nearly the same after a shift by
        // a whole beat.
        g.envelope[static_cast<std::size_t>(std::lround(t * 100.0))] = i % 4 == 0 ? 2.0f : 1.0f;
        g.notes.push_back({36, i % 4 == 0 ? 120 : 80, t, t + 0.2});
    }
    return g;
}

// Takes the notes by value, so the caller's groove stays as it was for the next shift. Start and
// end move together to keep the lengths, and a negative shift may put the first notes before zero.
std::vector<midi::Note> shifted(std::vector<midi::Note> notes, double seconds)
{
    for (auto& note : notes)
    {
        note.start += seconds;
        note.end += seconds;
    }
    return notes;
}

// 1.5 s is exactly three beats, so the hits line up again and mainly the accents tell the wrong
// position from the right one. The other shifts fall between the beats.
TEST(MidiOffset, FindsTheShiftEvenByWholeBeats)
{
    const auto g = groove(0.3, 20.0);
    for (const double shift : {0.0, 1.5, -0.75, 1.37})
    {
        const auto offset = find_midi_offset(shifted(g.notes, shift), g.envelope, 100.0, 0.3);
        ASSERT_TRUE(offset.has_value()) << shift;
        // The offset is what must be added to the MIDI times to reach the audio, hence the
        // opposite sign. The tolerance is just over one envelope frame of 0.01 s.
        EXPECT_NEAR(offset->seconds, -shift, 0.011) << shift;
        EXPECT_GE(offset->fit, min_midi_fit) << shift;
    }
    // Without notes, or with an envelope that has no energy, there is nothing to match, and no
    // offset is returned rather than a made-up 0.
    EXPECT_FALSE(find_midi_offset({}, g.envelope, 100.0, 0.3).has_value());
    EXPECT_FALSE(find_midi_offset(g.notes, std::vector<float>(100, 0.0f), 100.0, 0.3).has_value());
}

// Four chords a bar apart at 120 BPM, bars starting on the beat `bar_phase` of `beats`.
std::vector<midi::Note> chord_notes(int bar_phase, double start, int bars)
{
    // The first pitch of each chord lies well below the other three and acts as the bass note, so
    // both harmony and bass change at the bar.
    const std::vector<std::vector<int>> progression{
        {36, 60, 64, 67}, {31, 55, 59, 62}, {33, 57, 60, 64}, {29, 53, 57, 60}};
    std::vector<midi::Note> notes;
    for (int bar = 0; bar < bars; ++bar)
    {
        const double t = start + 0.5 * bar_phase + 2.0 * bar;
        for (const int pitch : progression[static_cast<std::size_t>(bar) % 4])
        {
            // The chord ends 0.05 s before the next bar, so neighbouring chords do not overlap and
            // the change is sharp.
            notes.push_back({pitch, 90, t, t + 1.95});
        }
    }
    return notes;
}

TEST(MidiPhaseScores, HarmonyAndBassPointAtTheBarAndAnOffGridBarGridIsIgnored)
{
    std::vector<double> beats;
    for (int i = 0; i < 32; ++i)
    {
        beats.push_back(0.5 * i);
    }
    // Seven bars of 2 s fit inside the 16 s of beats even when the music starts on beat 3, at 1.5
    // s.
    for (const int bar_phase : {0, 1, 3})
    {
        const std::vector<midi::MidiFile> files{file_at(120.0, chord_notes(bar_phase, 0.0, 7))};
        EXPECT_EQ(make_cue("midi", midi_phase_scores(files, 0.0, beats), 1.0).phase,
                  static_cast<std::size_t>(bar_phase));
    }
    // Music 0.6 s into its file (not on the file's sixteenth grid, so the file's bars say nothing)
    // and moved back by the offset: the notes still decide.
    std::vector<double> late_beats;
    // The beats move by the same 0.6 s as the music, so the expected phase is still the one given
    // to chord_notes. A sixteenth at 120 BPM lasts 0.125 s, and 0.6 is 4.8 of them, which is what
    // puts the music off the grid.
    for (const double beat : beats)
    {
        late_beats.push_back(beat + 0.6);
    }
    const std::vector<midi::MidiFile> late{file_at(120.0, chord_notes(2, 0.6, 7))};
    const auto scores = midi_phase_scores(late, 0.0, late_beats);
    EXPECT_EQ(make_cue("midi", scores, 1.0).phase, 2u);
    // No files means no opinion: all four scores are zero, so a cue made from them would be flat.
    EXPECT_EQ(midi_phase_scores({}, 0.0, beats), (PhaseScores{}));
}

// A song whose drums kick on 1 and 3 after a pickup, so that the kick vote alone is unsure.
fixtures::SongSpec song(double midi_offset, double midi_bpm)
{
    // Everything but the MIDI offset and tempo is fixed, so differences between the cases below
    // come from the MIDI files alone.
    fixtures::SongSpec spec;
    spec.groove = fixtures::Groove::KICKS_ON_ONE_AND_THREE;
    spec.bpm = 120.0;
    spec.sample_rate = 22050;
    spec.bars = 10;
    spec.pickup = true;
    spec.leading_silence = 0.4;
    spec.midi_offset_seconds = midi_offset;
    spec.midi_bpm = midi_bpm;
    return spec;
}

// Beat 1 has to be right in each case. A delay must be measured and undone, and files in a foreign
// tempo must be dropped so that the remaining cues decide.
TEST(MidiCheck, ShiftedOrForeignTempoMidiDoesNotMislead)
{
    struct Case
    {
        const char* name;
        double midi_offset;
        double midi_bpm;
        bool used;
    };
    const std::vector<Case> cases{{"in place", 0.0, 0.0, true},
                                  {"1.5 s late (three beats)", 1.5, 0.0, true},
                                  {"another tempo", 0.0, 100.0, false}};
    for (const auto& c : cases)
    {
        const fixtures::TempDir dir;
        const auto files = fixtures::write_song(dir.path() / "Song", song(c.midi_offset, c.midi_bpm));
        const auto analysis = bpm_detection::analyze_rhythm(discovery::discover_project(files.folder));
        EXPECT_NEAR(analysis.result.downbeat_time, files.truth.downbeat_time, 0.07) << c.name;
        ASSERT_TRUE(analysis.downbeat.has_value()) << c.name;
        const auto& cues = analysis.downbeat->cues;
        const bool midi_cue =
            std::any_of(cues.begin(), cues.end(), [](const Cue& cue) { return cue.name == "midi"; });
        EXPECT_EQ(midi_cue, c.used) << c.name;
        // Rejected files still count as read. The foreign tempo of 100 against 120 BPM therefore
        // shows three files read and none used.
        EXPECT_EQ(analysis.midi_check.files_read, 3u) << c.name;
        EXPECT_EQ(analysis.midi_check.files_used, c.used ? 3u : 0u) << c.name;
        if (c.used)
        {
            EXPECT_TRUE(analysis.midi_check.trusted) << c.name;
            // Wider than in the unit test above, because here the onsets are measured from
            // rendered audio instead of being placed by hand.
            EXPECT_NEAR(analysis.midi_check.offset_seconds, -c.midi_offset, 0.03) << c.name;
            const auto midi =
                std::find_if(cues.begin(), cues.end(), [](const Cue& cue) { return cue.name == "midi"; });
            // Exact equality holds because both sides come from the same beat list, so the MIDI
            // cue must have chosen the very beat that won.
            EXPECT_EQ(analysis.result.beat_times[midi->phase], analysis.result.downbeat_time) << c.name;
        }
    }
}

} // namespace
} // namespace ferrow::downbeat
