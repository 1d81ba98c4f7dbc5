#pragma once

#include "PluginProcessor.h"
#include "editor/EditorLayout.h"
#include "editor/EditorPainter.h"
#include "editor/EditorSnapshot.h"
#include "editor/FramePace.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The plug-in's window: a drawn pad controller with a header of seven buttons. It keeps only what
// the mouse is doing; everything it shows is read from the processor once per frame, and only what
// looks different from the frame before is repainted. Frames are made on the display's vertical
// blanks, one every `framePeriodMs` on average.
class TavrinSamplerAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Button::Listener
{
public:
    static constexpr double framePeriodMs = 41.0;
    // A preset button held longer than this saves instead of recalling.
    static constexpr double longPressMs = 650.0;

    explicit TavrinSamplerAudioProcessorEditor(TavrinSamplerAudioProcessor& owner);
    ~TavrinSamplerAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    // One frame: keeps the header buttons in step with the processor and refreshes the window.
    void makeFrame();

    // Reads the processor once and repaints the areas whose look changed since the last read, the
    // mouse's marks included; returns them (empty while nothing changes). Painting shows what the
    // last read found.
    juce::RectangleList<int> refresh();

    // Loads a picked song folder or manifest on a background job; when it is done, and if this
    // editor still exists, pad 0 is selected and the window redrawn.
    void loadPickedFile(const juce::File& picked);

    // Marks a pad as selected without playing it.
    void selectPad(int padIndex);

    const EditorLayout& getLayout() const { return layout; }
    const EditorMarks& getMarks() const { return marks; }
    const EditorPainter& getPainter() const { return painter; }
    juce::TextButton& getHeaderButton(EditorLayout::HeaderButton which);

private:
    void buttonClicked(juce::Button* button) override;
    void openFileChooser();
    // Draws the pictures of the package's other banks ahead of a switch, nearest the shown bank
    // first, a part per frame until all are ready and then nothing, so that a step or a jump from a
    // controller to any of them costs a frame of copying. Starts over with each bank shown, finding
    // kept pictures cheaply and drawing only those that gave way meanwhile.
    void drawBanksAhead();

    bool pressPresetSlot(juce::Point<int> point, const juce::MouseEvent& event);
    bool pressSetting(juce::Point<int> point);
    bool pressTransport(juce::Point<int> point);
    bool pressKnob(juce::Point<int> point, float mouseY);
    bool pressFader(juce::Point<int> point, float mouseY);
    bool pressMomentary(juce::Point<int> point);
    bool pressPad(juce::Point<int> point);
    void releaseHeldMomentary();
    void releasePresetSlot(const juce::MouseEvent& event);
    void setFaderFromPosition(int fader, float mouseY);

    TavrinSamplerAudioProcessor& processor;
    std::array<juce::TextButton, EditorLayout::numHeaderButtons> headerButtons;
    std::unique_ptr<juce::FileChooser> fileChooser;

    EditorLayout layout;
    EditorMarks marks;
    // What the window shows, and the next read, kept apart so both keep their capacity and handed
    // over by swapping the pointers, not the 65 pads each holds.
    std::unique_ptr<EditorSnapshot> snapshot = std::make_unique<EditorSnapshot>();
    std::unique_ptr<EditorSnapshot> incoming = std::make_unique<EditorSnapshot>();
    EditorMarks shownMarks;
    EditorPainter painter;
    // Which package and bank the other banks are being drawn ahead for, how far that has come, and
    // the pads of the bank being drawn.
    int preparedGeneration = -1;
    int preparedBank = -1;
    int preparingStep = 0;
    std::array<PadView, EditorLayout::numPads> aheadPads;
    int mouseHeldPad = -1;
    int lastSeenTriggeredPad = 0;
    int heldMomentary = -1;
    juce::int64 presetPressTime = 0; // milliseconds, from the press event's own time stamp
    float dragStartValue = 0.0f;
    float dragStartY = 0.0f;
    FramePace framePace{framePeriodMs};
    // Last, so that blanks stop arriving before anything above is taken apart.
    juce::VBlankAttachment frameClock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TavrinSamplerAudioProcessorEditor)
};
