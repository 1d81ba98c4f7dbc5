// Following the host's timeline: which grid a block uses, pending starts kept on their host grid
// points through tempo changes, and loops re-phased to the host's bars when the transport jumps.
#include "engine/SamplerEngine.h"

#include <cmath>

void SamplerEngine::followHost(int numSamples)
{
    const auto wasFollowing = hostPosition.has_value();
    hostPosition = syncMode == SyncMode::host ? HostGrid::playingPosition(playHead) : std::nullopt;
    hostBlockStart = sampleCounter;
    if (!hostPosition)
    {
        // Starts already placed on the host grid keep their sample; the own clock takes over.
        for (auto& trigger : pendingTriggers)
            trigger.gridPpq = noHostPosition;
        return;
    }

    lastHostBpm = hostPosition->bpm;
    const auto jumped =
        !wasFollowing || std::abs(hostPosition->ppq - expectedHostPpq) * samplesPerHostQuarter() > 2.0;
    expectedHostPpq = hostPpqAt(sampleCounter + numSamples);
    if (jumped)
    {
        resnapStartsToHostGrid();
        rephaseLoopsToHostBars();
    }
    else
    {
        retimeHostStarts();
    }
}

double SamplerEngine::samplesPerHostQuarter() const
{
    return HostGrid::samplesPerQuarter(currentSampleRate, hostPosition->bpm);
}

double SamplerEngine::hostPpqAt(juce::int64 sample) const
{
    if (!hostPosition)
        return noHostPosition;
    return hostPosition->ppq + static_cast<double>(sample - hostBlockStart) / samplesPerHostQuarter();
}

juce::int64 SamplerEngine::sampleAtHostPpq(double ppq) const
{
    return hostBlockStart +
           static_cast<juce::int64>(std::llround((ppq - hostPosition->ppq) * samplesPerHostQuarter()));
}

void SamplerEngine::retimeHostStarts()
{
    // A tempo change moves the sample at which a host grid point falls; one already passed fires
    // at the block's start.
    for (auto& trigger : pendingTriggers)
        if (!std::isnan(trigger.gridPpq))
            trigger.startSample = std::max(hostBlockStart, sampleAtHostPpq(trigger.gridPpq));
}

void SamplerEngine::resnapStartsToHostGrid()
{
    // After a jump, or when the host starts playing, every waiting start falls on the host's next
    // grid point from here: a point on this block's first sample counts.
    const auto point = HostGrid::nextGridPoint(*hostPosition, launchQuantizationBeats,
                                               hostPosition->ppq - 0.5 / samplesPerHostQuarter(), 0.0);
    for (auto& trigger : pendingTriggers)
    {
        trigger.gridPpq = point;
        trigger.startSample = std::max(hostBlockStart, sampleAtHostPpq(point));
    }
}

void SamplerEngine::rephaseLoopsToHostBars()
{
    // A loop plays on as if the host had played through to here since the loop's start; a loop
    // started on the own clock is put in phase with the bar the host is in.
    const auto samplesPerQuarter = samplesPerHostQuarter();
    for (auto& voice : activeVoices)
    {
        if (!voice.isSounding() || !voice.looping || voice.clipIndex < 0 ||
            voice.clipIndex >= static_cast<int>(package.clips.size()))
            continue;
        const auto clipLength = voiceAudio(voice).getNumSamples();
        if (clipLength <= 0 || voice.increment <= 0.0)
            continue;
        if (std::isnan(voice.anchorPpq))
            voice.anchorPpq = HostGrid::barStartAt(*hostPosition, hostPosition->ppq);
        const auto cyclePpq = clipLength / voice.increment / samplesPerQuarter;
        const auto elapsed = hostPosition->ppq - voice.anchorPpq;
        const auto phase = elapsed - std::floor(elapsed / cyclePpq) * cyclePpq;
        voice.position =
            std::min(phase * samplesPerQuarter * voice.increment, static_cast<double>(clipLength - 1));
    }
}
