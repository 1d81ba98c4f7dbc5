#pragma once

#include "package/SamplerPackage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

// A package's loop clips stretched to one host tempo, by clip index (clips that are no loops stay
// empty).
struct StretchedLoops
{
    int packageGeneration = 0;
    double hostBpm = 0.0;
    std::vector<juce::AudioBuffer<float>> clips;
};

// Stretches the loops of the playing package on a thread of its own whenever the host tempo the
// audio thread asks for has settled. The audio thread asks, takes finished copies and hands back
// the ones it no longer plays through atomics only: it never waits, allocates or frees.
class LoopStretcher : private juce::Thread
{
public:
    // What the stretcher works from: copies of a package's loop clips (empty for other clips) and
    // their sample rates, made when the package was installed.
    struct Source
    {
        int packageGeneration = 0;
        double packageBpm = 120.0;
        std::vector<juce::AudioBuffer<float>> loops;
        std::vector<double> sampleRates;
    };
    // Copies of the package's loop clips; the caller sets the generation once the package is in.
    static std::shared_ptr<Source> loopsOf(const SamplerPackage& package);

    LoopStretcher();
    ~LoopStretcher() override;

    // Message thread. A source older than the one held is ignored.
    void setSource(std::shared_ptr<const Source> source);

    // Audio thread. A tempo of 0 asks for nothing.
    void requestTempo(int packageGeneration, double hostBpm) noexcept;
    // A finished set, or null; the caller owns it until it hands it back with `retire`.
    StretchedLoops* takeReady() noexcept;
    // Hands a set back to be freed on the stretcher's thread; false while the previous one waits.
    bool retire(StretchedLoops* loops) noexcept;

private:
    void run() override;
    std::unique_ptr<StretchedLoops> stretchAll(const Source& source, double hostBpm) const;
    bool requestStillWanted(int generation, double hostBpm) const noexcept;

    juce::CriticalSection sourceLock; // between the message thread and the stretcher's thread
    std::shared_ptr<const Source> source;
    std::atomic<int> wantedGeneration{-1};
    std::atomic<double> wantedBpm{0.0};
    std::atomic<StretchedLoops*> ready{nullptr};
    std::atomic<StretchedLoops*> retired{nullptr};
};
