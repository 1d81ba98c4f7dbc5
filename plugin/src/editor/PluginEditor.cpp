#include "editor/PluginEditor.h"

#include "PickedSource.h"
#include "editor/EditorActions.h"
#include "editor/EditorChanges.h"
#include "editor/EditorColours.h"
#include "editor/EditorTexts.h"
#include "editor/PadPainting.h"
#include "engine/LaunchGrid.h"

namespace
{
constexpr std::array<const char*, EditorLayout::numHeaderButtons> headerButtonTexts{
    "Load", "<", ">", "MIDI", "1/16", "Trigger", "LED"};
// The knob range spans this many pixels of vertical drag.
constexpr float knobDragPixels = 145.0f;

juce::String knobId(int index)
{
    return EditorTexts::controlId("knob", index);
}

juce::String faderId(int index)
{
    return EditorTexts::controlId("fader", index);
}

juce::String momentaryId(int index)
{
    return EditorTexts::controlId("button", index);
}

void colourHeaderButton(juce::TextButton& button)
{
    button.setColour(juce::TextButton::buttonColourId, EditorColours::buttonFace);
    button.setColour(juce::TextButton::buttonOnColourId, EditorColours::accent);
    button.setColour(juce::TextButton::textColourOffId, EditorColours::text);
    button.setColour(juce::TextButton::textColourOnId, juce::Colours::black);
}

// The pixels every pad's picture may cover.
juce::Rectangle<int> padGridExtent(const EditorLayout& layout)
{
    return EditorPainting::padExtent(layout.padAreas.front().getUnion(layout.padAreas.back()));
}

// The `order`th bank to draw ahead when bank `shown` of `count` is shown: the next, the previous,
// the one after the next, and so on, so that the banks a step reaches are ready first.
int bankDrawnAhead(int shown, int count, int order)
{
    const auto distance = order / 2 + 1;
    const auto offset = order % 2 == 0 ? distance : -distance;
    return ((shown + offset) % count + count) % count;
}
} // namespace

TavrinSamplerAudioProcessorEditor::TavrinSamplerAudioProcessorEditor(TavrinSamplerAudioProcessor& owner)
    : juce::AudioProcessorEditor(owner), processor(owner)
{
    for (size_t i = 0; i < headerButtons.size(); ++i)
        headerButtons[i].setButtonText(headerButtonTexts[i]);
    lastSeenTriggeredPad =
        processor.withEngine([](const SamplerEngine& engine) { return engine.getLastTriggeredPad(); });
    marks.selectedPad = lastSeenTriggeredPad;
    readEditorSnapshot(processor, *snapshot, marks.selectedPad);
    shownMarks = marks;
    setSize(EditorLayout::width, EditorLayout::height);
    setOpaque(true);
    setWantsKeyboardFocus(true);
    for (auto& button : headerButtons)
    {
        addAndMakeVisible(button);
        button.addListener(this);
        colourHeaderButton(button);
    }
    frameClock = juce::VBlankAttachment(this,
                                        [this]
                                        {
                                            if (framePace.isDue(juce::Time::getMillisecondCounterHiRes()))
                                                makeFrame();
                                        });
}

TavrinSamplerAudioProcessorEditor::~TavrinSamplerAudioProcessorEditor()
{
    fileChooser.reset();
    for (auto& button : headerButtons)
        button.removeListener(this);
    frameClock = {};
}

juce::TextButton& TavrinSamplerAudioProcessorEditor::getHeaderButton(EditorLayout::HeaderButton which)
{
    return headerButtons[static_cast<size_t>(which)];
}

void TavrinSamplerAudioProcessorEditor::resized()
{
    layout = makeEditorLayout(getLocalBounds());
    for (size_t i = 0; i < headerButtons.size(); ++i)
        headerButtons[i].setBounds(layout.headerButtons[i]);
    repaint();
}

void TavrinSamplerAudioProcessorEditor::paint(juce::Graphics& g)
{
    painter.paint(g, getLocalBounds(), layout, *snapshot, shownMarks);
}

juce::RectangleList<int> TavrinSamplerAudioProcessorEditor::refresh()
{
    readEditorSnapshot(processor, *incoming, marks.selectedPad);
    auto changed = EditorChanges::changedAreas(layout, *snapshot, shownMarks, *incoming, marks);
    std::swap(snapshot, incoming);
    shownMarks = marks;
    changed.clipTo(getLocalBounds());
    for (const auto& area : changed)
        repaint(area);
    return changed;
}

