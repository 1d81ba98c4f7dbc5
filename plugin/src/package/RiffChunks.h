#pragma once

#include <juce_core/juce_core.h>

// JUCE's WAV reader allocates and walks each chunk by the size its header claims (a "smpl" chunk
// of a 100-byte file may claim 4 GB and millions of loops), so a clip's chunk sizes are checked
// before the reader sees the file.
namespace RiffChunks
{
// False when `stream` holds a RIFF or RF64 WAVE file one of whose chunks claims more bytes than
// follow its header; true for anything else, other formats included (their readers decide).
// An RF64 chunk of size 0xFFFFFFFF defers to the 64-bit sizes of its "ds64" chunk, so the walk
// ends there.
bool sizesFitStream(juce::InputStream& stream);
} // namespace RiffChunks
