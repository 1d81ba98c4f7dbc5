// tavrin-helper-check: loads a song folder the way the editor's Load button does, through the ferrow
// helper the plug-in finds on this machine, and says which helper that was and what it loaded.
// Exits 0 when the package loaded.
// usage: tavrin-helper-check <song folder>
#include "PickedSource.h"
#include "launcher/HelperPlaces.h"

#include <iostream>

namespace
{
// The helper a load would start: the first installed one, else the development one.
juce::File chosenHelper(const HelperPlaces::Places& places)
{
    for (const auto& candidate : places.installed)
        if (HelperPlaces::isExecutableFile(candidate))
            return candidate;
    return places.development;
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: tavrin-helper-check <song folder>\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto songFolder =
        juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1]));
    std::cout << "helper: " << chosenHelper(HelperPlaces::defaultPlaces()).getFullPathName() << std::endl;

    TavrinSamplerAudioProcessor processor;
    loadPickedSource(processor, songFolder);
    return processor.withEngine(
        [](const SamplerEngine& engine)
        {
            const auto& package = engine.getPackage();
            std::cout << "status: " << engine.getStatus().text() << "\n"
                      << "package: " << package.manifestFile.getFullPathName() << ", " << package.clips.size()
                      << " clips in " << package.banks.size() << " banks" << std::endl;
            return package.clips.empty() ? 1 : 0;
        });
}
