// The wrong folder given to ferrow: a mistyped path, a file, an empty folder or one with only MIDI
// files ends each command with status 1 and one sentence naming the folder, and nothing is created.
#include "ferrow_program.hpp"
#include "fixtures/folder_tree.hpp"
#include "fixtures/song_writer.hpp"
#include "fixtures/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace ferrow
{
namespace
{

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using Strings = std::vector<std::string>;

struct WrongFolder
{
    std::string name;
    std::string sentence; // what the error says after "Error: "
};

class WrongSongFolder : public ::testing::Test
{
protected:
    WrongSongFolder()
    {
        fs::create_directory(temp_.path() / "Empty Song");
        std::ofstream(temp_.path() / "notes.txt") << "not a song";
        fixtures::SongSpec spec;
        spec.bars = 1;
        spec.title = "Keys Only";
        const fixtures::SongFiles song = fixtures::write_song(temp_.path() / "Keys Only", spec);
        fs::remove(song.full_mix);
        for (const auto& stem : song.stems)
        {
            fs::remove(stem);
        }
    }

    fs::path folder(const std::string& name) const { return temp_.path() / name; }

    fixtures::TempDir temp_;
    const std::vector<WrongFolder> folders_ = {
        {"Mistyped Song", "Song folder not found: {} does not exist; nothing was created."},
        {"notes.txt", "Not a song folder: {} is a file; pass the folder that holds the song's audio"},
        {"Empty Song", "No audio files found in {}: looked for a full mix or stems (.aif, .aiff, .flac, "
                       ".mp3, .ogg, .wav).\n"},
        {"Keys Only", "No audio files found in {}: looked for a full mix or stems (.aif, .aiff, .flac, "
                      ".mp3, .ogg, .wav). It holds only MIDI files: "},
    };
};

std::string with_folder(std::string sentence, const fs::path& folder)
{
    return sentence.replace(sentence.find("{}"), 2, folder.string());
}

TEST_F(WrongSongFolder, EndsEveryCommandThatNeedsAudioWithoutCreatingAnything)
{
    const std::vector<Strings> commands = {{"process"},         {"process", "--export-sampler", "--dry-run"},
                                           {"analyze"},         {"export-sampler", "--process-first"},
                                           {"choose-stems"},    {"choose-grid-anchor", "--apply"},
                                           {"detect-sections"}, {"requantize-midi"}};
    const Strings before = fixtures::folder_tree(temp_.path());
    for (const WrongFolder& wrong : folders_)
    {
        for (Strings arguments : commands)
        {
            arguments.insert(arguments.begin() + 1, folder(wrong.name).string());
            const auto run = ferrow(arguments);
            EXPECT_EQ(run.exit_status, 1) << arguments[0] << " on " << wrong.name;
            EXPECT_THAT(run.standard_error,
                        HasSubstr("Error: " + with_folder(wrong.sentence, folder(wrong.name))))
                << arguments[0] << " on " << wrong.name;
            EXPECT_EQ(fixtures::folder_tree(temp_.path()), before) << arguments[0] << " on " << wrong.name;
        }
    }
}

TEST_F(WrongSongFolder, CommandsThatReadAnEarlierRunStillNeedTheFolder)
{
    const Strings before = fixtures::folder_tree(temp_.path());
    for (const char* command : {"export-sampler", "export-als", "report", "reseparate", "separate"})
    {
        for (const char* name : {"Mistyped Song", "notes.txt"})
        {
            const WrongFolder& wrong = name == std::string("notes.txt") ? folders_[1] : folders_[0];
            const auto run = ferrow({command, folder(name).string()});
            EXPECT_EQ(run.exit_status, 1) << command << " on " << name;
            EXPECT_THAT(run.standard_error, HasSubstr("Error: " + with_folder(wrong.sentence, folder(name))))
                << command << " on " << name;
        }
    }
    // An existing folder without an earlier run gets the command's own message and no output folder.
    for (const char* command : {"export-sampler", "export-als"})
    {
        const auto run = ferrow({command, folder("Empty Song").string()});
        EXPECT_EQ(run.exit_status, 1) << command;
        EXPECT_THAT(run.standard_output, HasSubstr("No manifest found.")) << command;
    }
    EXPECT_EQ(fixtures::folder_tree(temp_.path()), before);
}

TEST_F(WrongSongFolder, TheTerminalInterfaceSaysSoBeforeItOpens)
{
    for (const std::size_t wrong : {0U, 1U})
    {
        const fs::path path = folder(folders_[wrong].name);
        const auto run = ferrow({"tui", path.string()});
        EXPECT_EQ(run.exit_status, 1) << folders_[wrong].name;
        EXPECT_THAT(run.standard_error, HasSubstr("Error: " + with_folder(folders_[wrong].sentence, path)));
    }
}

TEST_F(WrongSongFolder, MidiRepairNeedsMidiFilesOnly)
{
    const auto empty = ferrow({"repair-midi", folder("Empty Song").string()});
    EXPECT_EQ(empty.exit_status, 1);
    EXPECT_THAT(empty.standard_error,
                HasSubstr("Error: No MIDI files found in " + folder("Empty Song").string() +
                          ": looked for .mid and .midi files."));
    EXPECT_FALSE(fs::exists(folder("Empty Song") / "processed"));

    const auto keys = ferrow({"repair-midi", folder("Keys Only").string()});
    EXPECT_EQ(keys.exit_status, 0) << keys.standard_error;
}

} // namespace
} // namespace ferrow
