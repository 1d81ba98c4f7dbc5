// Each frame the editor reads the processor and repaints only what looks different: nothing at
// all while nothing changes, and only the playhead while a pad sounds on. Frames in between draw
// the banks beside the shown one ahead, which must look as if drawn on the switch.
#include "EditorFrames.h"
#include "EditorTestSupport.h"
#include "editor/PadPainting.h"

using namespace EditorTestSupport;

namespace
{
const juce::Colour red{0xffe02020};

// Three banks of eight pads, each bank in its own colour and with its own names.
SamplerPackage threeBanks()
{
    auto package = packageWithPads(8, red);
    const auto first = package.banks.front();
    for (const auto& [index, colour] :
         {std::pair{1, juce::Colours::limegreen}, std::pair{2, juce::Colours::white}})
    {
        auto bank = first;
        bank.index = index;
        bank.name = "Bank " + juce::String(index + 1);
        for (auto& pad : bank.pads)
        {
            pad.colour = colour;
            pad.name = bank.name + " " + pad.name;
        }
        package.banks.push_back(bank);
    }
    return package;
}

class EditorRefresh : public EditorFixture
{
protected:
    bool padLit(int pad)
    {
        return processor.withEngine([pad](const SamplerEngine& engine) { return engine.isPadLit(pad); });
    }
};
} // namespace

TEST_F(EditorRefresh, AnIdleWindowRepaintsNothing)
{
    install(packageWithPads(8, red));
    editor->refresh();
    for (int frame = 0; frame < 3; ++frame)
    {
        driver.render(2048, 512);
        EXPECT_TRUE(editor->refresh().isEmpty()) << "frame " << frame;
    }
}

TEST_F(EditorRefresh, WhileAPadSoundsOnlyItsPlayheadIsRepainted)
{
    install(packageWithPads(8, red));
    editor->selectPad(3);
    editor->refresh();
    driver.render(12288, 512, {{10, TestPackages::noteOn(36 + 3)}});
    ASSERT_TRUE(padLit(3));
    EXPECT_TRUE(editor->refresh().intersects(EditorPainting::padExtent(layout().padAreas[3])));

    const auto playheadBand = layout().padInfoWaveform.expanded(8.0f).getSmallestIntegerContainer();
    for (int frame = 0; frame < 4; ++frame)
    {
        SCOPED_TRACE(frame);
        driver.render(2048, 512);
        ASSERT_TRUE(padLit(3));
        const auto changed = editor->refresh();
        EXPECT_FALSE(changed.isEmpty());
        for (const auto& area : changed)
            EXPECT_TRUE(playheadBand.contains(area)) << area.toString();
    }
}

TEST_F(EditorRefresh, BanksDrawnAheadLookAsDrawnOnTheSwitch)
{
    install(threeBanks());
    const auto frames = [this]
    {
        for (int frame = 0; frame < 10; ++frame)
            editor->makeFrame();
    };
    frames();
    for (const auto button :
         {EditorLayout::bankUp, EditorLayout::bankUp, EditorLayout::bankUp, EditorLayout::bankDown})
    {
        clickHeaderButton(button);
        const auto shown = render();
        TavrinSamplerAudioProcessorEditor fresh(processor);
        fresh.selectPad(editor->getMarks().selectedPad);
        // Below the header, whose clicked button shows that it was clicked.
        const auto below = shown.getBounds().withTrimmedTop(layout().headerArea.getBottom());
        EXPECT_EQ(EditorFrames::differingPixels(shown.getClippedImage(below),
                                                EditorImage::render(fresh).getClippedImage(below)),
                  0)
            << "bank "
            << processor.withEngine([](const SamplerEngine& engine) { return engine.getCurrentBank(); });
        frames();
    }
}
