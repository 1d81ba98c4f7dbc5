#include "models/time_signature.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ferrow::models
{
namespace
{

TEST(TimeSignature, EveryKnownTextNamesItsMeterAndItsBarInQuarterNotes)
{
    struct Case
    {
        std::string text;
        Meter meter;
        std::size_t quarters_per_bar;
        int numerator;
        int denominator;
    };
    const Case cases[] = {
        {"2/4", {2, false}, 2, 2, 4}, {"3/4", {3, false}, 3, 3, 4},  {"4/4", {4, false}, 4, 4, 4},
        {"6/8", {2, true}, 3, 6, 8},  {"12/8", {4, true}, 6, 12, 8},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(meter_of(c.text), c.meter) << c.text;
        EXPECT_EQ(beats_per_bar_of(c.text), c.quarters_per_bar) << c.text;
        EXPECT_EQ(time_signature_text(c.meter), c.text) << c.text;
        EXPECT_EQ(known_time_signature(c.text), c.text) << c.text;
        EXPECT_EQ(numerator_of(c.meter), c.numerator) << c.text;
        EXPECT_EQ(denominator_of(c.meter), c.denominator) << c.text;
    }
}

TEST(TimeSignature, AnyOtherTextReadsAsFourFour)
{
    for (const std::string text : {"", "5/4", "9/8", "3/8", "6/4", " 6/8", "6/8 ", "12/16", "four"})
    {
        EXPECT_EQ(meter_of(text), (Meter{4, false})) << text;
        EXPECT_EQ(beats_per_bar_of(text), 4u) << text;
        EXPECT_EQ(known_time_signature(text), "4/4") << text;
    }
}

} // namespace
} // namespace ferrow::models
