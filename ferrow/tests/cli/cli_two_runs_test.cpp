// Two real ferrow processes on one song folder at the same time: the second waits for the first
// instead of mixing its files into the first one's, and the folder ends as one whole run left it.
#include "audio/child_process.hpp"
#include "ferrow_program.hpp"
#include "files/output_lock.hpp"
#include "fixtures/folder_tree.hpp"
#include "fixtures/song_writer.hpp"
#include "fixtures/temp_dir.hpp"
#include "models/model_json.hpp"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace ferrow
{
namespace
{

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using Strings = std::vector<std::string>;

// How many processes the kernel lists as blocked on a lock of `folder` (lines "N: -> FLOCK ...").
int waiters_on(const fs::path& folder)
{
    struct stat named
    {
    };
    if (::stat(folder.c_str(), &named) != 0)
        return 0;
    std::ifstream locks("/proc/locks");
    std::string inode(1, ':');
    inode += std::to_string(named.st_ino);
    inode += ' ';
    int waiters = 0;
    for (std::string line; std::getline(locks, line);)
        waiters += line.find("->") != std::string::npos && line.find(inode) != std::string::npos;
    return waiters;
}

bool wait_for_waiters(const fs::path& folder, int count)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waiters_on(folder) < count)
    {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

Strings clip_paths_in(const fs::path& manifest_path)
{
    std::ifstream in(manifest_path);
    const models::Json manifest = models::Json::parse(in);
    Strings paths;
    for (const models::Json& clip : manifest["clips"])
        paths.push_back(clip["clip_path"].get<std::string>());
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(TwoRuns, TheSecondRunOnOneFolderWaitsForTheFirstAndNothingIsMixed)
{
    const fixtures::TempDir temp;
    const fs::path song = temp.path() / "Demo Song";
    fixtures::SongSpec spec;
    spec.bars = 4;
    fixtures::write_song(song, spec);
    const fs::path output = song / "processed";

    // A third holder makes the two runs start their writing at the same moment: both are blocked
    // on the lock when it goes.
    std::optional<files::OutputFolderLock> holder(std::in_place, output, [] {});
    const Strings export_sampler{"export-sampler", song.string(), "--process-first"};
    auto first = std::async(std::launch::async, [&] { return ferrow(export_sampler); });
    auto second = std::async(std::launch::async, [&] { return ferrow(export_sampler); });
    ASSERT_TRUE(wait_for_waiters(output, 2)) << "both runs wait for the folder";
    holder.reset();
    const std::vector<child_process::CapturedRun> runs{first.get(), second.get()};

    for (const child_process::CapturedRun& run : runs)
    {
        EXPECT_EQ(run.exit_status, 0) << run.standard_error;
        EXPECT_THAT(run.standard_output,
                    HasSubstr("Waiting for another ferrow run to finish writing " + output.string() + "..."));
        EXPECT_THAT(run.standard_output, Not(HasSubstr("Warning")));
    }
    EXPECT_EQ(fixtures::folder_tree(output / "stems"),
              (Strings{"00_full_mix.wav", "01_drums.wav", "02_bass.wav", "03_keyboard.wav"}));
    Strings clips;
    for (const std::string& file : fixtures::folder_tree(output / "sampler" / "clips"))
        clips.push_back("clips/" + file);
    EXPECT_FALSE(clips.empty());
    EXPECT_EQ(clips, clip_paths_in(output / "sampler" / "tavrin_sampler_manifest.json"));
    for (const std::string& file : fixtures::folder_tree(output))
        EXPECT_THAT(file, Not(HasSubstr(".partial"))) << "left behind";
}

} // namespace
} // namespace ferrow
