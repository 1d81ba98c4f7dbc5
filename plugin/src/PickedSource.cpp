#include "PickedSource.h"

#include "launcher/HelperLauncher.h"

void loadPickedSource(TavrinSamplerAudioProcessor& processor, const juce::File& source)
{
    loadPickedSource(processor, source, HelperPlaces::defaultPlaces());
}

void loadPickedSource(TavrinSamplerAudioProcessor& processor, const juce::File& source,
                      const HelperPlaces::Places& helperPlaces)
{
    juce::String error;
    if (!source.isDirectory())
    {
        processor.loadPackage(source, error);
        return;
    }

    // A folder is always exported again, even when it holds a package already: the user picked the
    // song, not an earlier result. Until the helper ends, its progress is the status.
    processor.setStatusMessage("Exporting " + source.getFileName() + "...");
    const auto showProgress = [&processor](const juce::String& line) { processor.setStatusMessage(line); };
    if (!HelperLauncher::runSamplerExport(source, helperPlaces, error, showProgress))
    {
        processor.setStatusMessage(error);
        return;
    }
    processor.loadPackage(HelperLauncher::resolveManifestForSource(source), error);
}
