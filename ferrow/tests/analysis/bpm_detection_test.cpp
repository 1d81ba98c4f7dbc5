/*
 * Checks rhythm analysis from its single steps up to a whole song folder: choosing the audio
 * source, finding the sound start, rating confidence, picking the downbeat phase, then analysing
 * samples, files and an inventory. Helpers turn beat times and kick flags into synthetic drum
 * hits, so the true tempo and bar position are known and results can be compared within
 * tolerances. Unusable audio must give an empty result at min_bpm, whereas a file that cannot be
 * read or an inventory without audio must throw. The file tests write real WAV files to a
 * temporary folder and read them back through the public entry points.
 */
#include "analysis/alignment.hpp"
#include "analysis/bpm_detection.hpp"
#include "discovery/discovery.hpp"
#include "dsp/onset.hpp"
#include "fixtures/song_writer.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

namespace ferrow::bpm_detection
{
namespace
{
namespace fs = std::filesystem;
using models::DiscoveredFile;
using models::FileRole;
using models::StemType;

// Builds an inventory entry by hand. The path need not exist, because the tests that use it stop
// at source selection or at the missing-audio error, before any file is opened.
DiscoveredFile file(const std::string& name, StemType type, FileRole role = FileRole::AUDIO_STEM)
{
    DiscoveredFile found;
    found.path = "/song/" + name;
    found.role = role;
    found.stem_type = type;
    return found;
}

// Short drum-like hits: a decaying 60 Hz thump (a kick when `kick`) or a bright noise tick.
std::vector<float> hits(const std::vector<double>& times, const std::vector<bool>& kicks, int rate,
                        double duration)
{
    std::vector<float> samples(static_cast<std::size_t>(duration * rate), 0.0f);
    // The fixed starting state makes the noise identical on every run, so thresholds in the tests
    // cannot flicker.
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < times.size(); ++i)
    {
        // Rounds to the nearest sample, so a hit is placed at most half a sample from its beat
        // time.
        const auto start = static_cast<std::size_t>(std::llround(times[i] * rate));
        // Each hit lasts 0.12 s, and the second condition cuts a hit that would run past the end
        // of the buffer.
        for (std::size_t n = 0; n < static_cast<std::size_t>(0.12 * rate) && start + n < samples.size(); ++n)
        {
            const double t = static_cast<double>(n) / rate;
            // The unsigned arithmetic wraps at 32 bits, which keeps the generator going without
            // overflow trouble. It advances for kicks too, so changing the kick flags does not
            // shift the noise of later ticks.
            state = state * 1664525u + 1013904223u;
            const double noise = static_cast<double>(state) / 2147483648.0 - 1.0;
            const double sound = kicks[i]
                                     ? 0.8 * std::sin(2.0 * std::numbers::pi * 55.0 * t) * std::exp(-t * 25.0)
                                     : 0.3 * noise * std::exp(-t * 200.0);
            // Added rather than assigned, so hits closer together than 0.12 s overlap instead of
            // cutting each other off.
            samples[start + n] += static_cast<float>(sound);
        }
    }
    return samples;
}

// Each time is computed from its index, not from the previous time, so rounding errors do not pile
// up over a long row of beats.
std::vector<double> beats_every(double seconds, double first, int count)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
    {
        times.push_back(first + seconds * i);
    }
    return times;
}

// Which of `count` beats carry a kick: every fourth, starting at `position`.
std::vector<bool> kicks_on(std::size_t count, std::size_t position)
{
    std::vector<bool> kicks(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        // With position 2 the kicks fall on beats 2, 6, 10 and so on, counted from 0. A position
        // of 4 or more would give no kicks at all.
        kicks[i] = i % 4 == position;
    }
    return kicks;
}

