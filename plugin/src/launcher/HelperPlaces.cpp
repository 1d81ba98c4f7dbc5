#include "launcher/HelperPlaces.h"

#include <unistd.h>

namespace HelperPlaces
{
namespace
{
juce::Array<juce::File> installedCandidates()
{
#if JUCE_MAC
    const juce::String relative = "Library/Application Support/Tavrin Sampler/ferrow";
    return {juce::File("/" + relative),
            juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(relative)};
#else
    juce::Array<juce::File> candidates{juce::File("/usr/local/lib/tavrin-sampler/ferrow"),
                                       juce::File("/usr/lib/tavrin-sampler/ferrow")};
    const auto onPath = findOnSearchPath("ferrow", juce::SystemStats::getEnvironmentVariable("PATH", {}));
    if (onPath != juce::File())
        candidates.add(onPath);
    return candidates;
#endif
}
} // namespace

Places defaultPlaces()
{
    // The build bakes in where it put its own ferrow, so a plug-in run from the build tree finds it.
    return {installedCandidates(), juce::File(TAVRIN_DEVELOPMENT_FERROW)};
}

juce::File findOnSearchPath(const juce::String& name, const juce::String& searchPath)
{
    for (const auto& folder : juce::StringArray::fromTokens(searchPath, ":", {}))
    {
        if (!juce::File::isAbsolutePath(folder))
            continue;
        const auto candidate = juce::File(folder).getChildFile(name);
        if (isExecutableFile(candidate))
            return candidate;
    }
    return {};
}

bool isExecutableFile(const juce::File& file)
{
    return file.existsAsFile() && ::access(file.getFullPathName().toRawUTF8(), X_OK) == 0;
}
} // namespace HelperPlaces
