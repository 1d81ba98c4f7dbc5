/*
 * Hands the picked path to loadPackage on the calling thread.
 */
#include "AnalysisWorker.h"

void loadPickedSource(TavrinSamplerAudioProcessor& processor, const juce::File& source)
{
    juce::String error;
    processor.loadPackage(source, error);
}
