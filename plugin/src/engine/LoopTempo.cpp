// Clips following the host tempo: the engine asks the stretcher for copies at the host's tempo,
// adopts finished ones and plays a loop from its copy from the next loop start on, any other clip
// from its next start. Until a copy is ready, and whenever the tempos agree or stretching is off,
// clips play as they are.
#include "engine/SamplerEngine.h"

#include <cmath>

namespace
{
bool sameTempo(double a, double b)
{
    return std::abs(a - b) <= 1.0e-6 * std::max(a, b);
}
} // namespace

void SamplerEngine::followHostTempoWithLoops()
{
    if (stretcher == nullptr)
        return;
    const auto wanted =
        stretchMode != StretchMode::off && hostPosition && !sameTempo(hostPosition->bpm, package.bpm);
    stretcher->requestTempo(packageGeneration, wanted ? hostPosition->bpm : 0.0,
                            stretchMode == StretchMode::allClips);

    if (retiringLoops != nullptr && !anyVoicePlays(*retiringLoops) && stretcher->retire(retiringLoops))
        retiringLoops = nullptr;
    if (retiringLoops != nullptr)
        return;
    if (auto* fresh = stretcher->takeReady())
    {
        if (fresh->packageGeneration == packageGeneration)
            std::swap(fresh, stretchedLoops);
        retiringLoops = fresh;
    }
}

bool SamplerEngine::anyVoicePlays(const StretchedLoops& loops) const noexcept
{
    return std::any_of(activeVoices.begin(), activeVoices.end(),
                       [&loops](const ActiveVoice& voice)
                       {
                           return voice.active && voice.stretchedAudio != nullptr && voice.clipIndex >= 0 &&
                                  static_cast<size_t>(voice.clipIndex) < loops.clips.size() &&
                                  voice.stretchedAudio == &loops.clips[static_cast<size_t>(voice.clipIndex)];
                       });
}

void SamplerEngine::chooseLoopAudio(ActiveVoice& voice) const noexcept
{
    voice.stretchedAudio = nullptr;
    if (!playsStretched(voice) || !hostPosition || stretchedLoops == nullptr ||
        stretchedLoops->packageGeneration != packageGeneration ||
        !sameTempo(stretchedLoops->hostBpm, hostPosition->bpm) || voice.clipIndex < 0 ||
        static_cast<size_t>(voice.clipIndex) >= stretchedLoops->clips.size())
        return;
    const auto& copy = stretchedLoops->clips[static_cast<size_t>(voice.clipIndex)];
    if (copy.getNumSamples() > 0)
        voice.stretchedAudio = &copy;
}

bool SamplerEngine::playsStretched(const ActiveVoice& voice) const noexcept
{
    switch (stretchMode)
    {
    case StretchMode::allClips:
        return true;
    case StretchMode::loops:
        // A loop that has been stretched as a loop, never a one-shot held to loop.
        return voice.looping && voice.clipIndex >= 0 &&
               static_cast<size_t>(voice.clipIndex) < package.clips.size() &&
               package.clips[static_cast<size_t>(voice.clipIndex)].isLoop;
    case StretchMode::off:
        break;
    }
    return false;
}

const juce::AudioBuffer<float>& SamplerEngine::voiceAudio(const ActiveVoice& voice) const noexcept
{
    return voice.stretchedAudio != nullptr ? *voice.stretchedAudio
                                           : package.clips[static_cast<size_t>(voice.clipIndex)].audio;
}
