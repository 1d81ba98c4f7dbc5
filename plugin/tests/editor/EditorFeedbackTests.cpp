// What the window tells the musician: the status in full, the version, the profile, the loop
// setting and the pad the info panel shows, checked on the real editor's picture and state.
#include "EditorTestSupport.h"
#include "EngineQuestions.h"
#include "TestPackageFiles.h"
#include "editor/EditorActions.h"
#include "editor/EditorTexts.h"

#include <functional>

using namespace EngineQuestions;
using namespace EditorTestSupport;

namespace
{
const juce::Colour red{0xffe02020};
const juce::Colour dimTextColour{0xffa6abaa};

class EditorFeedback : public EditorFixture
{
protected:
    juce::Image renderWithStatus(const juce::String& text)
    {
        processor.setStatusMessage(text);
        return render();
    }
};

bool sameRegion(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> region)
{
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}
} // namespace

TEST(EditorLayout, TextsHaveRoomOfTheirOwn)
{
    const auto layout = makeEditorLayout({0, 0, EditorLayout::width, EditorLayout::height});
    for (const auto& button : layout.headerButtons)
    {
        EXPECT_FALSE(layout.headerTitle.intersects(button.toFloat()));
        EXPECT_FALSE(layout.versionText.intersects(button.toFloat()));
        EXPECT_FALSE(layout.profileName.intersects(button.toFloat()));
    }
    EXPECT_LE(layout.profileName.getBottom(), 78.0f) << "inside the header band";

    const auto centre = layout.centrePanel.toFloat();
    for (const auto& area : {layout.statusArea, layout.loopModeSegments[0], layout.loopModeSegments[1],
                             layout.syncSegments[0], layout.syncSegments[1]})
    {
        EXPECT_TRUE(centre.contains(area));
        EXPECT_FALSE(area.intersects(layout.padInfoArea));
        for (size_t i = 0; i < layout.faderAreas.size(); ++i)
            EXPECT_FALSE(area.intersects(layout.faderAreas[i]) || area.intersects(layout.momentaryAreas[i]));
    }
    EXPECT_FALSE(layout.statusArea.intersects(layout.loopModeSegments[1]));
    EXPECT_FALSE(layout.syncSegments[0].intersects(layout.loopModeSegments[1]));
    // The stretch row shares the pad panel's top band with the transport buttons, clear of the pads.
    const auto padPanel = layout.padPanel.toFloat();
    for (const auto& segment : layout.stretchSegments)
    {
        EXPECT_TRUE(padPanel.contains(segment));
        EXPECT_FALSE(segment.intersects(layout.stretchLabel));
        for (const auto& button : layout.transportAreas)
            EXPECT_FALSE(segment.intersects(button));
        EXPECT_LT(segment.getBottom(), layout.padAreas[0].getY());
    }
    EXPECT_GE(layout.statusArea.getHeight(), 56.0f) << "a label and three lines of text";
}

// A long message wraps inside its box: its last word still shows, and nothing spills out.
TEST_F(EditorFeedback, TheWholeStatusIsVisible)
{
    const juce::String message =
        "Sampler export failed (1): Error: No audio files found in /home/musician/Music/"
        "Exports/Only MIDI: looked for a full mix or stems (.aif, .aiff, .flac, .mp3, "
        "ogg, .wav). It holds only MIDI files: Bass.mid, Drums.mid, ";
    const auto box = layout().statusArea.toNearestInt();
    const auto one = renderWithStatus(message + "Keys.mid.");
    const auto other = renderWithStatus(message + "Lead.mid.");
    EXPECT_FALSE(sameRegion(one, other, box)) << "the end of the message is drawn";
    EXPECT_TRUE(sameRegion(one, other, {0, 0, EditorLayout::width, box.getY()}));
    EXPECT_TRUE(sameRegion(
        one, other, {0, box.getBottom(), EditorLayout::width, EditorLayout::height - box.getBottom()}));
    EXPECT_TRUE(sameRegion(one, other,
                           {box.getRight(), 0, EditorLayout::width - box.getRight(), EditorLayout::height}));
}

