// Any text as the plug-in's JSON: every value of every object, at any depth, read with each of the
// lenient readers, and every text read as a colour.
#include "KnownJuceFaults.h"
#include "fuzz_entry.h"
#include "package/LenientJson.h"

namespace
{
void readEverything(const juce::var& value, int depth)
{
    if (depth > 64)
        return;
    if (auto* object = value.getDynamicObject())
        for (const auto& property : object->getProperties())
        {
            juce::ignoreUnused(LenientJson::readInt(value, property.name),
                               LenientJson::readDouble(value, property.name),
                               LenientJson::readBool(value, property.name));
            juce::ignoreUnused(LenientJson::readColour(LenientJson::readText(value, property.name)));
            readEverything(property.value, depth + 1);
        }
    if (const auto* array = value.getArray())
        for (const auto& element : *array)
            readEverything(element, depth + 1);
    for (const auto& object : LenientJson::objectsIn(value))
        juce::ignoreUnused(LenientJson::isJsonObject(object));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (KnownJuceFaults::overflowsJuceNumberParsing(data, size))
        return 0;
    const auto text = juce::String::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    readEverything(juce::JSON::parse(text), 0);
    return 0;
}
