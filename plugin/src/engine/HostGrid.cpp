#include "engine/HostGrid.h"

#include "engine/LaunchGrid.h"

#include <cmath>

namespace HostGrid
{
std::optional<HostPosition> playingPosition(const juce::AudioPlayHead::PositionInfo& info)
{
    const auto ppq = info.getPpqPosition();
    const auto bpm = info.getBpm();
    if (!info.getIsPlaying() || !ppq.hasValue() || !bpm.hasValue() || !(*bpm > 0.0) || !std::isfinite(*ppq))
        return std::nullopt;

    HostPosition position;
    position.ppq = *ppq;
    position.bpm = *bpm;
    if (const auto meter = info.getTimeSignature();
        meter.hasValue() && meter->numerator > 0 && meter->denominator > 0)
    {
        position.numerator = meter->numerator;
        position.denominator = meter->denominator;
    }
    const auto bar = info.getPpqPositionOfLastBarStart();
    position.barStartPpq = bar.hasValue() && std::isfinite(*bar) && *bar <= *ppq
                               ? *bar
                               : std::floor(*ppq / barLength(position)) * barLength(position);
    return position;
}

std::optional<HostPosition> playingPosition(juce::AudioPlayHead* playHead)
{
    if (playHead == nullptr)
        return std::nullopt;
    const auto info = playHead->getPosition();
    return info.hasValue() ? playingPosition(*info) : std::nullopt;
}

double samplesPerQuarter(double sampleRate, double bpm)
{
    return sampleRate * 60.0 / bpm;
}

double beatLength(const HostPosition& position)
{
    return 4.0 / position.denominator;
}

double barLength(const HostPosition& position)
{
    return position.numerator * beatLength(position);
}

double gridLength(const HostPosition& position, double quantizationBeats)
{
    if (LaunchGrid::isWholeBar(quantizationBeats))
        return barLength(position);
    return std::min(barLength(position), quantizationBeats * beatLength(position));
}

double barStartAt(const HostPosition& position, double ppq)
{
    const auto bar = barLength(position);
    return position.barStartPpq + std::floor((ppq - position.barStartPpq) / bar) * bar;
}

double nextGridPoint(const HostPosition& position, double quantizationBeats, double ppq, double tolerance)
{
    const auto grid = gridLength(position, quantizationBeats);
    const auto barStart = barStartAt(position, ppq + tolerance);
    const auto point = barStart + (std::floor((ppq + tolerance - barStart) / grid) + 1.0) * grid;
    return std::min(point, barStart + barLength(position));
}

juce::String syncName(SyncMode mode)
{
    // Shared rather than made anew on each of the editor's frames.
    static const juce::String internal("Internal"), host("Host");
    return mode == SyncMode::internal ? internal : host;
}

SyncMode syncFromName(const juce::String& text)
{
    return text == "Internal" ? SyncMode::internal : SyncMode::host;
}
} // namespace HostGrid
