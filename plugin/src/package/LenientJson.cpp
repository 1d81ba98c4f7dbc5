#include "package/LenientJson.h"

#include <cmath>
#include <limits>

namespace LenientJson
{
bool isJsonObject(const juce::var& value)
{
    return value.getDynamicObject() != nullptr;
}

double readDouble(const juce::var& object, const juce::Identifier& key)
{
    return static_cast<double>(object[key]);
}

int readInt(const juce::var& object, const juce::Identifier& key)
{
    // Through a double, so that numbers beyond the range of int saturate: JUCE's own conversion
    // wraps large integers (2^32 + 36 would become note 36) and overflows on large doubles.
    const auto value = readDouble(object, key);
    if (std::isnan(value))
        return 0;
    constexpr auto lowest = static_cast<double>(std::numeric_limits<int>::lowest());
    constexpr auto highest = static_cast<double>(std::numeric_limits<int>::max());
    return static_cast<int>(juce::jlimit(lowest, highest, value));
}

juce::String readText(const juce::var& object, const juce::Identifier& key)
{
    return object[key].toString();
}

bool readBool(const juce::var& object, const juce::Identifier& key)
{
    return static_cast<bool>(object[key]);
}

juce::Array<juce::var> objectsIn(const juce::var& value)
{
    juce::Array<juce::var> objects;
    if (const auto* array = value.getArray())
        for (const auto& element : *array)
            if (isJsonObject(element))
                objects.add(element);
    return objects;
}

juce::Colour readColour(const juce::String& text)
{
    // One scan past the leading "#"s: stripping them one by one copies the text each time.
    const auto trimmed = text.trim();
    auto digits = trimmed.getCharPointer();
    while (*digits == '#')
        ++digits;
    const juce::String hex(digits);

    if (hex.length() == 6)
        return juce::Colour::fromString(hex).withAlpha(static_cast<juce::uint8>(0xff));
    if (hex.length() == 8)
        return juce::Colour::fromString(hex);
    return juce::Colour(0xff82848au);
}
} // namespace LenientJson
