#include "engine/LaunchGrid.h"

#include <array>
#include <cmath>

namespace LaunchGrid
{
namespace
{
struct NamedQuantization
{
    double beats;
    const char* name;
};

constexpr NamedQuantization namedQuantizations[] = {
    {0.25, "1/16"}, {0.5, "1/8"}, {1.0, "1/4"}, {2.0, "1/2"}, {4.0, "1 bar"}};

// Grid periods and press lengths beyond this (six years at 48 kHz) never come to pass anyway; the
// cap keeps any tempo or grid size a saved state or manifest holds inside 64-bit sample positions.
constexpr double longestSampleCount = 1.0e16;

juce::int64 roundHalfAwayFromZero(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<juce::int64>(std::round(juce::jlimit(-longestSampleCount, longestSampleCount, value)));
}
} // namespace

bool isWholeBar(double quantizationBeats)
{
    return quantizationBeats == namedQuantizations[std::size(namedQuantizations) - 1].beats;
}

double gridBeats(double quantizationBeats, int beatsPerBar)
{
    return isWholeBar(quantizationBeats) ? static_cast<double>(beatsPerBar) : quantizationBeats;
}

double secondsPerBeat(double bpm)
{
    return bpm > 0.0 ? 60.0 / bpm : 0.5;
}

juce::int64 quantumSamples(double sampleRate, double quantizationBeats, double bpm)
{
    const auto quantum = roundHalfAwayFromZero(sampleRate * (quantizationBeats * secondsPerBeat(bpm)));
    return quantum < 2 ? 1 : quantum;
}

juce::int64 nextGridPoint(juce::int64 referenceSample, juce::int64 quantum)
{
    return quantum * (referenceSample / quantum + 1);
}

juce::int64 longPressSamples(double sampleRate, double bpm)
{
    const auto seconds = bpm > 0.0 ? 2.0 * secondsPerBeat(bpm) : 1.0;
    return std::max<juce::int64>(1, roundHalfAwayFromZero(sampleRate * seconds));
}

juce::String quantizationName(double quantizationBeats)
{
    // Made once and shared: the editor asks for the name on every frame.
    static const auto names = []
    {
        std::array<juce::String, std::size(namedQuantizations)> made;
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = namedQuantizations[i].name;
        return made;
    }();
    for (size_t i = 0; i < names.size(); ++i)
        if (namedQuantizations[i].beats == quantizationBeats)
            return names[i];
    return names.back(); // "1 bar"
}

juce::String triggerModeName(bool stutter)
{
    static const juce::String stutterName("Stutter"), triggerName("Trigger");
    return stutter ? stutterName : triggerName;
}

double nextQuantization(double quantizationBeats)
{
    constexpr auto count = std::size(namedQuantizations);
    for (size_t i = 0; i + 1 < count; ++i)
        if (namedQuantizations[i].beats == quantizationBeats)
            return namedQuantizations[i + 1].beats;
    return namedQuantizations[0].beats;
}

juce::String loopGroupKey(const PadAssignment& pad)
{
    return juce::String::toHexString(static_cast<int>(pad.colour.getARGB()));
}

bool isLoopLike(const PadAssignment& pad, const PadClip& clip)
{
    return clip.isLoop || pad.playbackMode == "hold" || pad.kind == "loop";
}
} // namespace LaunchGrid