// The header's gradient keeps any text comparison above zero there: the text drawn must match
// clearly better than no text or a wrong one.
TEST_F(EditorFeedback, VersionAndProfileNameInTheHeader)
{
    const auto differenceIn = [this](juce::Rectangle<float> box, const juce::String& text,
                                     const juce::Font& font, juce::Justification justification)
    { return textDifference(render(), box.toNearestInt(), text, font, dimTextColour, justification); };

    ASSERT_STRNE(JucePlugin_VersionString, "");
    const auto versionFont = juce::Font(12.0f);
    const auto left = juce::Justification::centredLeft;
    const auto version = differenceIn(layout().versionText, "v" JucePlugin_VersionString, versionFont, left);
    EXPECT_LT(version, 0.5 * differenceIn(layout().versionText, "", versionFont, left));
    EXPECT_LT(version, 0.5 * differenceIn(layout().versionText, "v9.8.7", versionFont, left));

    const auto profileFont = juce::Font(10.0f, juce::Font::bold);
    const auto centred = juce::Justification::centred;
    for (const char* name : {"Ableton Push", "Launchpad X", "Generic 8x8"})
    {
        clickHeaderButton(EditorLayout::profile);
        EXPECT_EQ(editor->getHeaderButton(EditorLayout::profile).getButtonText(), "MIDI");
        const auto shown = differenceIn(layout().profileName, name, profileFont, centred);
        EXPECT_LT(shown, 0.5 * differenceIn(layout().profileName, "", profileFont, centred)) << name;
        EXPECT_LT(shown, 0.5 * differenceIn(layout().profileName, "Some Other Pad", profileFont, centred))
            << name;
    }
}

TEST_F(EditorFeedback, TheLoopSettingIsChosenByClickAndShown)
{
    install(packageWithPads(1, red));
    const auto loopMode = [this]
    { return processor.withEngine([](const SamplerEngine& engine) { return engine.getLoopMode(); }); };
    EXPECT_EQ(loopMode(), SamplerEngine::LoopMode::holdToLoop);

    const std::vector<std::tuple<int, SamplerEngine::LoopMode, const char*>> clicks = {
        {1, SamplerEngine::LoopMode::toggle, "Loops: Toggle"},
        {0, SamplerEngine::LoopMode::holdToLoop, "Loops: Hold to loop"}};
    for (const auto& [segment, mode, text] : clicks)
    {
        click(layout().loopModeSegments[static_cast<size_t>(segment)].getCentre());
        EXPECT_EQ(loopMode(), mode);
        EXPECT_EQ(status(), text);
        // The chosen segment is filled with the accent colour.
        const auto image = render();
        const auto chosen =
            layout().loopModeSegments[static_cast<size_t>(segment)].getTopLeft() + juce::Point(8.0f, 4.0f);
        EXPECT_GT(redExcess(image.getPixelAt(static_cast<int>(chosen.x), static_cast<int>(chosen.y))), 80)
            << text;
    }
}