void TavrinSamplerAudioProcessorEditor::mouseMove(const juce::MouseEvent& event)
{
    const auto pad = indexOfAreaContaining(layout.padAreas, wholePixels(event.position));
    if (pad == marks.hoveredPad)
        return;
    marks.hoveredPad = pad;
    refresh();
}

void TavrinSamplerAudioProcessorEditor::mouseExit(const juce::MouseEvent&)
{
    marks.hoveredPad = -1;
    releaseHeldMomentary();
    refresh();
}

void TavrinSamplerAudioProcessorEditor::mouseDown(const juce::MouseEvent& event)
{
    const auto point = wholePixels(event.position);
    const auto matched = [&]
    {
        if (layout.learnArea.contains(event.position))
        {
            EditorActions::toggleMidiLearn(processor);
            return true;
        }
        return pressPresetSlot(point, event) || pressSetting(point) || pressTransport(point) ||
               pressKnob(point, event.position.y) || pressFader(point, event.position.y) ||
               pressMomentary(point) || pressPad(point);
    }();
    if (matched)
        refresh();
}

bool TavrinSamplerAudioProcessorEditor::pressPresetSlot(juce::Point<int> point, const juce::MouseEvent& event)
{
    const auto slot = indexOfAreaContaining(layout.presetAreas, point);
    if (slot < 0)
        return false;
    marks.pressedPresetSlot = slot;
    presetPressTime = event.eventTime.toMilliseconds();
    return true;
}

bool TavrinSamplerAudioProcessorEditor::pressSetting(juce::Point<int> point)
{
    if (const auto segment = indexOfAreaContaining(layout.loopModeSegments, point); segment >= 0)
        EditorActions::chooseLoopMode(processor, segment);
    else if (const auto choice = indexOfAreaContaining(layout.syncSegments, point); choice >= 0)
        EditorActions::chooseSyncMode(processor, choice);
    else if (const auto stretch = indexOfAreaContaining(layout.stretchSegments, point); stretch >= 0)
        EditorActions::chooseStretchMode(processor, stretch);
    else
        return false;
    return true;
}

bool TavrinSamplerAudioProcessorEditor::pressTransport(juce::Point<int> point)
{
    const auto command = indexOfAreaContaining(layout.transportAreas, point);
    if (command < 0)
        return false;
    processor.withEngine([command](SamplerEngine& engine) { engine.triggerTransportCommand(command); });
    return true;
}

bool TavrinSamplerAudioProcessorEditor::pressKnob(juce::Point<int> point, float mouseY)
{
    const auto knob = indexOfAreaContaining(layout.knobAreas, point);
    if (knob < 0)
        return false;
    marks.draggedKnob = knob;
    marks.draggedFader = -1;
    dragStartY = mouseY;
    dragStartValue = processor.withEngine(
        [id = knobId(knob)](SamplerEngine& engine)
        {
            engine.touchHardwareControl(id);
            return engine.getControlValue(id);
        });
    return true;
}

bool TavrinSamplerAudioProcessorEditor::pressFader(juce::Point<int> point, float mouseY)
{
    const auto fader = indexOfAreaContaining(layout.faderAreas, point);
    if (fader < 0)
        return false;
    marks.draggedFader = fader;
    marks.draggedKnob = -1;
    processor.withEngine([id = faderId(fader)](SamplerEngine& engine) { engine.touchHardwareControl(id); });
    setFaderFromPosition(fader, mouseY);
    return true;
}

bool TavrinSamplerAudioProcessorEditor::pressMomentary(juce::Point<int> point)
{
    const auto button = indexOfAreaContaining(layout.momentaryAreas, point);
    if (button < 0)
        return false;
    heldMomentary = button;
    processor.withEngine(
        [id = momentaryId(button)](SamplerEngine& engine)
        {
            engine.touchHardwareControl(id);
            engine.setMomentaryControl(id, true);
        });
    return true;
}