// Starts with every kind of source present and removes the preferred one at each step, so each
// assertion shows the next fallback. Bass is listed first throughout, which proves that type
// outranks list order until nothing better is left.
TEST(SelectRhythmSource, DrumsThenPercussionThenFullMixThenFirstStem)
{
    models::ProjectInventory inventory;
    EXPECT_FALSE(select_rhythm_source(inventory).has_value());

    inventory.stems = {file("1 Bass.wav", StemType::BASS), file("2 Perc.wav", StemType::PERCUSSION),
                       file("3 Drums.wav", StemType::DRUMS), file("4 Drums.wav", StemType::DRUMS)};
    inventory.full_mix = file("0 Song.wav", StemType::FULL_MIX, FileRole::AUDIO_FULL_MIX);
    // Two drum stems are present, and the one listed first wins.
    EXPECT_EQ(select_rhythm_source(inventory)->path, "/song/3 Drums.wav");
    // Drops both drum stems, at indexes 2 and 3, and leaves bass and percussion.
    inventory.stems.erase(inventory.stems.begin() + 2, inventory.stems.end());
    EXPECT_EQ(select_rhythm_source(inventory)->path, "/song/2 Perc.wav");
    inventory.stems.pop_back();
    EXPECT_EQ(select_rhythm_source(inventory)->path, "/song/0 Song.wav");
    inventory.full_mix.reset();
    EXPECT_EQ(select_rhythm_source(inventory)->path, "/song/1 Bass.wav");
}

// A MIDI file alone does not count as something to analyse. FAIL is reached only if no exception
// comes, and an exception of another type would escape the catch and fail the test as well.
TEST(AnalyzeRhythm, InventoryWithoutAudioIsAnError)
{
    models::ProjectInventory inventory;
    inventory.midi_files = {file("Drums.mid", StemType::DRUMS, FileRole::MIDI)};
    try
    {
        analyze_bpm_from_inventory(inventory);
        FAIL() << "expected an error";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "No audio files available for BPM analysis");
    }
}

TEST(DetectSoundStart, FirstFrameReachingOnePercentOfThePeak)
{
    const int rate = 22050;
    std::vector<float> late(static_cast<std::size_t>(rate), 0.0f);
    // Silence up to sample 11025, which is 0.5 s at this rate, then a steady sine with a peak of
    // 0.5.
    for (std::size_t n = late.size() / 2; n < late.size(); ++n)
    {
        late[n] = 0.5f * static_cast<float>(std::sin(0.1 * static_cast<double>(n)));
    }
    const auto start = detect_sound_start(late, rate);
    ASSERT_TRUE(start.has_value());
    // Centred 2048-sample frames hear the sound up to 1024 samples early.
    EXPECT_LE(*start, 0.5);
    // 1024 / 22050 is about 0.046 s, so the accepted start lies between roughly 0.454 and 0.5 s.
    EXPECT_GE(*start, 0.5 - 1024.0 / rate);
    // Silence and empty input have no start at all, which the optional keeps apart from a start at
    // 0.0.
    EXPECT_FALSE(detect_sound_start(std::vector<float>(5000, 0.0f), rate).has_value());
    EXPECT_FALSE(detect_sound_start({}, rate).has_value());
}

TEST(Confidence, StrongForSteadyHitsZeroWithoutEnergy)
{
    const int rate = 22050;
    const auto times = beats_every(0.5, 0.2, 40);
    const auto steady = hits(times, std::vector<bool>(times.size(), true), rate, 21.0);
    const auto envelope = dsp::onset_strength(steady, rate);
    EXPECT_GT(compute_confidence(envelope, rate, 120.0), 0.5);
    // 120 * 1.37 is 164.4 BPM, which is no simple multiple or fraction of the true tempo, so its
    // beats drift across the hits and the confidence has to drop.
    EXPECT_LT(compute_confidence(envelope, rate, 120.0 * 1.37), compute_confidence(envelope, rate, 120.0));
    EXPECT_EQ(compute_confidence(std::vector<float>(500, 0.0f), rate, 120.0), 0.0);
}

