#include "dsp/attack.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ferrow::dsp
{
namespace
{

constexpr int rate = 48000;

float noise(std::uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 23) - 1.0f;
}

// A bright burst (a hat) starting at `at`, decaying in 10 ms.
void add_burst(std::vector<float>& mono, std::size_t at, float gain)
{
    std::uint32_t state = 5;
    for (std::size_t i = 0; i < 2400 && at + i < mono.size(); ++i)
        mono[at + i] += gain * static_cast<float>(std::exp(-static_cast<double>(i) / 480.0)) * noise(state);
}

// A low tone (a kick's body, a held bass note) over the whole signal.
void add_low_tone(std::vector<float>& mono, float gain)
{
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] += gain * static_cast<float>(std::sin(2.0 * M_PI * 55.0 * static_cast<double>(i) / rate));
}

TEST(AttackStart, OpensJustBeforeTheFirstSoundOfTheStrongestAttack)
{
    struct Case
    {
        const char* name;
        float low_tone;
        std::optional<std::size_t> burst; // sample of its first sound
        float burst_gain = 0.4f;
        bool found = true;
    };
    // The burst's first difference opens at about 0.7 × its gain: 2.5e-3 lies above −60 dB, 0.7e-3
    // below it, both in silence, where any sound is twice its background.
    const Case cases[] = {
        {"a hit in silence", 0.0f, 24000},
        {"a hat over a ringing low note", 0.6f, 24000 + 300},
        {"a faint hit just above -60 dB", 0.0f, 24000, 2.5e-3f},
        {"a hit just below -60 dB", 0.0f, 24000, 0.7e-3f, false},
        {"a held low note alone", 0.6f, std::nullopt, 0.0f, false},
        {"silence", 0.0f, std::nullopt, 0.0f, false},
    };
    for (const Case& test : cases)
    {
        std::vector<float> mono(48000, 0.0f);
        add_low_tone(mono, test.low_tone);
        if (test.burst)
            add_burst(mono, *test.burst, test.burst_gain);
        const auto attack = attack_start(mono, rate, 0.5, 0.02);
        ASSERT_EQ(attack.has_value(), test.found) << test.name;
        if (attack)
        {
            EXPECT_LE(attack->start, *test.burst) << test.name << ": never after the first sound";
            EXPECT_GE(attack->start + 96, *test.burst) << test.name << ": at most 2 ms before it";
            EXPECT_GT(attack->rise, 0.0) << test.name;
        }
    }
}

// Placing an attack from only its window must agree with the whole signal everywhere, including
// windows cut off by the signal's start and end.
TEST(AttackStart, FromItsWindowAloneAsFromTheWholeSignal)
{
    std::vector<float> mono(48000, 0.0f);
    add_low_tone(mono, 0.3f);
    for (const std::size_t at : {30u, 12000u, 24300u, 47900u})
        add_burst(mono, at, 0.4f);
    for (const double around : {0.0, 0.0004, 0.25, 0.506, 0.9985, 1.0, 1.2})
    {
        const AttackWindow window = attack_window(mono.size(), rate, around, 0.02);
        ASSERT_LE(window.first, window.end) << around;
        const std::span<const float> part = std::span(mono).subspan(window.first, window.end - window.first);
        const auto whole = attack_start(mono, rate, around, 0.02);
        const auto alone = attack_start_in(part, window, rate, around, 0.02);
        ASSERT_EQ(whole.has_value(), alone.has_value()) << around;
        if (whole)
        {
            EXPECT_EQ(whole->start, alone->start) << around;
            EXPECT_EQ(whole->rise, alone->rise) << around;
        }
    }
    const AttackWindow window = attack_window(mono.size(), rate, 0.25, 0.02);
    EXPECT_FALSE(attack_start_in(std::span(mono).first(10), window, rate, 0.25, 0.02))
        << "a part of another length";
}

} // namespace
} // namespace ferrow::dsp
