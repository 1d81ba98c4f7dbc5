// The audio thread must never touch the heap: a host plays the plug-in block by block while another
// thread swaps packages and moves controls, and every processBlock call is counted.
#include "AudioThreadAllocations.h"
#include "EngineQuestions.h"
#include "HostTransport.h"
#include "TestPackageFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using namespace EngineQuestions;
using namespace TestPackages;

namespace
{
// Keeps the compiler from leaving out heap calls whose results are otherwise unused.
void* volatile heapSink = nullptr;

void* kept(void* pointer)
{
    heapSink = pointer;
    return pointer;
}

constexpr double stageTempo = 480.0; // a beat is 6000 samples, a long press 12000, the 1/16 grid 1500
constexpr int cycleLength = 96000;
constexpr int maxBlockSize = 512;
constexpr int blockSizes[] = {256, maxBlockSize, 37, 128};

// Pads 0-2 loop in one colour group and pad 3 in another; pads 8-11 are one-shots.
struct StagePad
{
    int padIndex;
    juce::uint32 colour;
    bool loop;
    int length;
};
constexpr StagePad stagePads[] = {{0, 0xff1e88e5, true, 3000},   {1, 0xff1e88e5, true, 3000},
                                  {2, 0xff1e88e5, true, 3000},   {3, 0xffff8000, true, 4500},
                                  {8, 0xffe53935, false, 2000},  {9, 0xff43a047, false, 2000},
                                  {10, 0xff8e24aa, false, 2000}, {11, 0xfffdd835, false, 2000}};

SamplerPackage makeStagePackage()
{
    auto package = makePackage(stageTempo);
    for (const auto& pad : stagePads)
    {
        package.clips.push_back(makeConstantClip(pad.length, 0.1f));
        package.clips.back().isLoop = pad.loop;
        addPad(package, pad.padIndex, static_cast<int>(package.clips.size()) - 1, juce::Colour(pad.colour));
    }
    return package;
}

struct ScriptedEvent
{
    int sample; // within the cycle
    juce::MidiMessage message;
};

// One cycle of playing in Trigger mode. It leaves no loop playing, so cycles can follow each other.
std::vector<ScriptedEvent> makeCycle()
{
    const juce::uint8 longSysEx[] = {0x7d, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    std::vector<ScriptedEvent> cycle = {
        {0, noteOn(36)},
        {14000, noteOff(36)}, // pad 0 starts once; the long press arms its loop
        {18000, noteOn(37)},
        {18200, noteOff(37)}, // pad 1 queues and takes over at the loop end
        {24000, noteOn(38)},
        {24100, noteOff(38)}, // pad 2 queues...
        {24600, noteOn(38)},
        {24700, noteOff(38)}, // ...and is cleared again
        {30000, noteOn(37)},
        {44000, noteOff(37)}, // holding the playing pad 1 stops its loop
        {48000, noteOn(39)},
        {62000, noteOff(39)}, // pad 3 arms a loop of the second group
        {66000, noteOn(39)},
        {80000, noteOff(39)}, // and stops it again
        {500, juce::MidiMessage::pitchWheel(1, 9000)},
        {700, juce::MidiMessage::programChange(1, 5)},
        {90000, juce::MidiMessage::createSysExMessage(longSysEx, static_cast<int>(sizeof(longSysEx)))},
        {91000, noteOn(100)},
        {92000, noteOff(100)}, // a note no pad plays
    };
    for (int k = 0; k < 24; ++k)
    {
        const auto note = 44 + k % 4;
        cycle.push_back({3000 + 4000 * k, noteOn(note)});
        cycle.push_back({3300 + 4000 * k, noteOff(note)});
    }
    for (int k = 0; k < cycleLength / 2000; ++k)
        cycle.push_back({2000 * k, juce::MidiMessage::controllerEvent(1, 20, (k * 5) % 128)});
    std::stable_sort(cycle.begin(), cycle.end(),
                     [](const ScriptedEvent& a, const ScriptedEvent& b) { return a.sample < b.sample; });
    return cycle;
}

bool startsWithBytes(const juce::MidiMessageMetadata& event, std::initializer_list<int> prefix)
{
    if (event.numBytes < static_cast<int>(prefix.size()))
        return false;
    return std::equal(prefix.begin(), prefix.end(), event.data,
                      [](int expected, juce::uint8 actual) { return expected == actual; });
}

bool sameBytes(const juce::MidiMessageMetadata& event, const juce::MidiMessage& message)
{
    return event.numBytes == message.getRawDataSize() &&
           std::equal(event.data, event.data + event.numBytes, message.getRawData());
}

// What the host saw, tallied between blocks.
struct Tally
{
    AudioThreadAllocations::Counts heap;
    int blocks = 0;
    int firstBlockTouchingHeap = -1;
    int audibleBlocks = 0;
    int stretchedBlocks = 0;        // blocks after which a loop played from a stretched copy
    int stretchedOneShotBlocks = 0; // the same for a clip playing once
    int pad0LitMessages = 0;
    int faderMessages = 0;
    int transportMessages = 0;
    std::set<juce::String> statusTexts;
};

// Plays the processor like a host: one audio buffer and one MIDI buffer, both made before playing
// starts and reused for every block, as host wrappers do.
class Host
{
public:
    explicit Host(TavrinSamplerAudioProcessor& processorToPlay) : processor(processorToPlay)
    {
        midi.ensureSize(8192);
    }

    // Renders blocks up to the next cycle boundary, counting the heap calls of every processBlock.
    void playToCycleEnd(Tally& tally)
    {
        do
            playBlock(tally);
        while (position % cycleLength != 0);
    }

private:
    void playBlock(Tally& tally)
    {
        const auto size = static_cast<int>(
            std::min<juce::int64>(blockSizes[tally.blocks % static_cast<int>(std::size(blockSizes))],
                                  cycleLength - position % cycleLength));
        audio.setSize(2, size, false, false, true);
        midi.clear();
        for (const auto& event : cycle)
        {
            const auto at = position - position % cycleLength + event.sample;
            if (at >= position && at < position + size)
                midi.addEvent(event.message, static_cast<int>(at - position));
        }

        const auto before = tally.heap;
        {
            const AudioThreadAllocations::ArmedScope armed(tally.heap);
            processor.processBlock(audio, midi);
        }
        if (tally.firstBlockTouchingHeap < 0 &&
            (tally.heap.allocations != before.allocations || tally.heap.releases != before.releases))
            tally.firstBlockTouchingHeap = tally.blocks;

        look(tally);
        position += size;
        ++tally.blocks;
    }

    void look(Tally& tally)
    {
        if (audio.getMagnitude(0, 0, audio.getNumSamples()) > 0.0f)
            ++tally.audibleBlocks;

        const juce::ScopedLock lock(processor.processorLock);
        const auto pad0Lit = ControllerFeedback::makePadStateMessage(
            controllerProfile(processor),
            processor.withEngine([](const SamplerEngine& engine)
                                 { return engine.getPackage().banks.front().pads[0]; }),
            true);
        for (const auto event : midi)
        {
            tally.pad0LitMessages += sameBytes(event, pad0Lit) ? 1 : 0;
            tally.faderMessages += startsWithBytes(event, {0xb0, 32}) ? 1 : 0;
            tally.transportMessages += startsWithBytes(event, {0xf0, 0x7f, 0x7f, 0x06}) ? 1 : 0;
        }
        tally.statusTexts.insert(statusText(processor));
        const auto playing = voices(processor);
        if (std::any_of(playing.begin(), playing.end(),
                        [](const ActiveVoice& voice) { return voice.stretchedAudio != nullptr; }))
            ++tally.stretchedBlocks;
        if (std::any_of(playing.begin(), playing.end(),
                        [](const ActiveVoice& voice)
                        { return voice.stretchedAudio != nullptr && !voice.looping; }))
            ++tally.stretchedOneShotBlocks;
    }

    TavrinSamplerAudioProcessor& processor;
    const std::vector<ScriptedEvent> cycle = makeCycle();
    juce::AudioBuffer<float> audio{2, maxBlockSize};
    juce::MidiBuffer midi;
    juce::int64 position = 0;
};

// Swaps packages, moves controls, sends transport commands and starts MIDI learn while the audio
// thread plays; the way the editor and the analysis worker reach the processor.
void swapAndControl(TavrinSamplerAudioProcessor& processor, const juce::File& manifest, int swaps, int& loads)
{
    for (int swap = 0; swap < swaps; ++swap)
    {
        processor.setHardwareControlValue("fader3", static_cast<float>(swap % 8) / 8.0f);
        processor.triggerTransportCommand(swap % HardwareControls::numTransportCommands);
        processor.setMomentaryControl("button2", swap % 2 == 0);
        {
            const juce::ScopedLock lock(processor.processorLock);
            setStutterMode(processor, swap % 4 == 1);
            setMidiLearn(processor, swap % 3 == 2);
        }
        processor.touchHardwareControl("knob8");

        // A mouse press just before the swap leaves a pad name of the outgoing package on the
        // status line; the audio thread replaces it while this thread sleeps.
        processor.triggerPad(swap % 4);
        juce::String error;
        if (swap % 2 == 0)
            loads += processor.loadPackage(manifest, error) ? 1 : 0;
        else
            processor.installPackage(makeStagePackage());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const juce::ScopedLock lock(processor.processorLock);
    setStutterMode(processor, false);
    setMidiLearn(processor, false);
}
} // namespace

TEST(AllocationCounter, CountsEveryKindOfHeapCall)
{
    struct Case
    {
        const char* name;
        std::function<void()> heapCall;
        bool throughCAllocator;
    };
    const std::vector<Case> cases = {
        {"new", [] { ::operator delete(kept(::operator new(16))); }, false},
        {"new[]", [] { ::operator delete[](kept(::operator new[](16))); }, false},
        {"aligned new",
         [] { ::operator delete (kept(::operator new (64, std::align_val_t{64})), std::align_val_t{64}); },
         false},
        {"nothrow new", [] { ::operator delete(kept(::operator new(16, std::nothrow))); }, false},
        {"text",
         []
         {
             juce::String text("a text longer than any small-string buffer");
             kept(text.getCharPointer().getAddress());
         },
         false},
        {"malloc", [] { std::free(kept(std::malloc(16))); }, true},
        {"MidiBuffer growth",
         []
         {
             juce::MidiBuffer buffer;
             buffer.addEvent(noteOn(36), 0);
         },
         true},
    };
    for (const auto& c : cases)
    {
        if (c.throughCAllocator && !AudioThreadAllocations::countsCAllocator())
            continue;
        AudioThreadAllocations::Counts counts;
        {
            const AudioThreadAllocations::ArmedScope armed(counts);
            c.heapCall();
        }
        EXPECT_GE(counts.allocations, 1) << c.name;
        EXPECT_GE(counts.releases, 1) << c.name;
    }
}

TEST(AllocationCounter, IgnoresOtherThreads)
{
    std::atomic<int> stage{0};
    std::thread other(
        [&stage]
        {
            while (stage.load() == 0)
                std::this_thread::yield();
            for (int i = 0; i < 100; ++i)
                ::operator delete(kept(::operator new(16)));
            stage = 2;
        });

    AudioThreadAllocations::Counts counts;
    {
        const AudioThreadAllocations::ArmedScope armed(counts);
        stage = 1;
        while (stage.load() != 2)
            std::this_thread::yield();
    }
    other.join();
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.releases, 0);
}

TEST(RealTimeAudioThread, PlayingWhilePackagesSwapNeverTouchesTheHeap)
{
    TestPackageFiles::TempFolder folder;
    const auto manifest =
        TestPackageFiles::writePackage(folder.file("tavrin_sampler_manifest.json"), makeStagePackage());

    for (const auto profile : {ControllerProfile::generic8x8, ControllerProfile::launchpadX})
    {
        SCOPED_TRACE(ControllerFeedback::getProfileName(profile).toStdString());
        TavrinSamplerAudioProcessor processor;
        setControllerProfile(processor, profile);
        processor.prepareToPlay(48000.0, maxBlockSize);
        processor.installPackage(makeStagePackage());
        Host host(processor);
        Tally tally;

        // Everything at once: playing, a package swap or a control move every few milliseconds.
        constexpr int swaps = 12;
        int loads = 0;
        std::atomic<bool> swapping{true};
        std::thread other(
            [&]
            {
                swapAndControl(processor, manifest, swaps, loads);
                swapping = false;
            });
        while (swapping)
            host.playToCycleEnd(tally);
        other.join();
        EXPECT_EQ(loads, swaps / 2);

        // Then a host stop and start, and two cycles undisturbed, with MIDI learn waiting for knob8.
        processor.releaseResources();
        processor.prepareToPlay(48000.0, maxBlockSize);
        {
            const juce::ScopedLock lock(processor.processorLock);
            setMidiLearn(processor, true);
        }
        processor.touchHardwareControl("knob8");
        host.playToCycleEnd(tally);
        host.playToCycleEnd(tally);

        EXPECT_EQ(tally.heap.allocations, 0) << "first at block " << tally.firstBlockTouchingHeap;
        EXPECT_EQ(tally.heap.releases, 0) << "first at block " << tally.firstBlockTouchingHeap;

        EXPECT_GT(tally.audibleBlocks, tally.blocks / 4);
        EXPECT_GT(tally.pad0LitMessages, 0);
        EXPECT_GT(tally.faderMessages, 0);
        EXPECT_GT(tally.transportMessages, 0);
        for (const auto* text :
             {"Queued: Pad 0 @ 1/16", "Loop armed: Pad 0", "Queued loop: Pad 1", "Playing: Pad 1",
              "Queued loop: Pad 2", "Loop queue cleared", "Hold to stop loop: Pad 1", "Stopping loop: Pad 1",
              "Loop stopped", "Loop armed: Pad 3", "Queued: Pad 8 @ 1/16", "K8 learned CC20"})
            EXPECT_TRUE(tally.statusTexts.contains(text)) << text;
    }
}

namespace
{
void playOnAHostsTimeline(StretchMode mode)
{
    SCOPED_TRACE(StretchModes::name(mode).toStdString());
    TavrinSamplerAudioProcessor processor;
    processor.prepareToPlay(48000.0, maxBlockSize);
    processor.installPackage(makeStagePackage());
    processor.withEngine(
        [mode](SamplerEngine& engine)
        {
            engine.setVelocityCurve(VelocityCurve::soft);
            engine.setStretchMode(mode);
        });
    HostTransport transport(
        48000.0, stageTempo * 0.9, 3, 4, 0.0,
        [&processor]
        { return processor.withEngine([](const SamplerEngine& e) { return e.getSampleClock(); }); });
    transport.changeTempoAt(3 * cycleLength / 2, stageTempo * 1.1);
    transport.jumpAt(2 * cycleLength + 5000, 12.0);
    processor.setPlayHead(&transport);

    // A first cycle, uncounted, asks for the copies; the stretcher makes them meanwhile.
    Host host(processor);
    Tally warmUp;
    host.playToCycleEnd(warmUp);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    Tally tally;
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        host.playToCycleEnd(tally);
        if (cycle == 0)
        {
            EXPECT_TRUE(processor.withEngine([](const SamplerEngine& e) { return e.isFollowingHost(); }));
            EXPECT_GT(tally.stretchedBlocks, 0) << "loops play stretched copies";
            if (mode == StretchMode::allClips)
                EXPECT_GT(tally.stretchedOneShotBlocks, 0) << "one-shots play stretched copies";
            else
                EXPECT_EQ(tally.stretchedOneShotBlocks, 0) << "only loops stretch";
        }
        if (cycle == 1)
            transport.setPlaying(false);
    }
    EXPECT_EQ(tally.heap.allocations, 0) << "first in block " << tally.firstBlockTouchingHeap;
    EXPECT_EQ(tally.heap.releases, 0);
    EXPECT_GT(tally.audibleBlocks, tally.blocks / 4);
    processor.setPlayHead(nullptr);
}
} // namespace

TEST(RealTimeAudioThread, PlayingOnAHostsTimelineNeverTouchesTheHeap)
{
    // The stage at a host tempo 10 % off the package's, in 3/4, with a tempo change, a transport
    // jump back (a host loop) and a stop, velocity following a curve and loops playing stretched
    // copies: grid points, re-timed and re-snapped starts, re-phased loops and the copies taken
    // from and handed back to the stretcher all come from room made before playing. With every
    // clip stretching, the one-shots play their copies too.
    for (const auto mode : {StretchMode::loops, StretchMode::allClips})
        playOnAHostsTimeline(mode);
}
