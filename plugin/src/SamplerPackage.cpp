#include "SamplerPackage.h"

// Gives each pad its place in row order, so a bank whose manifest lists few pads still has valid
// indexes for the others. With eight columns, pad 10 lands in row 1, column 2.
PadBank::PadBank()
{
    for (int i = 0; i < numPads; ++i)
    {
        auto& pad = pads[static_cast<size_t>(i)];
        pad.padIndex = i;
        pad.row = i / numColumns;
        pad.column = i % numColumns;
    }
}

// The manager takes ownership of the formats, and the flag marks WAV as the default. Call this
// once per loader, because a second call would register them all again.
void SamplerPackageLoader::registerBasicFormats()
{
    formatManager.registerFormat(new juce::WavAudioFormat(), true);
    formatManager.registerFormat(new juce::AiffAudioFormat(), false);
    formatManager.registerFormat(new juce::FlacAudioFormat(), false);
    formatManager.registerFormat(new juce::OggVorbisAudioFormat(), false);
#if JUCE_MAC || JUCE_IOS
    formatManager.registerFormat(new juce::CoreAudioFormat(), false);
#endif
}
