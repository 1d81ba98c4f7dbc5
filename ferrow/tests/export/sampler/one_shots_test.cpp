#include "export/sampler/one_shots.hpp"
#include "export/sampler/stem_features.hpp"
#include "test_signals.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace ferrow::sampler
{
namespace
{

using models::StemType;
using ::testing::UnorderedElementsAre;

constexpr int rate = 48000;
constexpr int kick = 36;
constexpr int snare = 38;
constexpr int hat = 42;
// Rendered songs sound a few milliseconds after their note-ons.
constexpr double latency = 0.005;

// Each note sounds as its drum would: a low decaying thump, a noisy snare, a short bright hat.
std::vector<float> render(const std::vector<midi::Note>& notes, double seconds)
{
    std::vector<float> mono(static_cast<std::size_t>(seconds * rate), 0.0f);
    std::uint32_t state = 11;
    for (const midi::Note& note : notes)
    {
        const auto first = static_cast<std::size_t>(std::lround((note.start + latency) * rate));
        const double gain = note.velocity / 127.0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(0.2 * rate) && first + i < mono.size(); ++i)
        {
            const double t = static_cast<double>(i) / rate;
            double value = 0.0;
            if (note.pitch == kick)
                value = 0.8 * std::exp(-t / 0.05) * std::sin(2.0 * M_PI * 55.0 * t);
            else if (note.pitch == snare)
                value = 0.6 * std::exp(-t / 0.03) * static_cast<double>(test_signals::noise(state));
            else
                value = 0.3 * std::exp(-t / 0.008) * static_cast<double>(test_signals::noise(state));
            mono[first + i] += static_cast<float>(gain * value);
        }
    }
    return mono;
}

// Four bars at 120 BPM: kick and hat always together on 1 and 3, snares alone on 2 and 4, loud and
// soft in turn, hats alone on every "and".
std::vector<midi::Note> groove()
{
    std::vector<midi::Note> notes;
    for (int beat = 0; beat < 16; ++beat)
    {
        const double time = 0.1 + 0.5 * beat;
        if (beat % 2 == 0)
        {
            notes.push_back({kick, 110, time, time + 0.1});
            notes.push_back({hat, 80, time, time + 0.05});
        }
        else
        {
            notes.push_back({snare, beat % 4 == 1 ? 120 : 50, time, time + 0.1});
        }
        notes.push_back({hat, 80, time + 0.25, time + 0.3});
    }
    return notes;
}

std::vector<double> sound_starts(const std::vector<midi::Note>& notes)
{
    std::set<double> starts;
    for (const midi::Note& note : notes)
        starts.insert(note.start + latency);
    return {starts.begin(), starts.end()};
}

// Each one-shot opens at most 2 ms before a sound and never after it, and holds no other sound.
void expect_single_hits(const std::vector<DetectedClip>& shots, const std::vector<double>& starts)
{
    for (const DetectedClip& shot : shots)
    {
        const auto sound = std::lower_bound(starts.begin(), starts.end(), shot.start_time);
        ASSERT_NE(sound, starts.end()) << shot.role;
        EXPECT_LE(*sound - shot.start_time, 0.002) << shot.role;
        EXPECT_TRUE(sound + 1 == starts.end() || *(sound + 1) >= shot.end_time)
            << shot.role << " holds two hits";
        EXPECT_EQ(shot.section_label, "one_shots");
        EXPECT_EQ(shot.kind, models::SamplerClipKind::ONE_SHOT);
    }
}

TEST(OneShots, EverySoundOfTheDrumPartOnceNamedByWhatItHolds)
{
    const std::vector<midi::Note> notes = groove();
    const std::vector<float> mono = render(notes, 8.5);
    const StemFeatures features(mono, rate);
    const StemContext stem{features, "drums.wav", StemType::DRUMS, 0.5, rms(mono), {}, 4};
    const auto shots = one_shot_candidates(stem, hits_from_notes(notes));

    std::vector<std::string> names;
    for (const DetectedClip& shot : shots)
        names.push_back(shot.role);
    // the kick never sounds without its hat; the snare is played loud and soft
    EXPECT_THAT(names, UnorderedElementsAre("Kick + Closed Hat 01", "Snare 01", "Snare 02", "Closed Hat 01"));
    expect_single_hits(shots, sound_starts(notes));
}

TEST(OneShots, WithoutMidiTheHitsHeardInTheAudio)
{
    const std::vector<midi::Note> notes = groove();
    const std::vector<float> mono = render(notes, 8.5);
    const StemFeatures features(mono, rate);
    const StemContext stem{features, "drums.wav", StemType::DRUMS, 0.5, rms(mono), {}, 4};
    const auto shots = one_shot_candidates(stem, hits_from_audio(features));
    ASSERT_GE(shots.size(), 2U) << "a kick and a snare at least";
    EXPECT_LE(shots.size(), max_drum_one_shots);
    EXPECT_EQ(shots.front().role, "Drum One-Shot 01");
    expect_single_hits(shots, sound_starts(notes));
}

// Placed stretch by stretch as sections come, the hits and their velocities (scaled to the loudest of
// all, wherever it falls) are those of the whole stem at once.
TEST(OneShots, HitsHeardStretchByStretchAsAllAtOnce)
{
    const std::vector<midi::Note> notes = groove();
    const std::vector<float> mono = render(notes, 8.5);
    const StemFeatures features(mono, rate);
    const std::vector<StemHit> whole = hits_from_audio(features);
    ASSERT_GE(whole.size(), 4U);
    const std::vector<std::vector<double>> cuts = {
        {}, {0.0}, {1.0, 2.5, 2.5, 6.0}, {4.0, 1.0}, {whole[1].time, whole[2].time}, {100.0},
    };
    for (const std::vector<double>& ends : cuts)
    {
        AudioHits hits(features);
        for (const double end : ends)
            hits.place_until(end);
        const std::vector<StemHit> placed = hits.finish();
        ASSERT_EQ(placed.size(), whole.size()) << ends.size() << " cuts";
        for (std::size_t i = 0; i < whole.size(); ++i)
        {
            EXPECT_EQ(placed[i].time, whole[i].time) << i;
            EXPECT_EQ(placed[i].velocity, whole[i].velocity) << i;
        }
    }
}

TEST(OneShots, OtherStemsGiveAFewOfTheirMostSolitaryNotes)
{
    std::vector<midi::Note> notes;
    for (int i = 0; i < 12; ++i)
        notes.push_back({snare, 100, 0.1 + 0.6 * i + (i % 3 == 0 ? 0.2 : 0.0), 0.2 + 0.6 * i});
    const std::vector<float> mono = render(notes, 8.0);
    const StemFeatures features(mono, rate);
    const StemContext stem{features, "vocals.wav", StemType::VOCALS, 0.5, rms(mono), {}, 4};
    const auto shots = one_shot_candidates(stem, hits_from_notes(notes));
    ASSERT_FALSE(shots.empty());
    EXPECT_LE(shots.size(), max_other_one_shots);
    EXPECT_EQ(shots.front().role, "Vocal One-Shot 01");
    expect_single_hits(shots, sound_starts(notes));
}

TEST(OneShots, ANoteTheStemDoesNotSoundIsPassedOver)
{
    const std::vector<midi::Note> notes = {{kick, 100, 1.0, 1.1}};
    const std::vector<float> silence(rate * 3, 0.0f);
    const StemFeatures features(silence, rate);
    const StemContext stem{features, "drums.wav", StemType::DRUMS, 0.5, 0.0, {}, 4};
    EXPECT_TRUE(one_shot_candidates(stem, hits_from_notes(notes)).empty());
}

TEST(OneShots, DrumNamesFromTheGeneralMidiMap)
{
    const std::pair<int, const char*> names[] = {{36, "Kick"},       {38, "Snare"},    {39, "Clap"},
                                                 {42, "Closed Hat"}, {46, "Open Hat"}, {49, "Crash"},
                                                 {51, "Ride"},       {45, "Mid Tom"},  {20, "Perc"}};
    for (const auto& [key, name] : names)
        EXPECT_EQ(drum_sound_name(key), name) << key;
}

} // namespace
} // namespace ferrow::sampler
