#include "package/RiffChunks.h"

namespace RiffChunks
{
namespace
{
bool readTag(juce::InputStream& stream, const char* expected)
{
    char tag[4] = {};
    return stream.read(tag, 4) == 4 && std::memcmp(tag, expected, 4) == 0;
}
} // namespace

bool sizesFitStream(juce::InputStream& stream)
{
    const auto total = stream.getTotalLength();
    char form[4] = {};
    if (stream.read(form, 4) != 4)
        return true;
    const bool rf64 = std::memcmp(form, "RF64", 4) == 0;
    if (!rf64 && std::memcmp(form, "RIFF", 4) != 0)
        return true;
    // The RIFF size itself is not checked: files cut short often carry a stale one, and JUCE
    // stops at the end of the stream; the chunks are what it allocates by.
    stream.skipNextBytes(4);
    if (!readTag(stream, "WAVE"))
        return true;

    while (stream.getPosition() + 8 <= total)
    {
        stream.skipNextBytes(4);
        const auto size = static_cast<juce::uint32>(stream.readInt());
        if (rf64 && size == 0xffffffffu)
            return true;
        const auto bodyStart = stream.getPosition();
        if (bodyStart + static_cast<juce::int64>(size) > total)
            return false;
        stream.setPosition(bodyStart + size + (size & 1u));
    }
    return true;
}
} // namespace RiffChunks
