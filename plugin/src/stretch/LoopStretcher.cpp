#include "stretch/LoopStretcher.h"

#include "stretch/LoopStretch.h"

#include <thread>

namespace
{
// The tempo must hold this long before stretching starts, so that a tempo ramp is not stretched
// at every step.
constexpr int settleMilliseconds = 40;
constexpr int pollMilliseconds = 10;
// Stretching threads at most, so that a host with many instances keeps cores for its own work.
constexpr unsigned maxHelpers = 4;
} // namespace

LoopStretcher::LoopStretcher() : juce::Thread("Tavrin loop stretcher")
{
    startThread(juce::Thread::Priority::low);
}

LoopStretcher::~LoopStretcher()
{
    stopThread(10000);
    delete ready.exchange(nullptr);
    delete retired.exchange(nullptr);
}

std::shared_ptr<LoopStretcher::Source> LoopStretcher::clipsOf(const SamplerPackage& package)
{
    auto result = std::make_shared<Source>();
    result->packageBpm = package.bpm;
    for (const auto& clip : package.clips)
    {
        result->clips.push_back(clip.audio);
        result->sampleRates.push_back(clip.sampleRate);
        result->isLoop.push_back(clip.isLoop);
    }
    return result;
}

void LoopStretcher::setSource(std::shared_ptr<const Source> newSource)
{
    const juce::ScopedLock lock(sourceLock);
    if (source == nullptr || newSource->packageGeneration >= source->packageGeneration)
        source = std::move(newSource);
}

void LoopStretcher::requestTempo(int packageGeneration, double hostBpm, bool everyClip) noexcept
{
    wantedGeneration.store(packageGeneration, std::memory_order_relaxed);
    wantedEveryClip.store(everyClip, std::memory_order_relaxed);
    wantedBpm.store(hostBpm, std::memory_order_release);
}

StretchedLoops* LoopStretcher::takeReady() noexcept
{
    return ready.exchange(nullptr, std::memory_order_acq_rel);
}

bool LoopStretcher::retire(StretchedLoops* loops) noexcept
{
    StretchedLoops* expected = nullptr;
    return retired.compare_exchange_strong(expected, loops, std::memory_order_acq_rel);
}

LoopStretcher::Request LoopStretcher::wantedRequest() const noexcept
{
    const auto bpm = wantedBpm.load(std::memory_order_acquire);
    return {wantedGeneration.load(std::memory_order_relaxed), bpm,
            wantedEveryClip.load(std::memory_order_relaxed)};
}

void LoopStretcher::run()
{
    Request done;
    while (!threadShouldExit())
    {
        wait(pollMilliseconds);
        delete retired.exchange(nullptr, std::memory_order_acq_rel);

        const auto request = wantedRequest();
        if (!(request.hostBpm > 0.0) || request == done)
            continue;
        wait(settleMilliseconds);
        if (!(wantedRequest() == request))
            continue;

        std::shared_ptr<const Source> current;
        {
            const juce::ScopedLock lock(sourceLock);
            current = source;
        }
        if (current == nullptr || current->packageGeneration != request.generation)
            continue;

        auto stretched = stretchAll(*current, request);
        if (stretched == nullptr)
            continue; // the tempo or the setting moved on while stretching
        delete ready.exchange(stretched.release(), std::memory_order_acq_rel);
        done = request;
    }
}

std::unique_ptr<StretchedLoops> LoopStretcher::stretchAll(const Source& from, const Request& request) const
{
    auto result = std::make_unique<StretchedLoops>();
    result->packageGeneration = from.packageGeneration;
    result->hostBpm = request.hostBpm;
    result->everyClip = request.everyClip;
    result->clips.resize(from.clips.size());
    const auto ratio = from.packageBpm / request.hostBpm;

    // A bank of loops is stretched by a few helpers at once, each taking the next clip; all of
    // them give up as soon as the tempo moves on.
    std::atomic<size_t> next{0};
    std::atomic<bool> abandoned{false};
    auto work = [&]
    {
        for (auto i = next++; i < from.clips.size(); i = next++)
        {
            if (threadShouldExit() || !(wantedRequest() == request))
            {
                abandoned = true;
                return;
            }
            if ((request.everyClip || from.isLoop[i]) && from.clips[i].getNumSamples() > 0)
                result->clips[i] = LoopStretch::stretch(from.clips[i], from.sampleRates[i], ratio);
        }
    };
    const auto helpers = std::clamp<unsigned>(std::thread::hardware_concurrency() / 2, 1, maxHelpers);
    std::vector<std::thread> threads;
    for (unsigned h = 1; h < helpers; ++h)
        threads.emplace_back(work);
    work();
    for (auto& thread : threads)
        thread.join();
    return abandoned ? nullptr : std::move(result);
}
