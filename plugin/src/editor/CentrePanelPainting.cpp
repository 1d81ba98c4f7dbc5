// The centre panel: what is loaded, how it plays, the preset slots, the last pad and the faders.
#include "editor/CentrePanelPainting.h"

#include "editor/EditorColours.h"
#include "editor/EditorTexts.h"
#include "editor/HardwarePanelPainting.h"
#include "editor/PadPainting.h"
#include "editor/SettingPainting.h"
#include "editor/TextPainting.h"

namespace EditorPainting
{
namespace
{
const juce::Font boldFont(float height)
{
    return juce::Font(height, juce::Font::bold);
}

void drawTitleBox(juce::Graphics& g, juce::Rectangle<float> box, const juce::String& songTitle)
{
    g.setColour(juce::Colour(0xff0f1114));
    g.fillRoundedRectangle(box, 6.0f);
    g.setColour(juce::Colour(0xbf000000));
    g.drawRoundedRectangle(box, 6.0f, 1.4f);
    drawFitted(g, songTitle, {box.getX() + 14.0f, box.getY() + 6.0f, box.getWidth() - 28.0f, 32.0f},
               boldFont(22.0f), EditorColours::text, juce::Justification::centredLeft, 1);
}

void drawInfoCell(juce::Graphics& g, juce::Rectangle<float> cell, const juce::String& label,
                  const juce::String& value)
{
    g.setColour(juce::Colour(0xff1c2024));
    g.fillRoundedRectangle(cell, 5.0f);
    g.setColour(juce::Colour(0xa6444950));
    g.drawRoundedRectangle(cell, 5.0f, 1.0f);
    const auto textX = cell.getX() + 10.0f;
    const auto textWidth = cell.getWidth() - 20.0f;
    drawLabel(g, label, {textX, cell.getY() + 8.0f, textWidth, 16.0f}, boldFont(10.0f),
              EditorColours::dimText, juce::Justification::centredLeft);
    drawLabel(g, value, {textX, cell.getY() + 24.0f, textWidth, 36.0f}, boldFont(22.0f), EditorColours::text,
              juce::Justification::centredLeft);
}

void drawBankBar(juce::Graphics& g, juce::Rectangle<float> bar, const EditorSnapshot& snapshot)
{
    g.setColour(juce::Colour(0xff0e1114));
    g.fillRoundedRectangle(bar, 6.0f);
    // Along the bottom edge, clear of the name: how far through the banks the current one is.
    const auto share = snapshot.bankCount > 0 ? static_cast<float>(snapshot.bankIndex + 1) /
                                                    static_cast<float>(snapshot.bankCount)
                                              : 0.0f;
    g.setColour(juce::Colour(0xc7f24a8b));
    g.fillRoundedRectangle(
        {bar.getX() + 6.0f, bar.getBottom() - 7.0f, share * (bar.getWidth() - 12.0f), 3.0f}, 1.5f);
    const auto name = snapshot.bankCount > 0 ? snapshot.bankName : juce::String("No Bank");
    drawLabel(g, name, {bar.getX() + 14.0f, bar.getY() + 4.0f, bar.getWidth() - 28.0f, 38.0f},
              boldFont(16.0f), EditorColours::text, juce::Justification::centredLeft);
}

void drawPresetSlot(juce::Graphics& g, juce::Rectangle<float> area, int slot, bool filled, bool pressed)
{
    g.setColour(EditorColours::shadow);
    g.fillRoundedRectangle(area.translated(0.0f, 2.0f), 5.0f);
    g.setColour(juce::Colour(filled ? 0xff332831 : 0xff181b1f));
    g.fillRoundedRectangle(area, 5.0f);

    const juce::uint32 rgb = pressed ? 0xff7e65 : filled ? 0xf24a8b : 0x444950;
    const juce::uint32 alpha = filled ? 0xe6 : 0x8c;
    g.setColour(juce::Colour((alpha << 24) | rgb));
    g.drawRoundedRectangle(area, 5.0f, pressed ? 2.0f : 1.0f);

    g.setColour(filled ? EditorColours::text : EditorColours::dimText);
    g.setFont(boldFont(12.0f));
    g.drawText(juce::String(slot + 1), area, juce::Justification::centred);
}

// Each colour channel moved 1/1.3 of the way it has left towards white.
juce::Colour brightenedForInfo(juce::Colour colour)
{
    const auto brighten = [](juce::uint8 c)
    { return static_cast<juce::uint8>(255.0f - (255.0f - static_cast<float>(c)) / 1.3f); };
    return juce::Colour(brighten(colour.getRed()), brighten(colour.getGreen()), brighten(colour.getBlue()),
                        static_cast<juce::uint8>(0xdb));
}

void drawPadInfo(juce::Graphics& g, const EditorLayout& layout, const EditorSnapshot& snapshot)
{
    const auto box = layout.padInfoArea;
    const auto& pad = snapshot.infoPad;
    g.setColour(juce::Colour(0xff090b0e));
    g.fillRoundedRectangle(box, 7.0f);
    g.setColour(juce::Colour(0xb2444950));
    g.drawRoundedRectangle(box, 7.0f, 1.0f);

    const auto lineHeight = std::min(box.getHeight() - 16.0f, 22.0f);
    drawLabel(g,
              pad.empty ? juce::String(snapshot.bankCount > 0 ? "EMPTY PAD" : "NO PAD")
                        : pad.stemType.toUpperCase(),
              {box.getX() + 12.0f, box.getY() + 8.0f, box.getWidth() - 24.0f, lineHeight}, boldFont(11.0f),
              EditorColours::dimText, juce::Justification::centredLeft);
    drawFitted(g, EditorTexts::padInfoText(snapshot.bankCount > 0, pad.empty, pad.name),
               {box.getX() + 116.0f, box.getY() + 8.0f, box.getWidth() - 128.0f, lineHeight}, boldFont(14.0f),
               EditorColours::text, juce::Justification::centredLeft, 1);

    const auto wave = layout.padInfoWaveform;
    drawWaveform(g, wave, pad.waveform, pad.empty ? juce::Colour(0xdba6abaa) : brightenedForInfo(pad.colour));
}

// The whole status text, wrapped onto as many lines as the box holds.
void drawStatus(juce::Graphics& g, juce::Rectangle<float> box, const juce::String& status)
{
    constexpr float lineHeight = 14.0f;
    g.setColour(juce::Colour(0xff0e1114));
    g.fillRoundedRectangle(box, 6.0f);
    const auto text = box.reduced(12.0f, 5.0f);
    drawFitted(g, status, text, juce::Font(13.0f), EditorColours::text, juce::Justification::topLeft,
               juce::jmax(1, static_cast<int>(text.getHeight() / lineHeight)));
}
} // namespace

void drawPlayhead(juce::Graphics& g, juce::Rectangle<float> wave, float progress)
{
    const auto playheadX = wave.getX() + wave.getWidth() * progress;
    g.setColour(juce::Colour(0x33ff7e65));
    g.fillRect(wave.withWidth(wave.getWidth() * progress));
    g.setColour(juce::Colour(0xffffa291));
    g.drawLine(playheadX, wave.getY() - 4.0f, playheadX, wave.getBottom() + 4.0f, 2.0f);
}

juce::Rectangle<int> playheadChangeExtent(juce::Rectangle<float> wave, float from, float to)
{
    // The shading left of the nearer playhead is the same in both; the line is 2 pixels wide.
    const auto left = wave.getX() + wave.getWidth() * std::min(from, to) - 2.0f;
    const auto right = wave.getX() + wave.getWidth() * std::max(from, to) + 2.0f;
    return juce::Rectangle<float>::leftTopRightBottom(left, wave.getY() - 6.0f, right,
                                                      wave.getBottom() + 6.0f)
        .getSmallestIntegerContainer();
}

void drawCentrePanelBody(juce::Graphics& g, juce::Rectangle<float> panel)
{
    g.setColour(EditorColours::shadow);
    g.fillRoundedRectangle(panel.translated(0.0f, 2.0f), 10.0f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff2f333b), panel.getTopLeft(),
                                           juce::Colour(0xff0d0f12), panel.getBottomRight(), false));
    g.fillRoundedRectangle(panel, 8.0f);
    g.setColour(EditorColours::controlOutline);
    g.drawRoundedRectangle(panel, 8.0f, 1.0f);
}

