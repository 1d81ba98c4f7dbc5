#pragma once

#include "EditorImage.h"
#include "ProcessorDriver.h"

#include <gtest/gtest.h>

// The real editor on the real processor, with a JUCE message manager but no window or display.
namespace EditorTestSupport
{
class EditorFixture : public ::testing::Test
{
protected:
    EditorFixture();
    ~EditorFixture() override;

    // Installs the package and opens a fresh editor on it.
    void install(SamplerPackage package);
    void openEditor();

    juce::Image render() { return EditorImage::render(*editor); }

    // Synthetic mouse events at editor coordinates; `atMs` is the event's time stamp.
    void mouseDown(juce::Point<float> position, juce::int64 atMs = 0);
    void mouseDrag(juce::Point<float> position, juce::int64 atMs = 0);
    void mouseUp(juce::Point<float> position, juce::int64 atMs = 0);
    void mouseMove(juce::Point<float> position);
    void mouseExit();
    void click(juce::Point<float> position);
    void clickHeaderButton(EditorLayout::HeaderButton button);

    // Renders one block and returns the MIDI that left the plug-in.
    std::vector<juce::MidiMessage> midiOut();

    const EditorLayout& layout() const { return editor->getLayout(); }
    juce::String status() const;

    TestPackages::Driver driver;
    TavrinSamplerAudioProcessor& processor;
    std::unique_ptr<TavrinSamplerAudioProcessorEditor> editor;

private:
    juce::MouseEvent makeEvent(juce::Point<float> position, juce::int64 atMs) const;
    juce::Point<float> downPosition;
    juce::int64 downMs = 0;
};

// Delivers messages posted to the message thread until none are left or `timeoutMs` passes
// without `done` becoming true.
void dispatchMessagesUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// A package of one bank whose pads 0..count-1 play one clip each, named "Pad i", in `colour`.
SamplerPackage packageWithPads(int count, juce::Colour colour, double bpm = 120.0);

// Pixel facts.
int brightness(juce::Colour colour);
bool isGreyish(juce::Colour colour, int tolerance = 6);
// How much red stands out over green and blue; about zero or below for the editor's greys.
int redExcess(juce::Colour colour);
// How a label is laid out: cut with an ellipsis, or shrunk to fit on one line.
enum class TextFit
{
    ellipsis,
    fitted
};

// Mean absolute channel difference between the image region and `text` drawn into a region of the
// same size filled with the colour found `margin` pixels inside the region's top-left corner. Only
// the region reduced by `margin` is compared (to leave out outlines).
double textDifference(const juce::Image& image, juce::Rectangle<int> box, const juce::String& text,
                      const juce::Font& font, juce::Colour colour, juce::Justification justification,
                      TextFit fit = TextFit::ellipsis, int margin = 0);
} // namespace EditorTestSupport
