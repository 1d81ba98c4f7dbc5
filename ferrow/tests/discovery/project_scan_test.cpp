/*
 * Checks the recursive search for song folders under a root: which folders count, how they are
 * titled, how deep the search goes and what happens when a folder can't be listed. The fixture
 * builds a tree of tiny files, and scan_for_projects walks it through a FolderLister. Tests may
 * pass their own lister to force errors or a certain listing order, while the others use the real
 * file system.
 */
#include "discovery/project_scan.hpp"
#include "fixtures/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <unistd.h>

namespace ferrow::discovery
{
namespace
{

namespace fs = std::filesystem;

class ProjectScanTest : public testing::Test
{
protected:
    // The content is no valid audio or MIDI, so projects and titles must be found from names
    // alone.
    void file(const fs::path& relative)
    {
        fs::create_directories((root() / relative).parent_path());
        std::ofstream(root() / relative) << "x";
    }

    // The folder doesn't exist until file() creates something in it.
    fs::path root() const { return temp_.path() / "music"; }

    // music/
    //   A Song/      numbered audio, title from the track-0 file
    //     Nested/    MIDI plus unnumbered audio, title from the MIDI file
    //   B Only MIDI/ MIDI alone: no project
    //   C/           numbered audio without track 0: title falls back to the folder name
    //   processed/, .git/, node_modules/: never entered
    void build_tree()
    {
        file("A Song/0 Song A (Drums).wav");
        file("A Song/1 Drums.wav");
        file("A Song/Nested/Loop.aif");
        file("A Song/Nested/Theme - Remix.mid");
        file("B Only MIDI/Tune.mid");
        file("C/3 Bass.flac");
        file("processed/0 Hidden.wav");
        file(".git/0 Hidden.wav");
        file("node_modules/x/0 Hidden.wav");
    }

    fixtures::TempDir temp_;
};

TEST_F(ProjectScanTest, FindsSongFoldersParentsFirstInCodePointOrder)
{
    build_tree();
    file("c-lower/0 Lower.wav");
    // A parent comes before its subfolder, and "C" before "c-lower" because capitals have lower
    // code points.
    EXPECT_EQ(scan_for_projects(root()), (std::vector<FoundProject>{{root() / "A Song", "Song A"},
                                                                    {root() / "A Song/Nested", "Theme"},
                                                                    {root() / "C", "C"},
                                                                    {root() / "c-lower", "Lower"}}));
}

TEST_F(ProjectScanTest, StopsBelowTheMaximumDepth)
{
    // The root has depth 0, so this folder is at depth 5, the deepest still visited by default.
    // The next one is at depth 6, and a limit of 4 excludes both.
    file("1/2/3/4/5/0 Five.wav");
    file("1/2/3/4/5/6/0 Six.wav");
    const auto found = scan_for_projects(root());
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].song_title, "Five");
    EXPECT_TRUE(scan_for_projects(root(), 4).empty());
}

TEST_F(ProjectScanTest, RootNamedProcessedOrMissingGivesNothing)
{
    file("processed/0 Song.wav");
    // The excluded names apply to the root itself as well, not only to folders met on the way.
    EXPECT_TRUE(scan_for_projects(root() / "processed").empty());
    EXPECT_TRUE(scan_for_projects(root() / "missing").empty());
    // This path resolves to the music folder, which holds no audio directly, and its "processed"
    // subfolder is skipped.
    EXPECT_EQ(scan_for_projects(root() / "processed" / ".." / ".").size(), 0U);
}

TEST_F(ProjectScanTest, UnreadableFolderIsNoProjectAndOthersAreStillFound)
{
    build_tree();
    // Fails for one folder and passes the rest to the real lister, so the case can be tested under
    // any user.
    const FolderLister denying = [this](const fs::path& folder)
    {
        if (folder == root() / "A Song")
        {
            throw fs::filesystem_error("listing", folder, std::make_error_code(std::errc::permission_denied));
        }
        return list_folder(folder);
    };
    // The nested project disappears too, since its parent can't be listed and is therefore never
    // descended into.
    EXPECT_EQ(scan_for_projects(root(), 5, denying), (std::vector<FoundProject>{{root() / "C", "C"}}));
}

TEST_F(ProjectScanTest, TheFullMixTitlesTheSongWhicheverFileIsListedFirst)
{
    file("Song/0 My Song.wav");
    file("Song/1 Drums.wav");
    file("Song/Drums.mid");
    // If listing order decided the title, the MIDI file would make it "Drums" in the first round.
    for (const bool midi_first : {true, false})
    {
        const FolderLister ordered = [midi_first](const fs::path& folder)
        {
            auto entries = list_folder(folder);
            // Moves the entries that match the predicate to the front. With midi_first false these
            // are the files that are not MIDI.
            std::stable_partition(entries.begin(), entries.end(),
                                  [midi_first](const FolderEntry& entry)
                                  { return (entry.path.extension() == ".mid") == midi_first; });
            return entries;
        };
        EXPECT_EQ(scan_for_projects(root(), 5, ordered),
                  (std::vector<FoundProject>{{root() / "Song", "My Song"}}))
            << (midi_first ? "MIDI listed first" : "audio listed first");
    }
}

TEST_F(ProjectScanTest, OtherListingErrorsPropagate)
{
    build_tree();
    const FolderLister failing = [](const fs::path& folder) -> std::vector<FolderEntry>
    { throw fs::filesystem_error("listing", folder, std::make_error_code(std::errc::io_error)); };
    // Only a denied permission is passed over; an I/O error must reach the caller, not look like
    // an empty result.
    EXPECT_THROW(scan_for_projects(root(), 5, failing), fs::filesystem_error);
}

TEST_F(ProjectScanTest, RealPermissionDeniedFolderIsSkipped)
{
    // The superuser isn't stopped by permission bits, so the folder would be read and the
    // expectation would fail.
    if (geteuid() == 0)
    {
        GTEST_SKIP() << "root reads folders whatever their permissions; the injected lister covers this";
    }
    build_tree();
    fs::permissions(root() / "A Song", fs::perms::none);
    const auto found = scan_for_projects(root());
    // Restored before the check, so that the tree can be deleted even if the expectation fails.
    fs::permissions(root() / "A Song", fs::perms::owner_all);
    EXPECT_EQ(found, (std::vector<FoundProject>{{root() / "C", "C"}}));
}

} // namespace
} // namespace ferrow::discovery
