// The drawn knobs, faders and momentary buttons, each painted alone onto a plain background.
#include "EditorTestSupport.h"
#include "editor/HardwarePanelPainting.h"

using namespace EditorTestSupport;

namespace
{
const juce::Rectangle<float> knobArea{30.0f, 30.0f, 44.0f, 44.0f};
const juce::Rectangle<float> faderArea{10.0f, 10.0f, 43.1f, 74.0f};
const juce::Rectangle<float> momentaryArea{20.0f, 20.0f, 18.0f, 18.0f};

template <typename Draw>
juce::Image drawn(Draw&& draw)
{
    juce::Image image(juce::Image::RGB, 104, 104, true, juce::SoftwareImageType());
    juce::Graphics g(image);
    draw(g);
    return image;
}

// Points on the value arc's circle (radius 0.56 × width) at an angle clockwise from 12 o'clock.
juce::Colour onKnobArc(const juce::Image& image, float angle)
{
    const auto centre = knobArea.getCentre();
    const auto radius = 0.56f * knobArea.getWidth();
    const auto point = centre + juce::Point<float>(radius * std::sin(angle), -radius * std::cos(angle));
    return image.getPixelAt(juce::roundToInt(point.x), juce::roundToInt(point.y));
}

constexpr float pi = juce::MathConstants<float>::pi;
} // namespace

TEST(EditorHardwarePanel, KnobArcEndsWhereTheValueSays)
{
    const auto half = drawn([](auto& g) { EditorPainting::drawHardwareKnob(g, knobArea, 0.5f, false); });
    EXPECT_GT(redExcess(onKnobArc(half, 1.5f * pi)), 60);  // 9 o'clock: inside the swept part
    EXPECT_GT(redExcess(onKnobArc(half, 1.98f * pi)), 60); // just before 12 o'clock
    EXPECT_LT(redExcess(onKnobArc(half, 0.1f * pi)), 20);  // just after: not reached

    // Value 0, as for a control the processor does not know: no arc at all.
    const auto empty = drawn([](auto& g) { EditorPainting::drawHardwareKnob(g, knobArea, 0.0f, false); });
    for (const auto angle : {1.18f * pi, 1.5f * pi, 2.0f * pi, 2.5f * pi})
        EXPECT_LT(redExcess(onKnobArc(empty, angle)), 20) << angle;
}

TEST(EditorHardwarePanel, MomentaryIsOnOnlyAboveOneHalf)
{
    const std::vector<std::pair<float, bool>> cases = {
        {0.0f, false}, {0.5f, false}, {0.51f, true}, {1.0f, true}};
    for (const auto& [value, on] : cases)
    {
        const auto image =
            drawn([value = value](auto& g) { EditorPainting::drawMomentary(g, momentaryArea, value); });
        const auto centre = momentaryArea.getCentre().toInt();
        EXPECT_EQ(brightness(image.getPixelAt(centre.x, centre.y)) > 150, on) << value;
    }
}

TEST(EditorHardwarePanel, FaderCapTravelsFromBottomToTop)
{
    // The cap's centre sits 7 pixels below the top at 1 and 7 above the bottom at 0.
    const std::vector<std::pair<float, float>> cases = {{1.0f, faderArea.getY() + 7.0f},
                                                        {0.0f, faderArea.getBottom() - 7.0f},
                                                        {0.5f, faderArea.getCentreY()}};
    for (const auto& [value, capCentreY] : cases)
    {
        const auto image = drawn([value = value](auto& g)
                                 { EditorPainting::drawHardwareFader(g, faderArea, value, false); });
        const auto x = juce::roundToInt(faderArea.getX() + 8.0f);
        const auto inside = brightness(image.getPixelAt(x, juce::roundToInt(capCentreY)));
        const auto beyond = brightness(image.getPixelAt(x, juce::roundToInt(capCentreY) + 12));
        EXPECT_GT(inside, 20) << value;
        EXPECT_LT(beyond, 5) << value;
    }
}
