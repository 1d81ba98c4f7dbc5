#include "EditorFrames.h"

#include "editor/CentrePanelPainting.h"
#include "editor/HeaderPainting.h"
#include "editor/PadPainting.h"
#include "editor/PanelPainting.h"

namespace EditorFrames
{
EditorSnapshot snapshotOfLoadedPads()
{
    EditorSnapshot snapshot;
    for (size_t i = 0; i < snapshot.pads.size(); ++i)
    {
        auto& pad = snapshot.pads[i];
        pad.empty = i >= 60;
        pad.colour = juce::Colour::fromHSV(static_cast<float>(i) / 64.0f, 0.7f, 0.9f, 1.0f);
        pad.name = "Loop " + juce::String(i + 1);
        pad.stemType = "drums";
        pad.note = 36 + static_cast<int>(i);
        for (int k = 0; k < 48; ++k)
            pad.waveform.push_back(0.5f +
                                   0.5f * std::sin(static_cast<float>(k + static_cast<int>(i)) * 0.4f));
    }
    snapshot.songTitle = "Frames";
    snapshot.statusMessage = "Loaded 60 pads";
    snapshot.bankCount = 3;
    snapshot.bankName = "Verse";
    snapshot.syncName = "Internal";
    snapshot.triggerModeName = "Trigger";
    snapshot.quantizationName = "1 bar";
    snapshot.controllerProfileName = "Generic 8x8";
    snapshot.knobValues.fill(0.25f);
    snapshot.faderValues.fill(0.5f);
    snapshot.pads[5].lit = true;
    snapshot.infoPad = snapshot.pads[5];
    snapshot.lastTriggeredPad = 5;
    snapshot.playheadProgress = 0.3f;
    return snapshot;
}

namespace
{
template <typename Draw>
juce::Image paintWith(juce::Rectangle<int> bounds, float scale, Draw&& draw)
{
    const auto scaled = (bounds.toFloat() * scale).getSmallestIntegerContainer();
    juce::Image image(juce::Image::RGB, scaled.getWidth(), scaled.getHeight(), true,
                      juce::SoftwareImageType());
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    draw(g);
    return image;
}
} // namespace

juce::Image paintKept(EditorPainter& painter, juce::Rectangle<int> bounds, const EditorSnapshot& snapshot,
                      const EditorMarks& marks, float scale)
{
    return paintWith(bounds, scale,
                     [&](juce::Graphics& g)
                     { painter.paint(g, bounds, makeEditorLayout(bounds), snapshot, marks); });
}

juce::Image paintAfresh(juce::Rectangle<int> bounds, const EditorSnapshot& snapshot, const EditorMarks& marks,
                        float scale)
{
    EditorPainter fresh;
    return paintKept(fresh, bounds, snapshot, marks, scale);
}

juce::Image paintStraight(juce::Rectangle<int> bounds, const EditorSnapshot& snapshot,
                          const EditorMarks& marks, float scale)
{
    using namespace EditorPainting;
    const auto layout = makeEditorLayout(bounds);
    return paintWith(bounds, scale,
                     [&](juce::Graphics& g)
                     {
                         drawBackdrop(g, bounds, layout);
                         drawPanelContents(g, layout, snapshot, marks);
                         drawPlayhead(g, layout.padInfoWaveform, snapshot.playheadProgress);
                         for (size_t i = 0; i < layout.padAreas.size(); ++i)
                         {
                             const auto area = layout.padAreas[i];
                             const auto& pad = snapshot.pads[i];
                             drawPadBase(g, area, pad);
                             drawPadSurface(g, area, pad);
                             drawPadMarks(g, area, pad, marks.selectedPad == static_cast<int>(i),
                                          marks.hoveredPad == static_cast<int>(i));
                         }
                     });
}

void forEachPixelPair(const juce::Image& a, const juce::Image& b,
                      const std::function<void(int, int, juce::Colour, juce::Colour)>& visit)
{
    const juce::Image::BitmapData first(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            visit(x, y, first.getPixelColour(x, y), second.getPixelColour(x, y));
}

int pixelsDifferingBeyond(const juce::Image& a, const juce::Image& b, int tolerance)
{
    int count = 0;
    forEachPixelPair(a, b,
                     [&count, tolerance](int, int, juce::Colour p, juce::Colour q)
                     {
                         const auto largest = std::max({std::abs(p.getRed() - q.getRed()),
                                                        std::abs(p.getGreen() - q.getGreen()),
                                                        std::abs(p.getBlue() - q.getBlue())});
                         count += largest > tolerance ? 1 : 0;
                     });
    return count;
}

int differingPixels(const juce::Image& a, const juce::Image& b)
{
    return pixelsDifferingBeyond(a, b, 0);
}

const std::vector<Step>& everyKindOfChange()
{
    static const std::vector<Step> steps{
        {"pad 2 is renamed", [](auto& s, auto&) { s.pads[2].name = "Bass line"; }},
        {"pad 2 gets another note", [](auto& s, auto&) { s.pads[2].note = 99; }},
        {"pad 2 gets another waveform", [](auto& s, auto&) { s.pads[2].waveform[10] = 1.0f; }},
        {"pad 3 turns white, its ink from light to dark",
         [](auto& s, auto&) { s.pads[3].colour = juce::Colours::white; }},
        {"pad 4 turns from one light colour to another",
         [](auto& s, auto&) { s.pads[4].colour = juce::Colours::pink; }},
        {"pad 7 lights up", [](auto& s, auto&) { s.pads[7].lit = true; }},
        {"pad 5 goes dark", [](auto& s, auto&) { s.pads[5].lit = false; }},
        {"pad 8 is queued", [](auto& s, auto&) { s.pads[8].queued = true; }},
        {"pad 9 is emptied", [](auto& s, auto&) { s.pads[9].empty = true; }},
        {"pad 61 is loaded", [](auto& s, auto&) { s.pads[61].empty = false; }},
        {"pad 20 is selected", [](auto&, auto& m) { m.selectedPad = 20; }},
        {"pad 21 is hovered", [](auto&, auto& m) { m.hoveredPad = 21; }},
        {"the selected pad's box shows another pad", [](auto& s, auto&) { s.infoPad = s.pads[30]; }},
        {"the selected pad's box shows an empty pad", [](auto& s, auto&) { s.infoPad = s.pads[62]; }},
        {"the playhead moves on", [](auto& s, auto&) { s.playheadProgress = 0.34f; }},
        {"the playhead wraps to the start", [](auto& s, auto&) { s.playheadProgress = 0.02f; }},
        {"knob 3 turns", [](auto& s, auto&) { s.knobValues[3] = 0.9f; }},
        {"knob 0 is dragged", [](auto&, auto& m) { m.draggedKnob = 0; }},
        {"fader 6 moves", [](auto& s, auto&) { s.faderValues[6] = 1.0f; }},
        {"fader 9 is dragged", [](auto&, auto& m) { m.draggedFader = 9; }},
        {"button 4 is held", [](auto& s, auto&) { s.momentaryValues[4] = 1.0f; }},
        {"preset 2 is saved", [](auto& s, auto&) { s.presetSaved[2] = true; }},
        {"preset 4 is pressed", [](auto&, auto& m) { m.pressedPresetSlot = 4; }},
        {"learn starts", [](auto& s, auto&) { s.learnActive = true; }},
        {"a control is chosen to learn",
         [](auto& s, auto&)
         {
             s.learnActive = true;
             s.learnControlChosen = true;
         }},
        {"the song is renamed", [](auto& s, auto&) { s.songTitle = "Another Song"; }},
        {"the status changes", [](auto& s, auto&) { s.statusMessage = "Pad 3: Bass line"; }},
        {"the bank steps on", [](auto& s, auto&) { s.bankIndex = 1; }},
        {"the bank is renamed", [](auto& s, auto&) { s.bankName = "Chorus"; }},
        {"the package is unloaded", [](auto& s, auto&) { s.bankCount = 0; }},
        {"the tempo changes", [](auto& s, auto&) { s.bpm = 97.5; }},
        {"the host's tempo is followed",
         [](auto& s, auto&)
         {
             s.syncName = "Host";
             s.hostBpm = 128.0;
         }},
        {"stutter mode", [](auto& s, auto&) { s.triggerModeName = "Stutter"; }},
        {"another launch grid", [](auto& s, auto&) { s.quantizationName = "1/16"; }},
        {"another controller", [](auto& s, auto&) { s.controllerProfileName = "Launchpad X"; }},
        {"loops toggle", [](auto& s, auto&) { s.toggleLoops = true; }},
        {"every clip stretches", [](auto& s, auto&) { s.stretchMode = StretchMode::allClips; }},
    };
    return steps;
}
} // namespace EditorFrames
