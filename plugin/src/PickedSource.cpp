#include "PickedSource.h"

void loadPickedSource(TavrinSamplerAudioProcessor& processor, const juce::File& source)
{
    juce::String error;
    if (!source.isDirectory())
    {
        processor.loadPackage(source, error);
        return;
    }

    // A folder is always exported again, even when it holds a package already: the user picked the
    // song, not an earlier result.
    processor.setStatusMessage("Analyzing Tavrin folder...");
    if (!TavrinSamplerAudioProcessor::runSamplerExportForFolder(source, error))
    {
        processor.setStatusMessage(error);
        return;
    }
    processor.loadPackage(TavrinSamplerAudioProcessor::resolveManifestForSource(source), error);
}
