#include "engine/ControllerFeedback.h"

namespace ControllerFeedback
{
namespace
{
constexpr int emptyPaletteIndex = 2;
constexpr int litPaletteIndex = 122;
constexpr int redPaletteIndex = 9;
constexpr juce::uint32 emptyPadColour = 0xff0a0c0d;

// The raw bytes of one pad-state message, held in place so that making them never allocates (a
// juce::MidiMessage keeps anything longer than 8 bytes on the heap).
struct PadStateBytes
{
    static constexpr int maxSize = 13; // the Launchpad RGB SysEx

    std::array<juce::uint8, maxSize> bytes{};
    int size = 0;
};

// Hue in 0..1 the way the palette was tuned: 32-bit floats, red tested before green before blue.
float hueOf(int red, int green, int blue)
{
    const auto maxValue = std::max({red, green, blue});
    const auto delta = static_cast<float>(maxValue - std::min({red, green, blue}));
    float sixths = 0.0f;
    if (red == maxValue)
        sixths = static_cast<float>(green - blue) / delta;
    else if (green == maxValue)
        sixths = 2.0f + static_cast<float>(blue - red) / delta;
    else
        sixths = 4.0f + static_cast<float>(red - green) / delta;

    const auto hue = sixths / 6.0f;
    return hue < 0.0f ? hue + 1.0f : hue;
}

PadStateBytes makePaletteNoteOn(const PadAssignment& pad, bool lit)
{
    const auto channel = juce::jlimit(1, 16, pad.midiChannel);
    const auto velocity =
        pad.empty ? emptyPaletteIndex : (lit ? litPaletteIndex : paletteIndexForColour(pad.colour));
    return {{static_cast<juce::uint8>(0x90 | (channel - 1)), static_cast<juce::uint8>(pad.note & 0x7f),
             static_cast<juce::uint8>(velocity)},
            3};
}

// Brightens a lit pad towards white, then scales the 8-bit channel to the 7-bit range the
// Launchpad's RGB command takes.
juce::uint8 launchpadChannel(juce::uint8 value, bool lit)
{
    auto channel = static_cast<int>(value);
    if (lit)
        channel = static_cast<int>(255.0f - static_cast<float>(255 - channel) * 0.5405405f);
    return static_cast<juce::uint8>(channel >> 1);
}

PadStateBytes makeLaunchpadRgbSysEx(const PadAssignment& pad, bool lit)
{
    const auto base = pad.empty ? juce::Colour(emptyPadColour) : pad.colour;
    const auto shownLit = lit && !pad.empty;
    // Novation header, Launchpad X device id, LED command, one RGB colourspec.
    return {{0xf0, 0x00, 0x20, 0x29, 0x02, 0x0c, 0x03, 0x03,
             static_cast<juce::uint8>(juce::jlimit(0, 127, pad.note)),
             launchpadChannel(base.getRed(), shownLit), launchpadChannel(base.getGreen(), shownLit),
             launchpadChannel(base.getBlue(), shownLit), 0xf7},
            PadStateBytes::maxSize};
}

PadStateBytes makePadStateBytes(ControllerProfile profile, const PadAssignment& pad, bool lit)
{
    if (profile == ControllerProfile::launchpadX)
        return makeLaunchpadRgbSysEx(pad, lit);
    return makePaletteNoteOn(pad, lit);
}
} // namespace

juce::String getProfileName(ControllerProfile profile)
{
    // Shared rather than made anew on each of the editor's frames.
    static const juce::String generic("Generic 8x8"), push("Ableton Push"), launchpad("Launchpad X");
    switch (profile)
    {
    case ControllerProfile::generic8x8:
        return generic;
    case ControllerProfile::abletonPush:
        return push;
    case ControllerProfile::launchpadX:
        return launchpad;
    }
    return generic;
}

int paletteIndexForColour(juce::Colour colour)
{
    const int red = colour.getRed(), green = colour.getGreen(), blue = colour.getBlue();
    const auto maxValue = std::max({red, green, blue});
    if (maxValue == 0 || maxValue == std::min({red, green, blue}))
        return redPaletteIndex;

    const auto hue = hueOf(red, green, blue);
    if (hue < 0.06f)
        return redPaletteIndex;
    if (hue < 0.13f)
        return 13;
    if (hue < 0.22f)
        return 17;
    if (hue < 0.42f)
        return 44;
    if (hue < 0.58f)
        return 49;
    if (hue < 0.76f)
        return 81;
    if (hue <= 0.94f)
        return 53;
    return redPaletteIndex;
}

juce::MidiMessage makePadStateMessage(ControllerProfile profile, const PadAssignment& pad, bool lit)
{
    const auto message = makePadStateBytes(profile, pad, lit);
    return juce::MidiMessage(message.bytes.data(), message.size);
}

void addPadState(juce::MidiBuffer& buffer, ControllerProfile profile, const PadAssignment& pad, bool lit)
{
    const auto message = makePadStateBytes(profile, pad, lit);
    buffer.addEvent(message.bytes.data(), message.size, 0);
}
} // namespace ControllerFeedback
