#include "audio/audio_processing.hpp"
#include "audio/child_process.hpp"
#include "discovery/audio_probe.hpp"
#include "discovery/discovery.hpp"
#include "files/wav_completeness.hpp"
#include "files/whole_file.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <optional>
#include <sstream>

namespace ferrow::audio_processing
{
namespace
{

namespace fs = std::filesystem;
using fixtures::AudioData;
using fixtures::SampleFormat;
using models::DiscoveredFile;
using models::StemType;
using Steps = std::vector<std::string>;

// The defaults describe a file that already matches the default target format, so a test overrides
// just the property it wants to differ.
DiscoveredFile described(std::optional<std::int64_t> track, StemType type,
                         std::optional<std::int64_t> rate = 48000, std::optional<std::int64_t> channels = 2,
                         std::optional<std::string> subtype = "FLOAT")
{
    DiscoveredFile file;
    file.path = "/song/file.wav";
    file.role = models::FileRole::AUDIO_STEM;
    file.stem_type = type;
    file.track_number = track;
    file.sample_rate = rate;
    file.channels = channels;
    file.subtype = std::move(subtype);
    return file;
}

TEST(AudioNames, NumbersOutputFilesByTrackThenIndex)
{
    EXPECT_EQ(generate_output_filename(described(0, StemType::FULL_MIX)), "00_full_mix.wav");
    // The track number wins over the index: track 5 with index 9 gives 05. The index counts only
    // when there is no track, and without either the number is 00. Two digits are a minimum width,
    // so 123 is not cut.
    EXPECT_EQ(generate_output_filename(described(5, StemType::DRUMS), 9), "05_drums.wav");
    EXPECT_EQ(generate_output_filename(described(123, StemType::BASS)), "123_bass.wav");
    EXPECT_EQ(generate_output_filename(described({}, StemType::FX), 1), "01_fx.wav");
    EXPECT_EQ(generate_output_filename(described({}, StemType::OTHER)), "00_other.wav");
}

TEST(AudioNames, ConvertsUnlessRateChannelsAndFloatSamplesAllMatch)
{
    const config::TavrinPrepConfig config;
    EXPECT_FALSE(needs_conversion(described(1, StemType::BASS), config));
    EXPECT_TRUE(needs_conversion(described(1, StemType::BASS, 44100), config));
    EXPECT_TRUE(needs_conversion(described(1, StemType::BASS, 48000, 1), config));
    EXPECT_TRUE(needs_conversion(described(1, StemType::BASS, 48000, 2, "PCM_24"), config));
    // Unknown properties count as a mismatch, so a file whose header could not be read goes to
    // ffmpeg instead of being copied as it is.
    EXPECT_TRUE(needs_conversion(described(1, StemType::BASS, {}, {}, {}), config));
}

TEST(AudioNames, FfmpegSeeksTheInputBeforeConvertingIt)
{
    config::TavrinPrepConfig config;
    config.target_sr = 44100;
    // With -ss before -i ffmpeg seeks in the input; after it, ffmpeg would decode the leading part
    // and discard it. The offset is printed with six decimals, and a path with a space stays one
    // argument.
    EXPECT_EQ(ffmpeg_arguments("/in/1 Drums.wav", "/out/01_drums.wav", 1.2345, config),
              (Steps{"ffmpeg", "-y", "-ss", "1.234500", "-i", "/in/1 Drums.wav", "-ar", "44100", "-ac", "2",
                     "-c:a", "pcm_f32le", "/out/01_drums.wav"}));
    // Without an offset the -ss pair is left out altogether, not passed as zero.
    EXPECT_EQ(ffmpeg_arguments("/in/a.wav", "/out/b.wav", std::nullopt, config),
              (Steps{"ffmpeg", "-y", "-i", "/in/a.wav", "-ar", "44100", "-ac", "2", "-c:a", "pcm_f32le",
                     "/out/b.wav"}));
}

// A 48 kHz stereo ramp per channel so every frame is recognisable after a copy or a trim.
AudioData ramp(int rate, std::size_t frames)
{
    AudioData audio{{}, 2, rate};
    for (std::size_t i = 0; i < frames; ++i)
    {
        // With 4800 frames, frame 1200 holds 0.25 on the left and -0.25 on the right. The opposite
        // signs make swapped or mixed channels show up.
        const float value = static_cast<float>(i) / static_cast<float>(frames);
        audio.samples.insert(audio.samples.end(), {value, -value});
    }
    return audio;
}

AudioData sine(int channels, int rate, double seconds, double frequency)
{
    AudioData audio{{}, channels, rate};
    const auto frames = static_cast<std::size_t>(seconds * rate);
    for (std::size_t i = 0; i < frames; ++i)
    {
        const double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate;
        // This form of insert repeats one value for each channel, so all channels of a frame are
        // identical.
        audio.samples.insert(audio.samples.end(), static_cast<std::size_t>(channels),
                             static_cast<float>(0.5 * std::sin(phase)));
    }
    return audio;
}

// Binary mode keeps the bytes exact. A file that cannot be opened gives an empty string, not an
// error.
std::string read_bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class AudioProcessing : public testing::Test
{
protected:
    // Writes the audio and describes it the way discovery does.
    DiscoveredFile song_file(const std::string& name, const AudioData& audio, SampleFormat format)
    {
        // Expects to be the sole writer of audio in the song folder: the full mix is returned if
        // discovery found one, otherwise the first stem, and at(0) throws when there is neither.
        fs::create_directories(song_dir());
        fixtures::write_wav(song_dir() / name, audio, format);
        const auto inventory = discovery::discover_project(song_dir());
        return inventory.full_mix ? *inventory.full_mix : inventory.stems.at(0);
    }

    fs::path song_dir() const { return temp_.path() / "song"; }
    fs::path stems_dir() const { return temp_.path() / "out" / "stems"; }
    // Builds the path only. The stems folder is not created here, so most tests also rely on
    // process_audio_file to create it.
    fs::path output_for(const DiscoveredFile& file) const
    {
        return stems_dir() / generate_output_filename(file);
    }

    fixtures::TempDir temp_;
    config::TavrinPrepConfig config_;
};

TEST_F(AudioProcessing, CopiesFilesAlreadyInTheTargetFormatKeepingTimeAndPermissions)
{
    const auto file = song_file("1 Drums.wav", ramp(48000, 4800), SampleFormat::FLOAT);
    // These bits (0640) differ from the 0644 a new file gets under the common umask 022, so equal
    // permissions later point to a real copy of the mode.
    fs::permissions(file.path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Two days back, so the time of a freshly written file cannot match by chance.
    const auto old_time = fs::last_write_time(file.path) - std::chrono::hours(48);
    fs::last_write_time(file.path, old_time);

    const auto result = process_audio_file(file, output_for(file), 0.0, config_);

    EXPECT_EQ(result.output_path, stems_dir() / "01_drums.wav");
    EXPECT_EQ(result.steps, Steps{"copied (no processing needed)"});
    EXPECT_EQ(read_bytes(result.output_path), read_bytes(file.path));
    EXPECT_EQ(fs::last_write_time(result.output_path), old_time);
    EXPECT_EQ(fs::status(result.output_path).permissions(), fs::status(file.path).permissions());
}

TEST_F(AudioProcessing, ConvertsA44kHz24BitMonoStemToStereoFloatAt48kHz)
{
    // At 44100 Hz a 441 Hz tone has exactly 100 samples per cycle. Rate, channel count and sample
    // format all differ from the target here.
    const auto file = song_file("2 Bass.wav", sine(1, 44100, 1.0, 441.0), SampleFormat::PCM_24);

    const auto result = process_audio_file(file, output_for(file), 0.0, config_);

    EXPECT_EQ(result.steps, Steps{"normalized: sr=48000, ch=2"});
    const auto header = discovery::probe_audio(result.output_path);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->subtype, "FLOAT");
    const AudioData converted = fixtures::read_audio(result.output_path);
    EXPECT_EQ(converted.sample_rate, 48000);
    EXPECT_EQ(converted.channels, 2);
    // One second should give 48000 frames; the tolerance of 48 frames is one millisecond, leaving
    // room for the resampler's edges.
    EXPECT_NEAR(static_cast<double>(converted.frames()), 48000.0, 48.0);
    // The tone keeps its pitch (441 cycles per second) and reaches both channels at ffmpeg's default
    // mono-to-stereo gain of -3 dB.
    float peak = 0.0F;
    int rising_zero_crossings = 0;
    // Samples are interleaved, so a step of two moves one frame along the left channel. Starting
    // at 2 gives the look back to i - 2 a frame to read.
    for (std::size_t i = 2; i < converted.samples.size(); i += 2)
    {
        EXPECT_FLOAT_EQ(converted.samples[i], converted.samples[i + 1]);
        peak = std::max(peak, std::abs(converted.samples[i]));
        rising_zero_crossings += converted.samples[i - 2] < 0.0F && converted.samples[i] >= 0.0F ? 1 : 0;
    }
    // A peak of 0.5 divided by the square root of two is about 0.354.
    EXPECT_NEAR(peak, 0.5F / std::numbers::sqrt2_v<float>, 0.01F);
    // The cycle that starts at the first sample has no negative sample before it, so about 440 of
    // the 441 rises are counted; the tolerance covers that.
    EXPECT_NEAR(rising_zero_crossings, 441, 2);
}

// What a caller may start beside the sync relies on: ffmpeg is done and its file complete, but the
// file is not in place yet.
TEST_F(AudioProcessing, SaysWhenTheConvertedFileIsWrittenBeforeItIsSyncedAndPutInPlace)
{
    const auto file = song_file("2 Bass.wav", sine(1, 44100, 0.5, 441.0), SampleFormat::PCM_24);
    const fs::path output = output_for(file);
    int calls = 0;
    std::optional<std::string> fault_when_converted;

    process_audio_file(file, output, 0.0, config_,
                       [&]
                       {
                           ++calls;
                           EXPECT_FALSE(fs::exists(output));
                           fault_when_converted = files::wav_size_fault(files::partial_path(output));
                       });

    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fault_when_converted, std::nullopt) << "the file was not complete yet";
    EXPECT_TRUE(fs::exists(output));

