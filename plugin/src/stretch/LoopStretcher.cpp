#include "stretch/LoopStretcher.h"

#include "stretch/LoopStretch.h"

#include <thread>

namespace
{
// The tempo must hold this long before stretching starts, so that a tempo ramp is not stretched
// at every step.
constexpr int settleMilliseconds = 40;
// Stretching threads at most, so that a host with many instances keeps cores for its own work.
constexpr unsigned maxHelpers = 4;
} // namespace

LoopStretcher::LoopStretcher() : juce::Thread(threadName)
{
    startThread(juce::Thread::Priority::low);
}

LoopStretcher::~LoopStretcher()
{
    signalThreadShouldExit();
    wake();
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
    // A request may already wait for these clips.
    wake();
}

void LoopStretcher::requestTempo(int packageGeneration, double hostBpm, bool everyClip) noexcept
{
    // The audio thread is the only writer, so the request it last made is the one held.
    if (wantedRequest() == Request{packageGeneration, hostBpm, everyClip})
        return;
    wantedGeneration.store(packageGeneration, std::memory_order_relaxed);
    wantedEveryClip.store(everyClip, std::memory_order_relaxed);
    wantedBpm.store(hostBpm, std::memory_order_release);
    wake();
}

StretchedLoops* LoopStretcher::takeReady() noexcept
{
    return ready.exchange(nullptr, std::memory_order_acq_rel);
}

bool LoopStretcher::retire(StretchedLoops* loops) noexcept
{
    StretchedLoops* expected = nullptr;
    if (!retired.compare_exchange_strong(expected, loops, std::memory_order_acq_rel))
        return false;
    wake();
    return true;
}

void LoopStretcher::wake() noexcept
{
    wakeCount.fetch_add(1, std::memory_order_release);
    wakeCount.notify_one();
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
        // Read before looking at the work, so that a wake arriving meanwhile is not slept through.
        const auto seen = wakeCount.load(std::memory_order_acquire);
        delete retired.exchange(nullptr, std::memory_order_acq_rel);
        stretchIfWanted(done);
        wakeCount.wait(seen, std::memory_order_acquire);
    }
}

// One attempt at the wanted tempo. Whatever makes it give up early (the tempo moving on, a source
// not there yet) also wakes the thread, so the next attempt follows at once.
void LoopStretcher::stretchIfWanted(Request& done)
{
    const auto request = wantedRequest();
    if (!(request.hostBpm > 0.0) || request == done)
        return;
    wait(settleMilliseconds);
    if (threadShouldExit() || !(wantedRequest() == request))
        return;

    std::shared_ptr<const Source> current;
    {
        const juce::ScopedLock lock(sourceLock);
        current = source;
    }
    if (current == nullptr || current->packageGeneration != request.generation)
        return;

    auto stretched = stretchAll(*current, request);
    if (stretched == nullptr)
        return; // the tempo or the setting moved on while stretching
    delete ready.exchange(stretched.release(), std::memory_order_acq_rel);
    done = request;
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