// Each click picks one choice of a setting: the engine takes it, the status names it and only the
// chosen segment of the row is filled with the accent colour.
TEST_F(EditorFeedback, TheTransportSettingsAreChosenByClickAndShown)
{
    install(packageWithPads(1, red));
    const auto syncName = [this]
    {
        return processor.withEngine([](const SamplerEngine& engine)
                                    { return HostGrid::syncName(engine.getSyncMode()); });
    };
    const auto stretchName = [this]
    {
        return processor.withEngine([](const SamplerEngine& engine)
                                    { return StretchModes::name(engine.getStretchMode()); });
    };
    EXPECT_EQ(syncName(), "Host");
    EXPECT_EQ(stretchName(), "Loops");

    struct Click
    {
        const char* name;
        std::vector<juce::Rectangle<float>> segments;
        size_t segment;
        std::function<juce::String()> engineValue;
        juce::String expectedValue, expectedStatus;
    };
    const auto& sync = layout().syncSegments;
    const auto& stretch = layout().stretchSegments;
    const std::vector<Click> clicks = {
        {"sync internal", {sync.begin(), sync.end()}, 1, syncName, "Internal", "Sync: Internal"},
        {"sync host", {sync.begin(), sync.end()}, 0, syncName, "Host", "Sync: Host"},
        {"stretch all", {stretch.begin(), stretch.end()}, 1, stretchName, "All clips", "Stretch: All clips"},
        {"stretch off", {stretch.begin(), stretch.end()}, 2, stretchName, "Off", "Stretch: Off"},
        {"stretch loops", {stretch.begin(), stretch.end()}, 0, stretchName, "Loops", "Stretch: Loops"},
    };
    for (const auto& c : clicks)
    {
        click(c.segments[c.segment].getCentre());
        EXPECT_EQ(c.engineValue(), c.expectedValue) << c.name;
        EXPECT_EQ(status(), c.expectedStatus) << c.name;
        const auto image = render();
        for (size_t k = 0; k < c.segments.size(); ++k)
        {
            const auto inside = c.segments[k].getTopLeft() + juce::Point(8.0f, 4.0f);
            const auto filled =
                redExcess(image.getPixelAt(static_cast<int>(inside.x), static_cast<int>(inside.y))) > 80;
            EXPECT_EQ(filled, k == c.segment) << c.name << ", segment " << k;
        }
    }
}

// The bank name lies clear of the bank bar's line, which runs along its bottom.
TEST_F(EditorFeedback, TheBankNameIsNotStruckThrough)
{
    auto package = packageWithPads(1, red);
    package.banks.resize(2);
    install(std::move(package));
    const auto image = render();
    const auto bar = layout().bankBar;
    const auto isPink = [](juce::Colour c)
    { return c.getRed() > 150 && c.getBlue() > 70 && c.getGreen() < 110; };
    for (int y = static_cast<int>(bar.getY()) + 4; y < static_cast<int>(bar.getBottom()) - 9; ++y)
        for (int x = static_cast<int>(bar.getX()); x < static_cast<int>(bar.getRight()); ++x)
            ASSERT_FALSE(isPink(image.getPixelAt(x, y))) << x << "," << y;
    int pinkAlongTheBottom = 0;
    for (int x = static_cast<int>(bar.getX()); x < static_cast<int>(bar.getRight()); ++x)
        pinkAlongTheBottom += isPink(image.getPixelAt(x, static_cast<int>(bar.getBottom()) - 6)) ? 1 : 0;
    EXPECT_NEAR(pinkAlongTheBottom, 0.5 * bar.getWidth(), 12.0) << "bank 1 of 2: half the way";
}

TEST_F(EditorFeedback, AfterABankChangeTheInfoPanelShowsAPadOfTheNewBank)
{
    auto package = packageWithPads(4, red);
    package.banks.resize(3);
    package.banks[1].name = "Sparse";
    package.banks[1].pads[5] = package.banks[0].pads[1];
    package.banks[1].pads[5].name = "Only Pad";
    package.banks[2] = package.banks[0];
    package.banks[2].pads[2].name = "Third Bank Pad";
    install(std::move(package));
    editor->selectPad(2);

    // Bank 1 has its one clip on pad 5; bank 0 has none there, so its first pad with a clip is
    // chosen; bank 2 holds a clip on the selected pad 2, which stays selected.
    clickHeaderButton(EditorLayout::bankUp);
    EXPECT_EQ(editor->getMarks().selectedPad, 5);
    clickHeaderButton(EditorLayout::bankDown);
    EXPECT_EQ(editor->getMarks().selectedPad, 0) << "bank 0 has no clip on pad 5: its first pad is chosen";
    editor->selectPad(2);
    clickHeaderButton(EditorLayout::bankDown);
    EXPECT_EQ(currentBank(processor), 2);
    EXPECT_EQ(editor->getMarks().selectedPad, 2);
    const auto infoName = layout().padInfoArea;
    EXPECT_LT(textDifference(render(),
                             juce::Rectangle<float>(infoName.getX() + 116.0f, infoName.getY() + 8.0f,
                                                    infoName.getWidth() - 128.0f, 22.0f)
                                 .toNearestInt(),
                             "Third Bank Pad", juce::Font(14.0f, juce::Font::bold), juce::Colour(0xffefefe9),
                             juce::Justification::centredLeft, TextFit::fitted),
              1.0);
}

