#pragma once

#include "editor/EditorPainter.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// Editor frames drawn from made-up snapshots, without a processor, and the changes between them
// that the tests of kept pictures and of changed areas share.
namespace EditorFrames
{
// 60 loaded pads of distinct colours, names, notes and waveforms, then 4 empty ones; one bank of
// three, pad 5 selected and sounding a third of the way through.
EditorSnapshot snapshotOfLoadedPads();

// The editor at `bounds` drawn by a painter that keeps pictures from its earlier frames, or by one
// that has kept nothing yet; `scale` physical pixels per editor pixel.
juce::Image paintKept(EditorPainter& painter, juce::Rectangle<int> bounds, const EditorSnapshot& snapshot,
                      const EditorMarks& marks, float scale = 1.0f);
juce::Image paintAfresh(juce::Rectangle<int> bounds, const EditorSnapshot& snapshot, const EditorMarks& marks,
                        float scale = 1.0f);

// The editor drawn straight onto the image, every part one after the other, nothing kept. A
// painter's frame differs from it by rounding only: pads kept as pictures are blended in one step
// rather than layer by layer, and their texts are laid out from the picture's corner.
juce::Image paintStraight(juce::Rectangle<int> bounds, const EditorSnapshot& snapshot,
                          const EditorMarks& marks, float scale);

int differingPixels(const juce::Image& a, const juce::Image& b);
// Calls `visit(x, y, colourInA, colourInB)` for every pixel of two images of one size.
void forEachPixelPair(const juce::Image& a, const juce::Image& b,
                      const std::function<void(int, int, juce::Colour, juce::Colour)>& visit);
// Pixels of which a colour channel differs by more than `tolerance` between the images.
int pixelsDifferingBeyond(const juce::Image& a, const juce::Image& b, int tolerance);

// One change of what the editor shows, in words.
struct Step
{
    const char* what;
    std::function<void(EditorSnapshot&, EditorMarks&)> change;
};

// Every kind of change a frame can bring: each pad's look (colour, name, note, waveform, lit,
// queued, emptied, selection, hover), the selected pad's box and playhead, the knobs, faders,
// buttons, preset slots, settings and texts.
const std::vector<Step>& everyKindOfChange();
} // namespace EditorFrames
