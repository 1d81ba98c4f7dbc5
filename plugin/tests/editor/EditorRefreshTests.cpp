// Each frame the editor reads the processor and repaints only what looks different: nothing at
// all while nothing changes, and only the playhead while a pad sounds on.
#include "EditorTestSupport.h"
#include "editor/PadPainting.h"

using namespace EditorTestSupport;

namespace
{
const juce::Colour red{0xffe02020};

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
