// Each frame the editor reads the processor and repaints only what looks different: nothing at
// all while nothing changes, and only the playhead while a pad sounds on. Frames that repaint no
// pad draw the package's other banks ahead, which must look as if drawn on the switch, so that a
// jump to any bank later draws no pad; the pictures kept stay within a bound set by the banks.
#include "EditorFrames.h"
#include "EditorTestSupport.h"
#include "EngineQuestions.h"
#include "editor/PadPainting.h"

using namespace EditorTestSupport;

namespace
{
const juce::Colour red{0xffe02020};

// `count` banks of eight pads, each bank in its own colour and with its own names.
SamplerPackage banksOfEightPads(int count)
{
    auto package = packageWithPads(8, red);
    const auto first = package.banks.front();
    for (int index = 1; index < count; ++index)
    {
        auto bank = first;
        bank.index = index;
        bank.name = "Bank " + juce::String(index + 1);
        for (auto& pad : bank.pads)
        {
            pad.colour = red.withRotatedHue(static_cast<float>(index) / static_cast<float>(count));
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

    void frames(int count)
    {
        for (int frame = 0; frame < count; ++frame)
            editor->makeFrame();
    }

    // Shows `bank` as a program change from a controller would, and paints the frame.
    void jumpTo(int bank)
    {
        processor.withEngine([bank](SamplerEngine& engine) { engine.setCurrentBank(bank); });
        editor->makeFrame();
        render();
    }

    const PadPictures& pictures() const { return editor->getPainter().getPadPictures(); }
};

// Enough frames to draw the other seven banks of an eight-bank package ahead, four frames each.
constexpr int framesToDrawEveryBankAhead = 8 * 4;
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
    install(banksOfEightPads(3));
    const auto frames = [this] { this->frames(10); };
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

TEST_F(EditorRefresh, AJumpToAnyBankDrawnAheadDrawsNoPadAnew)
{
    install(banksOfEightPads(8));
    render();
    frames(framesToDrawEveryBankAhead);
    const auto drawn = pictures().getPicturesDrawn();
    for (const auto bank : {4, 7, 2, 5, 0})
    {
        jumpTo(bank);
        EXPECT_EQ(pictures().getPicturesDrawn(), drawn) << "bank " << bank;
        frames(framesToDrawEveryBankAhead);
        EXPECT_EQ(pictures().getPicturesDrawn(), drawn) << "after bank " << bank;
    }
    EXPECT_EQ(pictures().getCapacity(), PadPictures::capacityFor(8));
    EXPECT_LE(pictures().getPicturesKept(), pictures().getCapacity());
}

TEST_F(EditorRefresh, NothingIsDrawnAheadOnFramesThatRepaintPads)
{
    install(banksOfEightPads(8));
    render();
    const auto drawn = pictures().getPicturesDrawn();
    for (int frame = 0; frame < 6; ++frame)
    {
        processor.withEngine([frame](SamplerEngine& engine)
                             { SamplerEngineTestAccess::setPadLit(engine, 2, frame % 2 == 0); });
        editor->makeFrame();
    }
    EXPECT_EQ(pictures().getPicturesDrawn(), drawn);
    frames(1);
    EXPECT_GT(pictures().getPicturesDrawn(), drawn) << "an idle frame draws ahead";
}

TEST_F(EditorRefresh, ANewPackageDropsThePicturesOfTheOldOne)
{
    install(banksOfEightPads(8));
    render();
    frames(framesToDrawEveryBankAhead);
    ASSERT_GT(pictures().getPicturesKept(), 7u * 8u);

    driver.install(packageWithPads(8, juce::Colours::white));
    editor->makeFrame();
    render();
    EXPECT_EQ(pictures().getCapacity(), PadPictures::capacityFor(1));
    EXPECT_LE(pictures().getPicturesKept(), static_cast<size_t>(EditorLayout::numPads));
}

TEST(PadPictureCapacity, GrowsWithTheBanksUpToABound)
{
    constexpr auto bank = static_cast<size_t>(EditorLayout::numPads);
    const std::vector<std::pair<int, size_t>> cases{{0, 4 * bank},  {1, 4 * bank},  {2, 4 * bank},
                                                    {8, 10 * bank}, {9, 10 * bank}, {200, 10 * bank}};
    for (const auto& [banks, capacity] : cases)
        EXPECT_EQ(PadPictures::capacityFor(banks), capacity) << banks << " banks";
}
