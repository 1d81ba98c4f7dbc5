// Files a package folder may hold that no exporter wrote: lying headers, FIFOs, devices, documents
// too large or too deep for the parser, samples that are not numbers.
#include "EngineQuestions.h"
#include "TestPackageFiles.h"
#include "package/LenientJson.h"
#include "package/UntrustedFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace EngineQuestions;
using namespace TestPackageFiles;

namespace
{
// Loads on another thread so that a loader stuck in open() fails the test instead of hanging it:
// after the timeout every FIFO named is opened for writing, which releases a blocked reader.
LoadedPackage loadWithoutHanging(const juce::File& manifest, const std::vector<juce::File>& fifos)
{
    auto pending = std::async(std::launch::async, [manifest] { return loadManifest(manifest); });
    if (pending.wait_for(std::chrono::seconds(10)) == std::future_status::timeout)
    {
        ADD_FAILURE() << "the loader blocked on " << manifest.getFullPathName();
        for (const auto& fifo : fifos)
            if (const auto fd = ::open(fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
                ::close(fd);
    }
    return pending.get();
}

juce::File makeFifo(const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    if (::mkfifo(file.getFullPathName().toRawUTF8(), 0600) != 0)
        throw std::runtime_error("cannot make a FIFO");
    return file;
}

// A 44-byte WAV header (16-bit, 48 kHz) whose data chunk claims `dataBytes`, followed by nothing
// at all.
void writeLyingWavHeader(const juce::File& file, juce::uint32 dataBytes, juce::uint16 channels = 2)
{
    juce::MemoryOutputStream header;
    header.write("RIFF", 4);
    header.writeInt(static_cast<int>(std::min<juce::uint64>(dataBytes + 36ull, 0xffffffffull)));
    header.write("WAVEfmt ", 8);
    header.writeInt(16);
    header.writeShort(1);
    header.writeShort(static_cast<short>(channels));
    header.writeInt(48000);
    header.writeInt(48000 * 4);
    header.writeShort(4);
    header.writeShort(16);
    header.write("data", 4);
    header.writeInt(static_cast<int>(dataBytes));
    file.getParentDirectory().createDirectory();
    file.replaceWithData(header.getData(), header.getDataSize());
}

// A WAV file whose "smpl" chunk, before any format or audio, claims 4 GB and 2^31 - 1 loops.
void writeLyingSamplerChunk(const juce::File& file)
{
    juce::MemoryOutputStream bytes;
    bytes.write("RIFF", 4);
    bytes.writeInt(-1);
    bytes.write("WAVEsmpl", 8);
    bytes.writeInt(static_cast<int>(0xfffffff0u));
    for (int field = 0; field < 7; ++field)
        bytes.writeInt(0);
    bytes.writeInt(0x7fffffff);
    bytes.writeInt(0);
    file.getParentDirectory().createDirectory();
    file.replaceWithData(bytes.getData(), bytes.getDataSize());
}

// A manifest whose first clip is `clip`, given as an absolute path.
juce::File manifestWithClip(const TempFolder& folder, const juce::File& clip)
{
    const auto manifest = folder.file("tavrin_sampler_manifest.json");
    writeText(manifest, singleClipManifest(clip.getFullPathName()));
    return manifest;
}
} // namespace

TEST(HostileFiles, ClipsThatAreNotHonestAudioFilesAreRefusedWithoutBlocking)
{
    TempFolder folder;
    const auto lying = folder.file("clips/lying.wav");
    writeLyingWavHeader(lying, 0xfffffff0u);
    ASSERT_LE(lying.getSize(), 44);
    const auto fifo = makeFifo(folder.file("clips/fifo.wav"));
    const auto samplerChunk = folder.file("clips/smpl.wav");
    writeLyingSamplerChunk(samplerChunk);
    const auto manyChannels = folder.file("clips/channels.wav");
    writeLyingWavHeader(manyChannels, 0, 0xfe01);

    struct Case
    {
        juce::File clip;
        juce::String expected;
    };
    const std::vector<Case> cases = {
        {lying, "Clip audio header claims more audio than the file holds: " + lying.getFullPathName()},
        {samplerChunk,
         "Clip audio header claims more audio than the file holds: " + samplerChunk.getFullPathName()},
        {manyChannels,
         "Clip audio header claims more audio than the file holds: " + manyChannels.getFullPathName()},
        {fifo, "Clip audio is not a regular file: " + fifo.getFullPathName()},
        {juce::File("/dev/zero"), "Clip audio is not a regular file: /dev/zero"},
    };
    for (const auto& c : cases)
    {
        const auto loaded = loadWithoutHanging(manifestWithClip(folder, c.clip), {fifo});
        EXPECT_FALSE(loaded.ok) << c.clip.getFullPathName();
        EXPECT_EQ(loaded.error, c.expected);
    }
}

TEST(HostileFiles, ManifestsThatAreNotDocumentsAreRefusedWithoutBlocking)
{
    TempFolder folder;
    const auto fifo = makeFifo(folder.file("fifo.json"));
    const auto huge = folder.file("huge.json");
    writeText(huge, "{}");
    ASSERT_EQ(::truncate(huge.getFullPathName().toRawUTF8(), UntrustedFiles::maxDocumentBytes + 1), 0);
    const auto deep = folder.file("deep.json");
    writeText(deep, juce::String::repeatedString("[", 100000));

    struct Case
    {
        juce::File manifest;
        juce::String expected;
    };
    const std::vector<Case> cases = {
        {fifo, "Sampler manifest could not be read: Not a regular file: " + fifo.getFullPathName()},
        {juce::File("/dev/zero"), "Sampler manifest could not be read: Not a regular file: /dev/zero"},
        {huge, "Sampler manifest could not be read: File is larger than 64 MB: " + huge.getFullPathName()},
        {deep, "Sampler manifest could not be read: Document is nested deeper than 256 levels."},
    };
    for (const auto& c : cases)
    {
        const auto loaded = loadWithoutHanging(c.manifest, {fifo});
        EXPECT_FALSE(loaded.ok) << c.manifest.getFullPathName();
        EXPECT_EQ(loaded.error, c.expected);
    }
}

TEST(HostileFiles, NestingIsCountedOutsideStringsAndTheLimitItselfStillParses)
{
    const auto nested = [](int levels)
    { return juce::String::repeatedString("[", levels) + juce::String::repeatedString("]", levels); };
    struct Case
    {
        juce::String text;
        int depth;
    };
    const std::vector<Case> cases = {
        {"", 0},
        {"{\"a\": [1, {\"b\": []}]}", 4},
        {"[\"[[[[\", \"\\\"[[[\"]", 1},
        {"[[]] [[[]]]", 3},
        {"]]]] [[", 2},
        {juce::String::fromUTF8("[\xe2", 2), 1},    // a cut-off UTF-8 sequence at the very end
        {juce::String::fromUTF8("\"\xa2[[", 4), 2}, // JUCE's parser reads the stray 0xA2 as a quote
        {nested(256), 256},
        {nested(100000), 257},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UntrustedFiles::jsonNestingDepth(c.text), c.depth) << c.text.substring(0, 40);

    juce::var parsed;
    juce::String error;
    ASSERT_TRUE(UntrustedFiles::parseBoundedJson(nested(256), parsed, error)) << error;
    EXPECT_TRUE(parsed.isArray());
    EXPECT_FALSE(UntrustedFiles::parseBoundedJson(nested(257), parsed, error));
}

TEST(HostileFiles, NonFiniteSamplesPlayAsSilenceWithAWarning)
{
    TempFolder folder;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    std::vector<float> samples(2048, 0.25f);
    samples[0] = nan;
    samples[1] = inf;
    samples[2] = -inf;
    samples[1000] = nan;
    const auto clip = folder.file("clips/nan.wav");
    writeAudio(clip, {samples}, 48000.0, 32, true);

    const auto loaded = loadManifest(manifestWithClip(folder, clip));
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const auto& audio = loaded.package.clips.front().audio;
    for (const int i : {0, 1, 2, 1000})
        EXPECT_EQ(audio.getSample(0, i), 0.0f) << "sample " << i;
    EXPECT_EQ(audio.getSample(1, 3), 0.25f) << "finite samples are kept";
    const auto warning =
        "Clip audio holds NaN or infinite samples, played as silence: " + clip.getFullPathName();
    EXPECT_EQ(loaded.package.loaderWarnings, juce::StringArray(warning));

    TestPackages::Driver driver;
    juce::String error;
    ASSERT_TRUE(driver.processor.loadPackage(manifestWithClip(folder, clip), error)) << error;
    EXPECT_EQ(statusText(driver.processor), "Analysis package loaded; " + warning);
    driver.processor.triggerPad(0);
    const auto played = driver.render(16384, 512);
    float peak = 0.0f;
    for (int channel = 0; channel < played.audio.getNumChannels(); ++channel)
        for (int i = 0; i < played.audio.getNumSamples(); ++i)
        {
            const auto sample = played.audio.getSample(channel, i);
            ASSERT_TRUE(std::isfinite(sample)) << "channel " << channel << " sample " << i;
            peak = std::max(peak, std::abs(sample));
        }
    EXPECT_GT(peak, 0.0f) << "the clip still plays";
}

TEST(HostileFiles, ColourAfterAnyNumberOfHashes)
{
    const auto hashes = juce::String::repeatedString("#", 400000);
    EXPECT_EQ(LenientJson::readColour(hashes + "ff735d"), juce::Colour(0xffff735du));
    EXPECT_EQ(LenientJson::readColour(hashes), juce::Colour(0xff82848au));
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Under an address-space limit a clip whose honest header asks for more memory than is left must
// come back as an error, not as std::bad_alloc escaping into the host. The clip is a sparse file,
// so the 400 MB it holds (800 MB as floats) cost no disk.
TEST(HostileFilesDeathTest, RunningOutOfMemoryIsAnError)
{
    TempFolder folder;
    const auto clip = folder.file("clips/large.wav");
    writeLyingWavHeader(clip, 400u * 1024u * 1024u);
    ASSERT_EQ(::truncate(clip.getFullPathName().toRawUTF8(), 44 + 400ll * 1024 * 1024), 0);
    const auto manifest = manifestWithClip(folder, clip);

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TavrinSamplerAudioProcessor processor;
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = 512ull * 1024 * 1024;
            setrlimit(RLIMIT_AS, &limit);
            juce::String error;
            const auto ok = processor.loadPackage(manifest, error);
            std::fprintf(stderr, "%s\n", error.toRawUTF8());
            // The child ends without unwinding, so its own copy of the folder goes here.
            folder.path().deleteRecursively();
            std::exit(ok ? 1 : 0);
        },
        testing::ExitedWithCode(0), "Not enough memory to load the sampler package: ");
}
#endif
