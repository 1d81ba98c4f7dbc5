#pragma once

#include <juce_core/juce_core.h>

// Reading of files and documents whose headers and contents nobody vouches for: a package folder
// or a host project may hold a FIFO, a device, a truncated or hand-made file. Every reader here
// bounds its memory and time by what the file really holds.
namespace UntrustedFiles
{
// Manifests and saved state are a few hundred kilobytes; anything beyond this is not one.
constexpr juce::int64 maxDocumentBytes = 64 * 1024 * 1024;
// JUCE's JSON parser recurses once per level: deeper documents would overflow the stack.
constexpr int maxJsonNesting = 256;

// True only for a regular file (symbolic links followed). Asked before opening, because opening a
// FIFO blocks until a writer appears and a device may never end.
bool isRegularFile(const juce::File& file);

// The deepest nesting of arrays and objects in `text`, counting brackets outside strings only;
// counting stops once it passes `limit`, so the answer is at most limit + 1.
int jsonNestingDepth(const juce::String& text, int limit = maxJsonNesting);

// Parses `text` when its size and nesting are within the limits above and fills `error` otherwise
// (or when memory runs out). A document that is not JSON parses to a void var without error.
bool parseBoundedJson(const juce::String& text, juce::var& result, juce::String& error);

// Reads a regular file of at most `maxDocumentBytes` as UTF-8 text; `error` names the file.
bool readDocument(const juce::File& file, juce::String& text, juce::String& error);
} // namespace UntrustedFiles