TEST(DownbeatPhase, TheKickedBeatPositionWins)
{
    const int rate = 44100;
    const auto times = beats_every(0.5, 0.25, 32);
    const auto samples = hits(times, kicks_on(times.size(), 2), rate, 17.0);
    std::vector<std::size_t> frames;
    for (const double t : times)
    {
        // Beat times become envelope frames of 512 samples: the first beat, 0.25 s * 44100 / 512 =
        // 21.5, lands on frame 22.
        frames.push_back(static_cast<std::size_t>(std::llround(t * rate / 512.0)));
    }
    EXPECT_EQ(detect_downbeat_phase(samples, rate, frames), 2u);
    // Three beats are less than one bar, so the phase falls back to 0 even though the kicked beat
    // at index 2 is still among them.
    frames.resize(3);
    EXPECT_EQ(detect_downbeat_phase(samples, rate, frames), 0u);
    // In silence no beat position beats another, and the answer is again phase 0.
    EXPECT_EQ(
        detect_downbeat_phase(std::vector<float>(rate, 0.0f), rate, std::vector<std::size_t>{1, 2, 3, 4}),
        0u);
}

// One unusable input, with the name that the failure messages print.
struct BadInput
{
    const char* name;
    std::vector<float> samples;
};

TEST(AnalyzeSamples, BadInputsGiveTheEmptyResult)
{
    const int rate = 44100;
    // Three seconds of silence with one full-scale sample at 1 s: there is an onset, but nothing
    // repeats.
    std::vector<float> click(static_cast<std::size_t>(3 * rate), 0.0f);
    click[static_cast<std::size_t>(rate)] = 1.0f;
    const std::vector<BadInput> inputs{
        {"empty", {}},
        {"shorter than a frame", std::vector<float>(300, 0.2f)},
        {"silence", std::vector<float>(static_cast<std::size_t>(5 * rate), 0.0f)},
        {"DC offset", std::vector<float>(static_cast<std::size_t>(5 * rate), 0.3f)},
        {"single click", click}};
    for (const auto& input : inputs)
    {
        const auto result = analyze_samples(input.samples, rate);
        // These inputs must come back as a normal result, not an exception. An empty beat list
        // together with min_bpm and a downbeat at 0.0 is how callers can recognise that no tempo
        // was found.
        EXPECT_EQ(result.bpm, min_bpm) << input.name;
        EXPECT_TRUE(result.beat_times.empty()) << input.name;
        EXPECT_EQ(result.downbeat_time, 0.0) << input.name;
        EXPECT_GE(result.confidence, 0.0) << input.name;
        EXPECT_LE(result.confidence, 1.0) << input.name;
    }
}

TEST(AnalyzeSamples, WithoutDownbeatDetectionBeatOneIsTheFirstBeat)
{
    const int rate = 22050;
    const auto times = beats_every(0.5, 0.5, 40);
    // The kicks start on the second beat, at 1.0 s, so the first beat at 0.5 s and the voted beat
    // 1 differ and the two modes cannot be confused.
    const auto samples = hits(times, kicks_on(times.size(), 1), rate, 21.0);
    const auto plain = analyze_samples(samples, rate, false);
    ASSERT_FALSE(plain.beat_times.empty());
    EXPECT_EQ(plain.downbeat_time, plain.beat_times.front());
    const auto voted = analyze_samples(samples, rate, true);
    EXPECT_NEAR(voted.downbeat_time, 1.0, 0.07);
}

class AnalyzeFiles : public testing::Test
{
protected:
    // Writes the mono signal to each channel. FLOAT is the default because the damaged-file test
    // needs NaN, infinity and 1e30 to survive in the file, which integer formats cannot store.
    fs::path write(const std::string& name, int channels, int rate, const std::vector<float>& mono,
                   fixtures::SampleFormat format = fixtures::SampleFormat::FLOAT)
    {
        fixtures::AudioData audio{{}, channels, rate};
        for (const float sample : mono)
        {
            // WAV samples are interleaved, so each mono sample is repeated once per channel before
            // the next one follows.
            audio.samples.insert(audio.samples.end(), static_cast<std::size_t>(channels), sample);
        }
        const auto path = dir_.path() / name;
        fixtures::write_wav(path, audio, format);
        return path;
    }

