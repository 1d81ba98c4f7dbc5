/*
 * Tests the generated demo songs that other tests can build on, by comparing the computed timing
 * with what is really in the files. A SongSpec goes in, write_song produces audio and MIDI, and
 * the returned truth says where beats and sounds must lie. The written files are then read back
 * through discovery, the WAV reader and the MIDI reader. Agreement between them shows that the
 * truth can serve as the expected value.
 */
#include "discovery.hpp"
#include "fixtures/arrangement.hpp"
#include "fixtures/song_writer.hpp"
#include "fixtures/temp_dir.hpp"
#include "midi/midi_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ferrow::fixtures
{
namespace
{

namespace fs = std::filesystem;
using models::StemType;

TEST(SongTruth, PlacesThePickupBeforeBeatOneAfterTheSilence)
{
    SongSpec spec;
    spec.bpm = 120.0;
    spec.bars = 2;
    spec.leading_silence = 0.25;
    spec.pickup = true;

    const SongTruth truth = song_truth(spec);

    EXPECT_DOUBLE_EQ(truth.seconds_per_beat, 0.5);
    EXPECT_DOUBLE_EQ(truth.first_sound_time, 0.25);
    // The pickup lasts one beat, so beat one falls at 0.25 + 0.5 = 0.75 seconds.
    EXPECT_DOUBLE_EQ(truth.downbeat_time, 0.75);
    // Two bars of four beats plus the pickup beat make nine.
    ASSERT_EQ(truth.beat_times.size(), 9U);
    EXPECT_DOUBLE_EQ(truth.beat_times.front(), 0.25);
    // The last beat lies seven beats after the first downbeat, at 4.25 seconds.
    EXPECT_DOUBLE_EQ(truth.beat_times.back(), 0.75 + 7 * 0.5);
    EXPECT_EQ(truth.bar_downbeat_times, (std::vector<double>{0.75, 2.75}));
    // The 4.0 is the length of two bars of 2.0 seconds each, and the tail follows after them.
    EXPECT_EQ(truth.frames, frame_at(0.75 + 4.0 + spec.tail_seconds, spec.sample_rate));
}

// Root mean square level over a time window. Samples are interleaved in two channels, hence the
// factor 2: 0.05 seconds at 48000 Hz are 2400 frames or 4800 samples. The window must cover at
// least one frame and end within the audio.
double rms(const AudioData& audio, double from, double seconds)
{
    const auto first = static_cast<std::size_t>(frame_at(from, audio.sample_rate)) * 2;
    const auto count = static_cast<std::size_t>(frame_at(seconds, audio.sample_rate)) * 2;
    double sum = 0.0;
    for (std::size_t i = first; i < first + count; ++i)
    {
        const auto sample = static_cast<double>(audio.samples[i]);
        sum += sample * sample;
    }
    return std::sqrt(sum / static_cast<double>(count));
}

struct SongCase
{
    double bpm;
    int rate;
    SampleFormat format;
    // The name that discovery reports for the format above. The two are set by hand and have to
    // agree.
    const char* subtype;
    double leading_silence;
    bool pickup;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SongCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const SongCase& song, std::ostream* out)
{
    *out << song.bpm << " BPM, " << song.rate << " Hz, " << song.subtype;
}

class GeneratedSong : public testing::TestWithParam<SongCase>
{
};

TEST_P(GeneratedSong, IsAStandardExportWithSoundsWhereTheTruthSays)
{
    const SongCase& song_case = GetParam();
    const TempDir temp;
    SongSpec spec;
    spec.bpm = song_case.bpm;
    spec.sample_rate = song_case.rate;
    spec.format = song_case.format;
    spec.bars = 4;
    spec.leading_silence = song_case.leading_silence;
    spec.pickup = song_case.pickup;

    const SongFiles song = write_song(temp.path() / "Demo Song", spec);
    const auto inventory = discovery::discover_project(song.folder);

    EXPECT_EQ(inventory.song_title, "Demo Song");
    EXPECT_TRUE(inventory.warnings.empty());
    ASSERT_TRUE(inventory.full_mix.has_value());
    EXPECT_EQ(inventory.full_mix->path, song.full_mix);
    EXPECT_EQ(inventory.full_mix->sample_rate, song_case.rate);
    EXPECT_EQ(inventory.full_mix->subtype, song_case.subtype);
    EXPECT_EQ(inventory.full_mix->frames, song.truth.frames);
    ASSERT_EQ(inventory.stems.size(), 3U);
    EXPECT_EQ(inventory.stems[0].stem_type, StemType::DRUMS);
    EXPECT_EQ(inventory.stems[1].stem_type, StemType::BASS);
    EXPECT_EQ(inventory.stems[2].stem_type, StemType::KEYBOARD);
    ASSERT_EQ(inventory.midi_files.size(), 3U);
    // Discovery lists the bass first, whereas write_song returns the drums first, so indices from
    // one list do not fit the other.
    EXPECT_EQ(inventory.midi_files[0].stem_type, StemType::BASS);

    const AudioData drums = read_audio(song.stems[0]);
    const AudioData mix = read_audio(song.full_mix);
    // Digital silence up to the first sound, then sound at once.
    const auto first_sound =
        static_cast<std::size_t>(frame_at(song.truth.first_sound_time, spec.sample_rate));
    // The index of the first sample that is not exactly zero, in either channel. For a silent mix
    // it equals the sample count, and the comparison below fails.
    const auto first_nonzero = static_cast<std::size_t>(
        std::find_if(mix.samples.begin(), mix.samples.end(), [](float s) { return s != 0.0F; }) -
        mix.samples.begin());
    EXPECT_EQ(first_nonzero / 2, first_sound);
    // Every bar starts with the kick: louder than the snare beats and the offbeats that follow.
    for (const double downbeat : song.truth.bar_downbeat_times)
    {
        const double beat = song.truth.seconds_per_beat;
        // Compares windows of 50 ms at the kick, one beat later and half a beat later. At 174 BPM
        // half a beat is still about 172 ms, so the windows do not overlap.
        EXPECT_GT(rms(drums, downbeat, 0.05), 1.5 * rms(drums, downbeat + beat, 0.05)) << downbeat;
        EXPECT_GT(rms(drums, downbeat, 0.05), 3.0 * rms(drums, downbeat + 0.5 * beat, 0.05)) << downbeat;
    }
}

// The cases vary tempo, rate, format, silence and pickup together. At 127.96 BPM and 44100 Hz a
// beat is about 20678.3 frames, so beats fall between frames and rounding is tested too.
INSTANTIATE_TEST_SUITE_P(SongFixtures, GeneratedSong,
                         testing::Values(SongCase{120.0, 48000, SampleFormat::FLOAT, "FLOAT", 0.0, false},
                                         SongCase{127.96, 44100, SampleFormat::PCM_24, "PCM_24", 0.5, true},
                                         SongCase{174.0, 44100, SampleFormat::PCM_16, "PCM_16", 1.25,
                                                  false}));

TEST(SongFixtures, FullMixIsTheSumOfTheStems)
{
    const TempDir temp;
    SongSpec spec;
    spec.bars = 2;
    const SongFiles song = write_song(temp.path() / "s", spec);
    const AudioData mix = read_audio(song.full_mix);
    std::vector<AudioData> stems;
    for (const auto& stem : song.stems)
    {
        stems.push_back(read_audio(stem));
    }
    float peak = 0.0F;
    for (std::size_t i = 0; i < mix.samples.size(); ++i)
    {
        // The small tolerance allows for float rounding in the sum.
        EXPECT_NEAR(mix.samples[i], stems[0].samples[i] + stems[1].samples[i] + stems[2].samples[i], 1e-6F);
        peak = std::max(peak, std::abs(mix.samples[i]));
    }
    // The lower bound rules out a nearly silent mix, which would pass the sum check trivially, and
    // the upper one keeps the mix below full scale.
    EXPECT_GT(peak, 0.3F);
    EXPECT_LE(peak, 0.95F);
}

TEST(SongFixtures, MidiFilesTellTheSameTimingAsTheAudio)
{
    const TempDir temp;
    SongSpec spec;
    spec.bpm = 97.0;
    spec.bars = 2;
    spec.leading_silence = 0.3;
    spec.pickup = true;
    const SongFiles song = write_song(temp.path() / "s", spec);

    const midi::MidiFile drums = midi::read_midi_file(song.midi_files.at(0));
    ASSERT_EQ(drums.tempo_changes.size(), 1U);
    // MIDI stores the tempo as whole microseconds per beat, 618557 for 97 BPM, so the value read
    // back is only nearly 97.
    EXPECT_NEAR(drums.tempo_changes[0].bpm(), 97.0, 0.001);
    ASSERT_EQ(drums.instruments.size(), 1U);
    EXPECT_TRUE(drums.instruments[0].is_drum);
    std::vector<double> kicks;
    for (const auto& note : drums.instruments[0].notes)
    {
        if (note.pitch == kick_note)
        {
            kicks.push_back(note.start);
        }
    }
    // One kick per bar is expected, and none on the pickup beat. The loop below relies on equal
    // lengths.
    ASSERT_EQ(kicks.size(), song.truth.bar_downbeat_times.size());
    for (std::size_t bar = 0; bar < kicks.size(); ++bar)
    {
        // Two milliseconds allow for rounding note times to MIDI ticks.
        EXPECT_NEAR(kicks[bar], song.truth.bar_downbeat_times[bar], 0.002) << bar;
    }

    const midi::MidiFile bass = midi::read_midi_file(song.midi_files.at(1));
    ASSERT_EQ(bass.instruments.size(), 1U);
    // The bass plays once on each beat including the pickup, 2 * 4 + 1 = 9 notes, so its first
    // note marks the first sound.
    ASSERT_EQ(bass.instruments[0].notes.size(), song.truth.beat_times.size());
    EXPECT_NEAR(bass.instruments[0].notes.front().start, song.truth.first_sound_time, 0.002);
}

TEST(SongFixtures, RejectsTitlesThatAreNoFileNames)
{
    const TempDir temp;
    SongSpec spec;
    spec.title = "../escape";
    EXPECT_THROW(write_song(temp.path() / "s", spec), std::invalid_argument);
    // The title has to be checked before anything is written, so not even the song folder may
    // exist.
    EXPECT_FALSE(fs::exists(temp.path() / "s"));
}

} // namespace
} // namespace ferrow::fixtures
