#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where every element of the editor sits. The window has one fixed size, but the rectangles are
// still derived from it in one place so that drawing and hit testing can never disagree.
struct EditorLayout
{
    static constexpr int width = 1280;
    static constexpr int height = 780;
    static constexpr int numKnobs = 8;
    static constexpr int numFaders = 10;
    static constexpr int numMomentaries = 10;
    static constexpr int numTransportButtons = 6;
    static constexpr int numPresetSlots = 5;
    static constexpr int numInfoCells = 4;
    static constexpr int numPads = 64;

    // The seven header buttons, in the order their slots are cut from the right of the header.
    enum HeaderButton
    {
        load,
        bankDown,
        bankUp,
        profile,
        launch,
        mode,
        led,
        numHeaderButtons
    };

    juce::Rectangle<int> headerArea, centrePanel, padPanel;
    std::array<juce::Rectangle<int>, numHeaderButtons> headerButtons;
    // Left of the buttons: the song title over the plug-in's version. Under the profile button,
    // whose own text stays "MIDI": the name of the chosen controller profile.
    juce::Rectangle<float> headerTitle, versionText, profileName;

    juce::Rectangle<float> controlStrip, learnArea;
    std::array<juce::Rectangle<float>, numKnobs> knobAreas;

    // Inside the centre panel.
    juce::Rectangle<float> titleBox, bankBar, padInfoArea, padInfoWaveform;
    std::array<juce::Rectangle<float>, numInfoCells> infoCells;
    std::array<juce::Rectangle<float>, numPresetSlots> presetAreas;
    std::array<juce::Rectangle<float>, numFaders> faderAreas;
    std::array<juce::Rectangle<float>, numMomentaries> momentaryAreas;
    // The loop setting's row: its label, then one segment per way of looping (hold, toggle).
    juce::Rectangle<float> loopModeLabel;
    std::array<juce::Rectangle<float>, 2> loopModeSegments;
    // Right of it on the same row, the grid's source: the host's transport or the plug-in's own.
    juce::Rectangle<float> syncLabel;
    std::array<juce::Rectangle<float>, 2> syncSegments;
    // The status line's own box at the bottom, room for a long message on several lines.
    juce::Rectangle<float> statusArea;

    // Inside the pad panel; pad i sits at row i / 8, column i mod 8. Left of the transport
    // buttons, which clips follow the host tempo: loops, all clips or none.
    std::array<juce::Rectangle<float>, numTransportButtons> transportAreas;
    juce::Rectangle<float> stretchLabel;
    std::array<juce::Rectangle<float>, 3> stretchSegments;
    std::array<juce::Rectangle<float>, numPads> padAreas;
};

// All rectangles for an editor of the given local bounds.
EditorLayout makeEditorLayout(juce::Rectangle<int> bounds);

// Index of the first rectangle that contains the point, or -1. The point is a mouse position
// truncated to whole pixels; a rectangle holds x <= px < x + w and y <= py < y + h.
template <size_t N>
int indexOfAreaContaining(const std::array<juce::Rectangle<float>, N>& areas, juce::Point<int> point)
{
    const auto p = point.toFloat();
    for (size_t i = 0; i < N; ++i)
        if (areas[i].contains(p))
            return static_cast<int>(i);
    return -1;
}

// Mouse positions become whole pixels by truncating towards zero.
juce::Point<int> wholePixels(juce::Point<float> position);