bool TavrinSamplerAudioProcessorEditor::pressPad(juce::Point<int> point)
{
    const auto pad = indexOfAreaContaining(layout.padAreas, point);
    if (pad < 0)
        return false;
    mouseHeldPad = pad;
    marks.selectedPad = pad;
    processor.withEngine([pad](SamplerEngine& engine) { engine.pressPad(pad, -1, engine.getSampleClock()); });
    return true;
}

void TavrinSamplerAudioProcessorEditor::setFaderFromPosition(int fader, float mouseY)
{
    const auto area = layout.faderAreas[static_cast<size_t>(fader)];
    const auto travel = std::max(area.getHeight() - 16.0f, 0.0f);
    const auto position = (mouseY - (area.getY() + 8.0f)) / travel; // the top of the travel is 1
    const auto value = position < 0.0f ? 1.0f : 1.0f - std::min(position, 1.0f);
    processor.withEngine([id = faderId(fader), value](SamplerEngine& engine)
                         { engine.setHardwareControlValue(id, value); });
}

void TavrinSamplerAudioProcessorEditor::mouseDrag(const juce::MouseEvent& event)
{
    if (marks.draggedKnob >= 0)
    {
        const auto value = (dragStartY - event.position.y) / knobDragPixels + dragStartValue;
        processor.withEngine([id = knobId(marks.draggedKnob), value](SamplerEngine& engine)
                             { engine.setHardwareControlValue(id, value); });
        refresh();
    }
    else if (marks.draggedFader >= 0)
    {
        setFaderFromPosition(marks.draggedFader, event.position.y);
        refresh();
    }
}

void TavrinSamplerAudioProcessorEditor::mouseUp(const juce::MouseEvent& event)
{
    if (heldMomentary >= 0)
    {
        releaseHeldMomentary();
        refresh();
        return;
    }
    if (marks.pressedPresetSlot >= 0)
    {
        releasePresetSlot(event);
        refresh();
        return;
    }
    marks.draggedKnob = -1;
    marks.draggedFader = -1;
    if (mouseHeldPad >= 0)
        processor.withEngine([pad = mouseHeldPad](SamplerEngine& engine) { engine.releasePad(pad, -1); });
    mouseHeldPad = -1;
    refresh();
}

void TavrinSamplerAudioProcessorEditor::releaseHeldMomentary()
{
    if (heldMomentary < 0)
        return;
    processor.withEngine([id = momentaryId(heldMomentary)](SamplerEngine& engine)
                         { engine.setMomentaryControl(id, false); });
    heldMomentary = -1;
}

void TavrinSamplerAudioProcessorEditor::releasePresetSlot(const juce::MouseEvent& event)
{
    const auto heldMs = static_cast<double>(event.eventTime.toMilliseconds() - presetPressTime);
    EditorActions::releasePresetSlot(processor, marks.pressedPresetSlot, heldMs > longPressMs);
    marks.pressedPresetSlot = -1;
}

void TavrinSamplerAudioProcessorEditor::buttonClicked(juce::Button* button)
{
    if (button == &getHeaderButton(EditorLayout::load))
    {
        // While a restored project's package is missing the button offers to look for it again.
        if (processor.isRestoredPackageMissing())
            processor.backgroundJobs.start(
                [&owner = processor]
                {
                    juce::String error;
                    owner.reloadPackage(error);
                });
        else
            openFileChooser();
    }
    else if (button == &getHeaderButton(EditorLayout::bankDown))
        marks.selectedPad = EditorActions::stepBank(processor, -1, marks.selectedPad);
    else if (button == &getHeaderButton(EditorLayout::bankUp))
        marks.selectedPad = EditorActions::stepBank(processor, 1, marks.selectedPad);
    else if (button == &getHeaderButton(EditorLayout::profile))
        EditorActions::stepControllerProfile(processor);
    else if (button == &getHeaderButton(EditorLayout::launch))
        EditorActions::stepLaunchQuantization(processor);
    else if (button == &getHeaderButton(EditorLayout::mode))
        EditorActions::toggleTriggerMode(processor);
    else if (button == &getHeaderButton(EditorLayout::led))
        EditorActions::resendPadLeds(processor);
    refresh();
}

