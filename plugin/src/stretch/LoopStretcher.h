#pragma once

#include "package/SamplerPackage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// A package's clips stretched to one host tempo, by clip index: its loops, or every clip when
// `everyClip` (the clips left out stay empty).
struct StretchedLoops
{
    int packageGeneration = 0;
    double hostBpm = 0.0;
    bool everyClip = false;
    std::vector<juce::AudioBuffer<float>> clips;
};

// Stretches the clips of the playing package on a thread of its own whenever the host tempo the
// audio thread asks for has settled. The audio thread asks, takes finished copies and hands back
// the ones it no longer plays through atomics only: it never waits, allocates or frees. The thread
// sleeps until it is given something to do (a new request, a source or a set to free), so an idle
// plug-in costs no wake-ups here.
class LoopStretcher : private juce::Thread
{
public:
    // What the stretcher works from: copies of a package's clips, their sample rates and which of
    // them are loops, made when the package was installed.
    struct Source
    {
        int packageGeneration = 0;
        double packageBpm = 120.0;
        std::vector<juce::AudioBuffer<float>> clips;
        std::vector<double> sampleRates;
        std::vector<bool> isLoop;
    };
    // Copies of the package's clips; the caller sets the generation once the package is in.
    static std::shared_ptr<Source> clipsOf(const SamplerPackage& package);

    LoopStretcher();
    ~LoopStretcher() override;

    // The name the stretcher's thread carries, short enough for the system to show it.
    static constexpr const char* threadName = "Tavrin stretch";

    // Message thread. A source older than the one held is ignored.
    void setSource(std::shared_ptr<const Source> source);

    // Audio thread, once per block. A tempo of 0 asks for nothing; `everyClip` asks for all clips,
    // not just loops. Only a request that differs from the last one wakes the thread.
    void requestTempo(int packageGeneration, double hostBpm, bool everyClip) noexcept;
    // A finished set, or null; the caller owns it until it hands it back with `retire`.
    StretchedLoops* takeReady() noexcept;
    // Hands a set back to be freed on the stretcher's thread; false while the previous one waits.
    bool retire(StretchedLoops* loops) noexcept;

private:
    void run() override;
    struct Request
    {
        int generation = -1;
        double hostBpm = 0.0;
        bool everyClip = false;
        bool operator==(const Request& other) const noexcept
        {
            return generation == other.generation && hostBpm == other.hostBpm && everyClip == other.everyClip;
        }
    };
    Request wantedRequest() const noexcept;
    // Any thread: the stretcher's thread looks at its work again. Lock-free, so the audio thread
    // may call it.
    void wake() noexcept;
    void stretchIfWanted(Request& done);
    std::unique_ptr<StretchedLoops> stretchAll(const Source& source, const Request& request) const;

    juce::CriticalSection sourceLock; // between the message thread and the stretcher's thread
    std::shared_ptr<const Source> source;
    std::atomic<int> wantedGeneration{-1};
    std::atomic<double> wantedBpm{0.0};
    std::atomic<bool> wantedEveryClip{false};
    std::atomic<StretchedLoops*> ready{nullptr};
    std::atomic<StretchedLoops*> retired{nullptr};
    // Counts the wakes; the thread sleeps until it moves on from the value it last looked at.
    std::atomic<std::uint32_t> wakeCount{0};
};
