#include "package/LenientJson.h"

#include <gtest/gtest.h>

#include <limits>

TEST(LenientJson, IntegersTruncateAndSaturateWhateverTheJsonHolds)
{
    constexpr auto highest = std::numeric_limits<int>::max();
    constexpr auto lowest = std::numeric_limits<int>::lowest();
    const std::vector<std::pair<const char*, int>> cases = {
        {"36", 36},
        {"40.7", 40},
        {"-2.9", -2},
        {"\"45\"", 45},
        {"true", 1},
        {"null", 0},
        {"[1, 2]", 0},
        {"4294967332", highest}, // 2^32 + 36 must not wrap round to note 36
        {"-4294967332", lowest},
        {"1e300", highest},
        {"-1e300", lowest},
        {"\"99999999999\"", highest},
    };
    for (const auto& [json, expected] : cases)
    {
        const auto object = juce::JSON::parse(juce::String("{\"value\": ") + json + "}");
        EXPECT_EQ(LenientJson::readInt(object, "value"), expected) << json;
    }
    EXPECT_EQ(LenientJson::readInt(juce::var(), "value"), 0) << "not an object";
}
