#include "package/UntrustedFiles.h"

#include <filesystem>
#include <new>

namespace UntrustedFiles
{
bool isRegularFile(const juce::File& file)
{
    std::error_code ignored;
    const auto path = std::filesystem::path(file.getFullPathName().toStdString());
    return std::filesystem::is_regular_file(std::filesystem::status(path, ignored));
}

int jsonNestingDepth(const juce::String& text, int limit)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    // Decoded as JUCE's parser decodes, with getAndAdvance: it never steps past the end of a cut-off
    // UTF-8 sequence, and it reads a stray byte such as 0xA2 as the quote the parser will see.
    auto p = text.getCharPointer();
    for (auto c = p.getAndAdvance(); c != 0 && deepest <= limit; c = p.getAndAdvance())
    {
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            deepest = std::max(deepest, ++depth);
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }
    return deepest;
}

bool parseBoundedJson(const juce::String& text, juce::var& result, juce::String& error)
{
    if (static_cast<juce::int64>(text.getNumBytesAsUTF8()) > maxDocumentBytes)
    {
        error = "Document is larger than " + juce::String(maxDocumentBytes / (1024 * 1024)) + " MB.";
        return false;
    }
    if (jsonNestingDepth(text) > maxJsonNesting)
    {
        error = "Document is nested deeper than " + juce::String(maxJsonNesting) + " levels.";
        return false;
    }
    try
    {
        result = juce::JSON::parse(text);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        error = "Not enough memory to read the document.";
        return false;
    }
}

bool readDocument(const juce::File& file, juce::String& text, juce::String& error)
{
    const auto path = file.getFullPathName();
    if (!isRegularFile(file))
    {
        error = "Not a regular file: " + path;
        return false;
    }
    if (file.getSize() > maxDocumentBytes)
    {
        error = "File is larger than " + juce::String(maxDocumentBytes / (1024 * 1024)) + " MB: " + path;
        return false;
    }
    juce::FileInputStream stream(file);
    if (!stream.openedOk())
    {
        error = "Could not open: " + path;
        return false;
    }
    // Read no more than the cap even if the file grew after its size was asked.
    juce::MemoryBlock bytes;
    if (stream.readIntoMemoryBlock(bytes, maxDocumentBytes + 1) > static_cast<size_t>(maxDocumentBytes))
    {
        error = "File is larger than " + juce::String(maxDocumentBytes / (1024 * 1024)) + " MB: " + path;
        return false;
    }
    text =
        juce::String::fromUTF8(static_cast<const char*>(bytes.getData()), static_cast<int>(bytes.getSize()));
    return true;
}
} // namespace UntrustedFiles