    fixtures::TempDir dir_;
};

// The same 24 hits at 120 BPM are written at rates from 8 to 192 kHz with one to six channels.
// More than 15 beats must be found, which leaves room for some lost at the edges.
TEST_F(AnalyzeFiles, EveryRateAndChannelCountReadsTheTempo)
{
    struct Shape
    {
        int channels;
        int rate;
    };
    for (const auto shape : {Shape{1, 8000}, Shape{2, 44100}, Shape{6, 96000}, Shape{2, 192000}})
    {
        const auto times = beats_every(0.5, 0.3, 24);
        const auto mono = hits(times, std::vector<bool>(times.size(), true), shape.rate, 12.5);
        const auto path = write("hits.wav", shape.channels, shape.rate, mono, fixtures::SampleFormat::PCM_24);
        const auto result = analyze_bpm(path);
        EXPECT_NEAR(result.bpm, 120.0, 0.5) << shape.rate;
        EXPECT_GT(result.beat_times.size(), 15u) << shape.rate;
    }
}

// Damaged samples inside a readable file count as no tempo, while a missing file or one that is
// not audio is an error for the caller.
TEST_F(AnalyzeFiles, DamagedAndMissingFiles)
{
    std::vector<float> damaged(44100, 0.0f);
    damaged[100] = std::nanf("");
    damaged[2000] = std::numeric_limits<float>::infinity();
    damaged[30000] = 1e30f; // finite, but its power overflows single precision
    const auto result = analyze_bpm(write("damaged.wav", 2, 44100, damaged));
    EXPECT_EQ(result.bpm, min_bpm);
    EXPECT_TRUE(result.beat_times.empty());
    EXPECT_THROW(analyze_bpm(dir_.path() / "missing.wav"), std::runtime_error);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the next line opens the file.
    std::ofstream(dir_.path() / "text.wav") << "not audio";
    EXPECT_THROW(analyze_bpm(dir_.path() / "text.wav"), std::runtime_error);
}

// Runs the whole path from a generated folder through discovery and analysis to the trim offset,
// and compares it with the truth returned by the song writer.
TEST_F(AnalyzeFiles, GeneratedSongFolderWithPickupAndSilence)
{
    fixtures::SongSpec spec;
    spec.bpm = 124.0;
    spec.sample_rate = 44100;
    spec.bars = 12;
    spec.leading_silence = 0.35;
    spec.pickup = true;
    const auto song = fixtures::write_song(dir_.path() / "Song", spec);
    const auto inventory = discovery::discover_project(song.folder);

    const auto analysis = analyze_rhythm(inventory);
    EXPECT_EQ(analysis.source.filename(), "1 Drums.wav");
    EXPECT_NEAR(analysis.result.bpm, 124.0, 0.05);
    EXPECT_NEAR(analysis.result.downbeat_time, song.truth.downbeat_time, 0.07);
    EXPECT_NEAR(analysis.result.leading_silence, 0.35, 1024.0 / 44100.0);
    // Exact equality, because both fields must carry the same measurement rather than two separate
    // estimates.
    EXPECT_EQ(analysis.result.leading_silence, *analysis.sound_start);

    config::TavrinPrepConfig config;
    // With the default align mode the trim lands on the start of the sound. The downbeat mode
    // below uses the detected beat 1 unchanged, hence the exact comparison there.
    EXPECT_NEAR(alignment::choose_trim_offset(config, inventory, analysis), 0.35, 1024.0 / 44100.0);
    config.align_mode = "downbeat";
    EXPECT_EQ(alignment::choose_trim_offset(config, inventory, analysis), analysis.result.downbeat_time);
}

} // namespace
} // namespace ferrow::bpm_detection
