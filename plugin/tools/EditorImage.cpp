#include "EditorImage.h"

#include "BlockDriver.h"

namespace EditorImage
{
void pressPadsAndPlay(TavrinSamplerAudioProcessor& processor, const std::vector<int>& pads, double seconds)
{
    constexpr int blockSize = 512;
    const auto sampleRate =
        processor.withEngine([](const SamplerEngine& engine) { return engine.getSampleRate(); });
    processor.prepareToPlay(sampleRate, blockSize);
    for (const auto pad : pads)
        processor.triggerPad(pad);

    // Whole blocks only, as a host plays them.
    const auto blocks = (static_cast<int>(seconds * sampleRate) + blockSize - 1) / blockSize;
    BlockDriver::render([&processor](juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
                        { processor.processBlock(audio, midi); },
                        2, 0, blocks * blockSize, blockSize, {});
}

juce::Image render(TavrinSamplerAudioProcessorEditor& editor)
{
    editor.refresh();
    juce::Image image(juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true,
                      juce::SoftwareImageType());
    juce::Graphics g(image);
    editor.paintEntireComponent(g, true);
    return image;
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    juce::TemporaryFile temporary(file);
    {
        // The inner scope closes the stream before the temporary file replaces the target.
        // Returning early leaves the target as it was.
        juce::FileOutputStream stream(temporary.getFile());
        if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream(image, stream))
            return false;
        // A buffered write may fail only when flushed, so the status is read after this.
        stream.flush();
        if (stream.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace EditorImage
