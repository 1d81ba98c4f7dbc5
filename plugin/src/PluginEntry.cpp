// Where JUCE meets the plug-in: the format wrappers ask here for the processor, the processor for
// its editor. Kept apart so that the processor never includes the editor.
#include "PluginProcessor.h"
#include "editor/PluginEditor.h"

juce::AudioProcessorEditor* TavrinSamplerAudioProcessor::createEditor()
{
    return new TavrinSamplerAudioProcessorEditor(*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TavrinSamplerAudioProcessor();
}
