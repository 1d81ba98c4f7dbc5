// What the ferrow program does when its output location fails (exit status 1, one error line, the
// song folder as it was) and when ffmpeg dies on one file (that file's warning, the run goes on).
#include "audio/child_process.hpp"
#include "cli/cli.hpp"
#include "console/console.hpp"
#include "ferrow_program.hpp"
#include "files/injected_fault.hpp"
#include "fixtures/folder_tree.hpp"
#include "fixtures/song_writer.hpp"
#include "fixtures/temp_dir.hpp"
#include "models/model_json.hpp"
#include "support/file_text.hpp"
#include "support/small_disk.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

namespace ferrow
{
namespace
{

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using Strings = std::vector<std::string>;

// Counts line feeds, so a last line without one is not included.
std::size_t line_count(const std::string& text)
{
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class OutputFaults : public ::testing::Test
{
protected:
    // The rate and sample format both differ from the default target, so every stem has to pass
    // through ffmpeg. The test that kills ffmpeg depends on this, because a matching file would
    // merely be copied.
    OutputFaults()
    {
        fixtures::SongSpec spec;
        spec.bars = 4;
        spec.leading_silence = 0.25;
        spec.sample_rate = 44100;
        spec.format = fixtures::SampleFormat::PCM_24;
        fixtures::write_song(song_, spec);
    }

    // The error output is exactly this one line, and nothing on standard output says more.
    static void expect_one_error_line(const child_process::CapturedRun& run, const std::string& line)
    {
        EXPECT_EQ(run.exit_status, 1) << run.standard_output;
        EXPECT_EQ(run.standard_error, "Error: " + line + "\n");
        EXPECT_THAT(run.standard_output, Not(HasSubstr("Warning")));
    }

    fixtures::TempDir temp_;
    fs::path song_ = temp_.path() / "Demo Song";
};

TEST_F(OutputFaults, AFileInTheWayOfTheOutputFolderStopsEveryWritingCommand)
{
    const fs::path in_the_way = song_ / "processed";
    std::ofstream(in_the_way) << "not a folder";
    // Taken after the blocking file is written, so that file is part of the state every command
    // must leave behind.
    const Strings before = fixtures::folder_tree(temp_.path());
    const std::vector<Strings> commands = {
        {"process"},
        {"export-sampler", "--process-first"},
        {"detect-sections"},
        {"choose-stems"},
        {"choose-grid-anchor"},
        {"repair-midi", "--apply"},
        {"requantize-midi", "--apply"},
    };
    // Copied by value because the song path is appended to it.
    for (Strings command : commands)
    {
        SCOPED_TRACE(command.front());
        command.push_back(song_.string());
        expect_one_error_line(ferrow(command), "Cannot create output folder " +
                                                   (in_the_way / "stems").string() + ": " +
                                                   in_the_way.string() + " is a file, not a folder");
        // Compared after each command, so a leftover is blamed on the command named in the trace
        // and not on a later one.
        EXPECT_EQ(fixtures::folder_tree(temp_.path()), before);
    }
}

TEST_F(OutputFaults, AReadOnlyOutputFolder)
{
    // Root passes over permission bits, so the folder would not refuse anything.
    if (!test::permissions_are_enforced())
        GTEST_SKIP()
            << "running as root, which writes into read-only folders anyway; see the injected faults";
    const fs::path output = song_ / "processed";
    fs::create_directory(output);
    // Read and execute still allow listing and entering the folder, but nothing can be created in
    // it.
    fs::permissions(output, fs::perms::owner_read | fs::perms::owner_exec);

    expect_one_error_line(ferrow({"process", song_.string()}), "Cannot create output folder " +
                                                                   (output / "stems").string() +
                                                                   ": Permission denied");
    fs::permissions(output, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(output));
}

TEST_F(OutputFaults, AFullDiskStopsTheRunAndTakesBackWhatItWrote)
{
    // Stereo float at 48 kHz takes 384000 bytes a second, so 1 MiB holds less than three seconds.
    // The full mix, which the expected message names, already runs out of space.
    const test::SmallDisk disk(1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.skip_reason();
    const fs::path output = disk.path() / "processed";
    const Strings song_before = fixtures::folder_tree(song_);

    // The second command starts on the disk the first one filled, so it also depends on that
    // clean-up having freed the space.
    for (const Strings& command : {Strings{"process"}, Strings{"export-sampler", "--process-first"}})
    {
        SCOPED_TRACE(command.front());
        Strings arguments = command;
        // Only the output goes to the small disk; the song stays where it was, so the two trees
        // can be checked separately.
        arguments.insert(arguments.end(), {song_.string(), "--output-dir", output.string()});
        expect_one_error_line(ferrow(arguments), "Cannot write output file " +
                                                     (output / "stems" / "00_full_mix.wav").string() +
                                                     ": No space left on device");
        EXPECT_EQ(fixtures::folder_tree(disk.path()), Strings{}) << "the folders it created are gone";
        EXPECT_EQ(fixtures::folder_tree(song_), song_before);
    }
}

// The plug-in's own command on a processed song: the package does not fit, and the earlier run's
// files stay as they were.
TEST_F(OutputFaults, AFullDiskDuringTheSamplerExportKeepsTheEarlierRun)
{
    // Large enough for a complete processed run; the filler then takes up what remains.
    const test::SmallDisk disk(40 * 1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.skip_reason();
    const fs::path output = disk.path() / "processed";
    const auto processed = ferrow({"process", song_.string(), "--output-dir", output.string()});
    ASSERT_EQ(processed.exit_status, 0) << processed.standard_error;
    {
        // The inner block closes the stream, so the filler is finished before the folder is
        // listed.
        std::ofstream filler(disk.path() / "filler", std::ios::binary);
        const std::string block(64 * 1024, 'x');
        // Runs until a write fails, which is how the disk gets full: the stream then converts to
        // false and ends the loop.
        while (filler << block)
        {
        }
    }
    const Strings before = fixtures::folder_tree(disk.path());

    const auto run = ferrow({"export-sampler", song_.string(), "--output-dir", output.string()});

    EXPECT_EQ(run.exit_status, 1);
    // The middle of the message is left open, because which file of the package meets the full
    // disk first is not fixed here.
    EXPECT_THAT(run.standard_error, AllOf(StartsWith("Error: Cannot write output file " + output.string()),
                                          EndsWith(": No space left on device\n")));
    EXPECT_EQ(line_count(run.standard_error), 1U) << run.standard_error;
    EXPECT_EQ(fixtures::folder_tree(disk.path()), before);
}

// Every file under `root` but the filler, with its content.
std::map<std::string, std::string> contents_of(const fs::path& root)
{
    std::map<std::string, std::string> contents;
    for (const std::string& file : fixtures::folder_tree(root))
        if (file.back() != '/' && file != "filler")
            contents[file] = test::read_text(root / file);
    return contents;
}

// Fills the disk but for `room` bytes, with blocks taken for real (not a sparse file).
void fill_disk_leaving(const fs::path& filler, std::uintmax_t room)
{
    const std::uintmax_t available = fs::space(filler.parent_path()).available;
    ASSERT_GT(available, room);
    const int descriptor = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(::posix_fallocate(descriptor, 0, static_cast<off_t>(available - room)), 0);
    ::close(descriptor);
}

// A rerun over a complete run, on a disk with room for nothing, a few clips or most of a stem:
// the run ends with status 1 naming the file that did not fit, and the earlier run's files are
// all still there, byte for byte.
TEST_F(OutputFaults, ARerunOnANearlyFullDiskNeverDamagesTheEarlierRun)
{
    const test::SmallDisk disk(40 * 1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.skip_reason();
    const fs::path output = disk.path() / "processed";
    const Strings export_sampler{"export-sampler", song_.string(), "--process-first", "--output-dir",
                                 output.string()};
    const auto first = ferrow(export_sampler);
    ASSERT_EQ(first.exit_status, 0) << first.standard_error;
    const auto earlier = contents_of(disk.path());

    // A stem of the song takes 3.5 MB.
    for (const std::uintmax_t room :
         {std::uintmax_t{16 * 1024}, std::uintmax_t{600 * 1024}, std::uintmax_t{3 * 1024 * 1024}})
    {
        SCOPED_TRACE(room);
        fill_disk_leaving(disk.path() / "filler", room);

        const auto rerun = ferrow(export_sampler);

        EXPECT_EQ(rerun.exit_status, 1) << rerun.standard_output;
        EXPECT_THAT(rerun.standard_error,
                    AllOf(StartsWith("Error: Cannot write output file " + output.string()),
                          EndsWith(": No space left on device\n")));
        EXPECT_EQ(contents_of(disk.path()), earlier);
        fs::remove(disk.path() / "filler");
    }
}

// As root nothing is read-only and only a mounted disk can fill up; an injected fault plays each.
TEST_F(OutputFaults, InjectedDiskFaultsEndTheProgramWithStatusOne)
{
    // The full mix is handled before this stem, as the full-disk test shows, so the run already
    // has output to take back when the fault strikes.
    const fs::path stem = song_ / "processed" / "stems" / "01_drums.wav";
    const Strings before = fixtures::folder_tree(temp_.path());
    for (const std::errc fault :
         {std::errc::no_space_on_device, std::errc::read_only_file_system, std::errc::permission_denied})
    {
        const std::error_code code = make_error_code(fault);
        SCOPED_TRACE(code.message());
        // An empty error code lets a write proceed, so only this one stem is refused. The fault
        // exists in the test's own process, which is why the program is entered through cli::run
        // and not started as a child.
        const files::InjectedWriteFault injected([&](const fs::path& path)
                                                 { return path == stem ? code : std::error_code{}; });
        console::CaptureSink printed;
        console::CaptureSink spinner;
        // Redirects console output for this round only. The error line is caught separately, from
        // the standard error stream.
        const console::ScopedSinks swap(printed, spinner);
        // The first entry is the program name, as in main. argv points into these strings, so they
        // must outlive the call and must not be changed in between.
        Strings arguments{"ferrow", "process", song_.string()};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());

        testing::internal::CaptureStderr();
        const int status = cli::run(static_cast<int>(argv.size()), argv.data());
        const std::string error = testing::internal::GetCapturedStderr();

        EXPECT_EQ(status, 1);
        EXPECT_EQ(error, "Error: Cannot write output file " + stem.string() + ": " + code.message() + "\n");
        EXPECT_THAT(printed.text(), Not(HasSubstr("Warning")));
        // The listing was made before any output folder existed, so the folders created by the run
        // have to be gone as well.
        EXPECT_EQ(fixtures::folder_tree(temp_.path()), before);
    }
}

// ffmpeg has been seen to end with status 0 after "No space left on device", the sizes in its header
// never filled in: that file is not taken, and the earlier run's stem stays.
TEST_F(OutputFaults, AnIncompleteFileThatFfmpegCallsFinishedIsNotTaken)
{
    ASSERT_EQ(ferrow({"process", song_.string()}).exit_status, 0);
    const fs::path bass = song_ / "processed" / "stems" / "02_bass.wav";
    const std::string earlier = test::read_text(bass);
    const fs::path stand_in = temp_.path() / "ffmpeg";
    std::ofstream(stand_in) << "#!/bin/sh\n"
                               "for output; do :; done\n"
                               "ffmpeg \"$@\" || exit\n"
                               "case \"$*\" in *'2 Bass.wav'*) printf '\\377\\377\\377\\377' |"
                               " dd of=\"$output\" bs=1 seek=4 conv=notrunc 2>/dev/null;; esac\n";
    fs::permissions(stand_in, fs::perms::owner_all);

    const auto run = ferrow({"process", song_.string()}, {"FERROW_FFMPEG=" + stand_in.string()});

    EXPECT_EQ(run.exit_status, 0) << run.standard_error;
    EXPECT_THAT(run.standard_output,
                HasSubstr("Warning: Failed to process 2 Bass.wav: Incomplete output file " + bass.string() +
                          ": its header claims 4294967303 bytes but "));
    EXPECT_EQ(test::read_text(bass), earlier);
}

TEST_F(OutputFaults, FfmpegKilledOnOneFileCostsOnlyThatFile)
{
    // Writes half a file for the bass stem, then dies the way the out-of-memory killer would end it.
    const fs::path stand_in = temp_.path() / "ffmpeg";
    // The empty loop leaves the last argument, the output path, in the variable. A command naming
    // the bass file writes four bytes there and kills its own shell; any other call is passed on
    // to the real ffmpeg found through PATH.
    std::ofstream(stand_in)
        << "#!/bin/sh\n"
           "for output; do :; done\n"
           "case \"$*\" in *'2 Bass.wav'*) printf 'RIFF' > \"$output\"; kill -9 $$;; esac\n"
           "exec ffmpeg \"$@\"\n";
    // Without execute permission the script could not be started at all.
    fs::permissions(stand_in, fs::perms::owner_all);
    const fs::path stems = song_ / "processed" / "stems";

    // The variable makes the program run the script in place of ffmpeg, yet the warning below
    // still speaks of ffmpeg.
    const auto run = ferrow({"process", song_.string()}, {"FERROW_FFMPEG=" + stand_in.string()});

    EXPECT_EQ(run.exit_status, 0) << run.standard_error;
    const std::string warning = "Failed to process 2 Bass.wav: ffmpeg was killed by signal 9 (Killed)";
    EXPECT_THAT(run.standard_output, HasSubstr("Warning: " + warning));
    // The bass stem is absent, not half written, and the file that follows it was still processed.
    EXPECT_EQ(fixtures::folder_tree(stems), (Strings{"00_full_mix.wav", "01_drums.wav", "03_keyboard.wav"}));
    std::ifstream manifest_file(song_ / "processed" / "reports" / "manifest.json");
    const models::Json manifest = models::Json::parse(manifest_file);
    EXPECT_THAT(manifest["warnings"].get<Strings>(), testing::Contains(warning));

    // A later run that keeps what exists has no broken stem to keep.
    const auto again = ferrow({"process", song_.string(), "--skip-existing"});
    EXPECT_EQ(again.exit_status, 0) << again.standard_error;
    EXPECT_EQ(fixtures::folder_tree(stems),
              (Strings{"00_full_mix.wav", "01_drums.wav", "02_bass.wav", "03_keyboard.wav"}));
}

} // namespace
} // namespace ferrow