void drawLeftPanel(juce::Graphics& g, const EditorLayout& layout, const EditorSnapshot& snapshot,
                   const EditorMarks& marks)
{
    drawTitleBox(g, layout.titleBox, snapshot.songTitle);

    const std::array<juce::String, EditorLayout::numInfoCells> labels{
        EditorTexts::tempoLabel(snapshot.syncName), "BANK", "MODE", "QNT"};
    const std::array<juce::String, EditorLayout::numInfoCells> values{
        EditorTexts::tempoValue(snapshot.bpm, snapshot.hostBpm),
        EditorTexts::bankText(snapshot.bankIndex, snapshot.bankCount), snapshot.triggerModeName,
        snapshot.quantizationName};
    for (size_t k = 0; k < labels.size(); ++k)
        drawInfoCell(g, layout.infoCells[k], labels[k], values[k]);

    drawBankBar(g, layout.bankBar, snapshot);
    for (size_t k = 0; k < layout.presetAreas.size(); ++k)
        drawPresetSlot(g, layout.presetAreas[k], static_cast<int>(k), snapshot.presetSaved[k],
                       marks.pressedPresetSlot == static_cast<int>(k));
    drawPadInfo(g, layout, snapshot);
    drawSetting(g, layout.loopModeLabel, "LOOPS", layout.loopModeSegments, EditorTexts::loopModeName,
                snapshot.toggleLoops ? 1 : 0);
    drawSetting(g, layout.syncLabel, "SYNC", layout.syncSegments, EditorTexts::syncModeName,
                snapshot.syncName == EditorTexts::syncModeName(0) ? 0 : 1);
    drawStatus(g, layout.statusArea, snapshot.statusMessage);

    for (size_t i = 0; i < layout.faderAreas.size(); ++i)
    {
        drawHardwareFader(g, layout.faderAreas[i], snapshot.faderValues[i],
                          marks.draggedFader == static_cast<int>(i));
        drawMomentary(g, layout.momentaryAreas[i], snapshot.momentaryValues[i]);
    }
}
} // namespace EditorPainting
