#include "editor/EditorLayout.h"

namespace
{
void layoutHeaderButtons(EditorLayout& layout)
{
    constexpr std::array<int, EditorLayout::numHeaderButtons> slotWidths{90, 48, 48, 132, 78, 100, 64};
    auto strip = layout.headerArea.withLeft(layout.headerArea.getRight() - 610);
    for (int button = EditorLayout::led; button >= EditorLayout::load; --button)
        layout.headerButtons[static_cast<size_t>(button)] =
            strip.removeFromRight(slotWidths[static_cast<size_t>(button)]).reduced(8, 14);

    const auto titleLeft = 570.0f;
    const auto titleWidth =
        static_cast<float>(layout.headerButtons[EditorLayout::load].getX() - 8) - titleLeft;
    layout.headerTitle = {titleLeft, 18.0f, titleWidth, 24.0f};
    layout.versionText = {titleLeft, 42.0f, titleWidth, 20.0f};
    const auto profileButton = layout.headerButtons[EditorLayout::profile].toFloat();
    layout.profileName = {profileButton.getX(), profileButton.getBottom() + 1.0f, profileButton.getWidth(),
                          13.0f};
}

void layoutKnobs(EditorLayout& layout)
{
    const auto column = layout.controlStrip.withTrimmedTop(54.0f).reduced(10.0f, 8.0f);
    const auto size = std::min((column.getHeight() - 105.0f) / 8.0f, 44.0f);
    for (size_t i = 0; i < layout.knobAreas.size(); ++i)
        layout.knobAreas[i] = {column.getX() + (column.getWidth() - size) / 2.0f,
                               column.getY() + static_cast<float>(i) * (size + 15.0f), size, size};
}

void layoutCentreContent(EditorLayout& layout)
{
    const auto panel = layout.centrePanel.toFloat();
    const auto inner = panel.reduced(18.0f);
    const auto u = inner.getWidth();

    layout.titleBox = inner.withHeight(std::min(inner.getHeight(), 44.0f));

    const auto infoRow = juce::Rectangle<float>(inner.getX(), layout.titleBox.getBottom() + 10.0f, u, 84.0f);
    const auto cellWidth = static_cast<float>((layout.centrePanel.getWidth() - 60) / 4);
    for (size_t k = 0; k < layout.infoCells.size(); ++k)
        layout.infoCells[k] = {inner.getX() + static_cast<float>(k) * (cellWidth + 6.0f),
                               infoRow.getY() + 8.0f, cellWidth, infoRow.getHeight() - 16.0f};

    layout.bankBar = {inner.getX(), infoRow.getBottom() + 10.0f, u, 52.0f};

    const auto presetWidth = (u - 32.0f) / 5.0f;
    for (size_t k = 0; k < layout.presetAreas.size(); ++k)
        layout.presetAreas[k] = {inner.getX() + static_cast<float>(k) * (presetWidth + 8.0f),
                                 inner.getY() + 224.0f, presetWidth, 34.0f};

    layout.padInfoArea = {inner.getX(), inner.getY() + 274.0f, u, 150.0f};
    const auto& info = layout.padInfoArea;
    layout.padInfoWaveform = {info.getX() + 12.0f, info.getY() + 34.0f, info.getWidth() - 24.0f,
                              info.getHeight() - 68.0f};

    const auto columnWidth = (u - 81.0f) / 10.0f;
    auto columns = juce::Rectangle<float>(inner.getX(), layout.padInfoArea.getBottom() + 18.0f, u, 104.0f);
    for (size_t i = 0; i < layout.faderAreas.size(); ++i)
    {
        const auto x = columns.removeFromLeft(columnWidth + 9.0f).getX();
        layout.faderAreas[i] = {x, columns.getY(), columnWidth, 74.0f};
        layout.momentaryAreas[i] = {x + (columnWidth - 18.0f) / 2.0f, columns.getY() + 86.0f, 18.0f, 18.0f};
    }

    auto loopRow =
        juce::Rectangle<float>(inner.getX(), layout.momentaryAreas[0].getBottom() + 8.0f, u, 22.0f);
    layout.loopModeLabel = loopRow.removeFromLeft(60.0f);
    for (auto& segment : layout.loopModeSegments)
        segment = loopRow.removeFromLeft(120.0f).withTrimmedRight(6.0f);
    layout.syncLabel = loopRow.removeFromLeft(52.0f);
    for (auto& segment : layout.syncSegments)
        segment = loopRow.removeFromLeft(80.0f).withTrimmedRight(6.0f);

    const auto statusTop = layout.loopModeLabel.getBottom() + 6.0f;
    layout.statusArea = {inner.getX(), statusTop, u, inner.getBottom() - statusTop};
}

void layoutPadPanel(EditorLayout& layout)
{
    const auto panel = layout.padPanel.toFloat().reduced(8.0f);

    constexpr float buttonWidth = 48.0f, buttonHeight = 32.0f, gap = 8.0f;
    const auto count = static_cast<float>(layout.transportAreas.size());
    const auto firstX = panel.getRight() - count * buttonWidth - (count - 1.0f) * gap;
    for (size_t i = 0; i < layout.transportAreas.size(); ++i)
        layout.transportAreas[i] = {firstX + static_cast<float>(i) * (buttonWidth + gap), panel.getY() + 5.0f,
                                    buttonWidth, buttonHeight};

    auto stretchRow =
        juce::Rectangle<float>(panel.getX(), panel.getY() + 10.0f, firstX - gap - panel.getX(), 22.0f);
    layout.stretchLabel = stretchRow.removeFromLeft(64.0f);
    for (auto& segment : layout.stretchSegments)
        segment = stretchRow.removeFromLeft(64.0f).withTrimmedRight(6.0f);

    const auto grid = panel.withTrimmedTop(54.0f);
    const auto size = std::min((grid.getHeight() - 70.0f) / 8.0f, (grid.getWidth() - 70.0f) / 8.0f);
    const auto pitch = size + 10.0f;
    const auto block = 8.0f * size + 70.0f;
    const auto x0 = grid.getX() + (grid.getWidth() - block) / 2.0f;
    const auto y0 = grid.getY() + (grid.getHeight() - block) / 2.0f;
    for (size_t i = 0; i < layout.padAreas.size(); ++i)
    {
        const auto row = static_cast<float>(i / 8);
        const auto column = static_cast<float>(i % 8);
        layout.padAreas[i] = {x0 + column * pitch, y0 + row * pitch, size, size};
    }
}
} // namespace

EditorLayout makeEditorLayout(juce::Rectangle<int> bounds)
{
    EditorLayout layout;
    auto area = bounds.reduced(14);
    layout.headerArea = area.removeFromTop(62);
    area.removeFromTop(10);
    layout.controlStrip = area.removeFromLeft(70).toFloat();
    area.removeFromLeft(12);
    layout.centrePanel = area.removeFromLeft(548);
    area.removeFromLeft(18);
    layout.padPanel = area;

    layout.learnArea = layout.controlStrip.reduced(8.0f).withHeight(36.0f);
    layoutHeaderButtons(layout);
    layoutKnobs(layout);
    layoutCentreContent(layout);
    layoutPadPanel(layout);
    return layout;
}

juce::Point<int> wholePixels(juce::Point<float> position)
{
    return {static_cast<int>(position.x), static_cast<int>(position.y)};
}