    // A copy or a skipped file converts nothing.
    const auto fitting = song_file("1 Drums.wav", ramp(48000, 480), SampleFormat::FLOAT);
    process_audio_file(fitting, output_for(fitting), 0.0, config_, [&] { ++calls; });
    config_.skip_existing = true;
    process_audio_file(file, output, 0.0, config_, [&] { ++calls; });
    EXPECT_EQ(calls, 1);
}

TEST_F(AudioProcessing, TrimsHalfASecondFromTheStartOfTheSamples)
{
    const AudioData source = ramp(48000, 48000);
    const auto file = song_file("0 Song.wav", source, SampleFormat::FLOAT);
    // This flag is what turns the offset into a trim; without it the same offset is merely
    // reported.
    config_.align_downbeat = true;

    const auto result = process_audio_file(file, output_for(file), 0.5, config_);

    EXPECT_EQ(result.output_path, stems_dir() / "00_full_mix.wav");
    EXPECT_EQ(result.steps, Steps{"trimmed leading silence: 0.5000s"});
    const AudioData trimmed = fixtures::read_audio(result.output_path);
    // Half a second at 48000 Hz is 24000 frames, which leaves 24000 of the 48000.
    ASSERT_EQ(trimmed.frames(), 24000U);
    // The first two frames catch a cut that is off by one, and 23999 maps to source frame 47999,
    // the very last. Exact equality is possible because float samples at an unchanged rate are not
    // resampled.
    for (std::size_t frame : {0U, 1U, 12345U, 23999U})
    {
        EXPECT_EQ(trimmed.samples[2 * frame], source.samples[2 * (frame + 24000)]) << frame;
        EXPECT_EQ(trimmed.samples[2 * frame + 1], source.samples[2 * (frame + 24000) + 1]) << frame;
    }
}

TEST_F(AudioProcessing, WithoutAlignmentTheOffsetIsOnlyNoted)
{
    // 480 frames last 10 ms, so a trim of half a second would leave nothing of this file.
    const auto file = song_file("1 Drums.wav", ramp(48000, 480), SampleFormat::FLOAT);
    config_.align_downbeat = false;

    const auto result = process_audio_file(file, output_for(file), 0.5, config_);

    EXPECT_EQ(result.steps, (Steps{"copied (no processing needed)",
                                   "source timing preserved (detected alignment offset=0.5000s)"}));
}

TEST_F(AudioProcessing, SkipsExistingOutputsUnlessForced)
{
    const auto file = song_file("1 Drums.wav", ramp(48000, 480), SampleFormat::FLOAT);
    fs::create_directories(stems_dir());
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // processing looks for the file.
    std::ofstream(stems_dir() / "01_drums.wav") << "old";
    config_.skip_existing = true;

    EXPECT_EQ(process_audio_file(file, output_for(file), 0.0, config_).steps,
              Steps{"skipped (already exists)"});
    EXPECT_EQ(read_bytes(stems_dir() / "01_drums.wav"), "old");

    // skip_existing is still set here, which shows that force overrides it.
    config_.force = true;
    EXPECT_EQ(process_audio_file(file, output_for(file), 0.0, config_).steps,
              Steps{"copied (no processing needed)"});
    EXPECT_EQ(read_bytes(stems_dir() / "01_drums.wav"), read_bytes(file.path));
}

TEST_F(AudioProcessing, DryRunWritesNothingAndSaysWhatItWouldDo)
{
    const auto file = song_file("1 Drums.wav", ramp(44100, 441), SampleFormat::PCM_16);
    config_.dry_run = true;

    const auto result = process_audio_file(file, output_for(file), 1.25, config_);

    // The normalize step names only what would change: the source is already stereo, so the
    // channel count is absent, unlike in the mono conversion.
    EXPECT_EQ(result.steps,
              (Steps{"would write: " + (stems_dir() / "01_drums.wav").string(), "would normalize: sr=48000",
                     "would preserve source timing (detected alignment offset=1.2500s)"}));
    // Not even the output folder may be created.
    EXPECT_FALSE(fs::exists(temp_.path() / "out"));
}

TEST_F(AudioProcessing, WritesTheOutputPathItIsGiven)
{
    const auto file = song_file("Intro.wav", ramp(48000, 100), SampleFormat::FLOAT);
    // Confirms the generated name first, so that the last check, that no file of that name
    // appears, has a meaning. The caller can pass another path when two files would share a name.
    ASSERT_EQ(generate_output_filename(file), "00_other.wav");

    const auto result = process_audio_file(file, stems_dir() / "00_other_2.wav", 0.0, config_);

    EXPECT_EQ(result.output_path, stems_dir() / "00_other_2.wav");
    EXPECT_EQ(read_bytes(result.output_path), read_bytes(song_dir() / "Intro.wav"));
    EXPECT_FALSE(fs::exists(stems_dir() / "00_other.wav"));
}

TEST_F(AudioProcessing, FailedConversionReportsFfmpegsError)
{
    fs::create_directories(song_dir());
    // Discovery still lists this file as a stem, but without a sample rate. That makes conversion
    // necessary, and so ffmpeg gets to reject the content.
    std::ofstream(song_dir() / "3 Keys.wav") << "RIFF but not really audio";
    const auto file = discovery::discover_project(song_dir()).stems.at(0);
    ASSERT_FALSE(file.sample_rate.has_value());

    try
    {
        process_audio_file(file, output_for(file), 0.0, config_);
        FAIL() << "expected an error";
    }
    catch (const std::runtime_error& error)
    {
        const std::string message = error.what();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(message.rfind("ffmpeg processing failed: ", 0), 0U) << message;
        EXPECT_NE(message.find("3 Keys.wav"), std::string::npos) << message;
        // ffmpeg ends its error output with a line feed, which must not be carried into the
        // message.
        EXPECT_NE(message.back(), '\n');
    }
    // Neither a broken stem that skip_existing would keep nor ffmpeg's partial file is left behind.
    EXPECT_TRUE(fs::is_empty(stems_dir()));
}

TEST_F(AudioProcessing, MissingFfmpegIsAClearError)
{
    // The rate and sample format must differ from the target: a matching file would be copied and
    // ffmpeg would never be started.
    const auto file = song_file("2 Bass.wav", ramp(44100, 441), SampleFormat::PCM_16);
    // The value is copied into a string because setenv may invalidate the pointer that getenv
    // returned.
    const std::string saved_path = std::getenv("PATH");
    setenv("PATH", temp_.path().c_str(), 1);
    try
    {
        process_audio_file(file, output_for(file), 0.0, config_);
        // ADD_FAILURE lets the test go on to restore PATH. FAIL would return from here and leave
        // later tests without their programs.
        ADD_FAILURE() << "expected an error";
    }
    catch (const child_process::ProgramStartError& error)
    {
        EXPECT_STREQ(error.what(), "Cannot start ffmpeg: No such file or directory");
    }
    setenv("PATH", saved_path.c_str(), 1);
}

} // namespace
} // namespace ferrow::audio_processing