void TavrinSamplerAudioProcessorEditor::makeFrame()
{
    const auto [quantizationName, stutter, triggeredPad] = processor.withEngine(
        [](const SamplerEngine& engine)
        {
            return std::tuple(LaunchGrid::quantizationName(engine.getLaunchQuantizationBeats()),
                              engine.isStutterMode(), engine.getLastTriggeredPad());
        });
    // A pad played from a controller becomes the selected one, as a click would make it.
    if (triggeredPad != lastSeenTriggeredPad)
    {
        lastSeenTriggeredPad = triggeredPad;
        marks.selectedPad = triggeredPad;
    }
    getHeaderButton(EditorLayout::launch).setButtonText(quantizationName);
    auto& modeButton = getHeaderButton(EditorLayout::mode);
    modeButton.setButtonText(LaunchGrid::triggerModeName(stutter));
    modeButton.setToggleState(stutter, juce::dontSendNotification);
    static const juce::String reload("Reload"), load("Load");
    getHeaderButton(EditorLayout::load).setButtonText(processor.isRestoredPackageMissing() ? reload : load);
    // A frame that repaints pads may have pictures of its own to draw: drawing ahead waits.
    if (!refresh().intersectsRectangle(padGridExtent(layout)))
        drawBanksAhead();
}

void TavrinSamplerAudioProcessorEditor::drawBanksAhead()
{
    // A quarter of a bank per frame keeps each frame's extra work within a few milliseconds.
    constexpr int padsPerFrame = EditorLayout::numPads / 4;
    constexpr int stepsPerBank = EditorLayout::numPads / padsPerFrame;
    if (preparedGeneration != snapshot->packageGeneration || preparedBank != snapshot->bankIndex)
    {
        preparedGeneration = snapshot->packageGeneration;
        preparedBank = snapshot->bankIndex;
        preparingStep = 0;
    }
    const auto count = snapshot->bankCount;
    const auto banksAhead = std::min(count, PadPictures::maxBanksKept) - 1;
    if (preparingStep >= banksAhead * stepsPerBank)
        return;
    const auto bank = bankDrawnAhead(snapshot->bankIndex, count, preparingStep / stepsPerBank);
    const auto first = (preparingStep % stepsPerBank) * padsPerFrame;
    ++preparingStep;
    if (first == 0 && !readBankPads(processor, bank, aheadPads))
    {
        preparingStep = banksAhead * stepsPerBank;
        return;
    }
    painter.preparePads(layout, *snapshot, aheadPads, shownMarks, first, padsPerFrame);
}

void TavrinSamplerAudioProcessorEditor::openFileChooser()
{
    const auto current =
        processor.withEngine([](const SamplerEngine& engine) { return engine.getPackage().manifestFile; });
    const auto start = EditorActions::fileChooserStart(
        current, juce::File::getSpecialLocation(juce::File::userHomeDirectory));

    fileChooser = std::make_unique<juce::FileChooser>("Load Tavrin export folder or sampler manifest", start,
                                                      "*", true);
    const auto chooserFlags = juce::FileBrowserComponent::openMode |
                              juce::FileBrowserComponent::canSelectFiles |
                              juce::FileBrowserComponent::canSelectDirectories;
    fileChooser->launchAsync(chooserFlags,
                             [safeThis = juce::Component::SafePointer<TavrinSamplerAudioProcessorEditor>(
                                  this)](const juce::FileChooser& chooser)
                             {
                                 if (safeThis == nullptr)
                                     return;
                                 for (const auto& result : chooser.getURLResults())
                                     if (result.isLocalFile())
                                     {
                                         safeThis->loadPickedFile(result.getLocalFile());
                                         return;
                                     }
                             });
}

void TavrinSamplerAudioProcessorEditor::loadPickedFile(const juce::File& picked)
{
    if (picked.getFullPathName().isEmpty() || !picked.exists())
        return;
    auto& owner = processor;
    processor.backgroundJobs.start(
        [&owner, picked, safeThis = juce::Component::SafePointer<TavrinSamplerAudioProcessorEditor>(this)]
        {
            loadPickedSource(owner, picked);
            juce::MessageManager::callAsync(
                [safeThis]
                {
                    if (safeThis == nullptr)
                        return;
                    safeThis->marks.selectedPad = 0;
                    safeThis->refresh();
                });
        });
}

void TavrinSamplerAudioProcessorEditor::selectPad(int padIndex)
{
    marks.selectedPad = padIndex;
    refresh();
}