TEST(EditorTexts, WhatTheInfoPanelSaysAboutItsPad)
{
    EXPECT_EQ(EditorTexts::padInfoText(false, true, {}), "Load a track");
    EXPECT_EQ(EditorTexts::padInfoText(true, true, {}), "No clip on this pad");
    EXPECT_EQ(EditorTexts::padInfoText(true, false, "Kick 01"), "Kick 01");
    EXPECT_EQ(EditorTexts::loopModeName(0), "Hold to loop");
    EXPECT_EQ(EditorTexts::loopModeName(1), "Toggle");
}

TEST(FileChooserStart, AFolderAboveTheLoadedSong)
{
    TestPackageFiles::TempFolder folder;
    const auto home = folder.file("home");
    const auto inSong = folder.file("songs/Song A/processed/sampler/tavrin_sampler_manifest.json");
    const auto loose = folder.file("packages/Package B/tavrin_sampler_manifest.json");
    for (const auto& manifest : {inSong, loose})
        TestPackageFiles::writeText(manifest, "{}");
    ASSERT_TRUE(home.createDirectory());

    const std::vector<std::pair<juce::File, juce::File>> cases = {
        {inSong, folder.file("songs")},
        {loose, folder.file("packages")},
        {juce::File(), home},
        {folder.file("gone/Song/processed/sampler/tavrin_sampler_manifest.json"), home},
    };
    for (const auto& [manifest, expected] : cases)
        EXPECT_EQ(EditorActions::fileChooserStart(manifest, home), expected) << manifest.getFullPathName();
}

// JUCE's own browser, opened where the editor opens it: a folder typed into the name box is what
// it hands back, also once the box has lost its focus to the Open button.
TEST(FileChooserStart, ATypedFolderIsWhatTheBrowserChooses)
{
    TestPackageFiles::TempFolder folder;
    const auto manifest = folder.file("songs/Song A/processed/sampler/tavrin_sampler_manifest.json");
    TestPackageFiles::writeText(manifest, "{}");
    const auto typed = folder.file("songs/Empty Song");
    ASSERT_TRUE(typed.createDirectory());

    const juce::ScopedJuceInitialiser_GUI gui;
    juce::WildcardFileFilter filter("*", "*", "all");
    juce::FileBrowserComponent browser(
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
            juce::FileBrowserComponent::canSelectDirectories,
        EditorActions::fileChooserStart(manifest, folder.path()), &filter, nullptr);
    juce::TextEditor* nameBox = nullptr;
    for (auto* child : browser.getChildren())
        if (auto* editorChild = dynamic_cast<juce::TextEditor*>(child))
            nameBox = editorChild;
    ASSERT_NE(nameBox, nullptr);
    nameBox->setText(typed.getFullPathName());
    ASSERT_TRUE(nameBox->onFocusLost != nullptr);
    nameBox->onFocusLost();
    EXPECT_EQ(browser.getSelectedFile(0), typed);
}

// A pad played from a controller is selected and shown, as a click would select it.
TEST_F(EditorFeedback, APadPlayedByMidiBecomesTheSelectedOne)
{
    install(packageWithPads(4, red));
    editor->selectPad(1);
    driver.render(512, 512, {{10, TestPackages::noteOn(36 + 3)}});
    editor->makeFrame();
    EXPECT_EQ(editor->getMarks().selectedPad, 3);
    editor->selectPad(2);
    editor->makeFrame();
    EXPECT_EQ(editor->getMarks().selectedPad, 2) << "a click's choice stays until the next pad plays";
}
