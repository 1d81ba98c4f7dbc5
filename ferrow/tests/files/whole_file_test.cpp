#include "files/whole_file.hpp"

#include "fixtures/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ferrow::files
{
namespace
{

namespace fs = std::filesystem;

std::string read_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class WholeFile : public testing::Test
{
protected:
    WholeFile() { std::ofstream(target_) << "old"; }

    fixtures::TempDir dir_;
    fs::path target_ = dir_.path() / "01_drums.wav";
};

TEST_F(WholeFile, PartialFilesSitBesideTheTargetAndKeepItsExtension)
{
    EXPECT_EQ(partial_path(target_), dir_.path() / ".01_drums.partial.wav");
    EXPECT_EQ(partial_path("reports/manifest.json"), fs::path("reports/.manifest.partial.json"));
    EXPECT_TRUE(is_partial_file(partial_path(target_)));
    EXPECT_TRUE(is_partial_file(partial_path("midi/midi_song.cleaned.mid")));
    for (const char* name : {"01_drums.wav", ".hidden.wav", "take.partial.wav", ".partial.wav", "."})
        EXPECT_FALSE(is_partial_file(name)) << name;
}

TEST_F(WholeFile, ReplacesTheTargetOnlyOnceTheContentIsComplete)
{
    write_whole_bytes(target_, "new");

    EXPECT_EQ(read_text(target_), "new");
    EXPECT_FALSE(fs::exists(partial_path(target_)));
}

TEST_F(WholeFile, AWriterInterruptedBeforeTheRenameLeavesTheOldFile)
{
    const auto interrupted = [&](const fs::path& partial)
    {
        std::ofstream(partial) << "half of the new";
        throw std::runtime_error("killed");
    };
    EXPECT_THROW(write_whole(target_, interrupted), std::runtime_error);
    EXPECT_EQ(read_text(target_), "old");
    EXPECT_FALSE(fs::exists(partial_path(target_)));

    EXPECT_THROW(write_whole(target_, [](const fs::path&) {}), std::runtime_error) << "nothing written";
    EXPECT_EQ(read_text(target_), "old");
}

TEST_F(WholeFile, WriteFailuresNameTheTarget)
{
    fs::create_directory(dir_.path() / "taken");
    try
    {
        write_whole_bytes(dir_.path() / "missing" / "report.json", "{}");
        FAIL() << "expected an error";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_NE(std::string(error.what()).find("report.json"), std::string::npos) << error.what();
    }
    EXPECT_THROW(write_whole_bytes(dir_.path() / "taken", "{}"), std::exception) << "a folder is in the way";
    EXPECT_TRUE(fs::is_directory(dir_.path() / "taken"));
}

TEST_F(WholeFile, PartialFilesOfAKilledRunAreRemovedAndNothingElse)
{
    std::ofstream(partial_path(target_)) << "half";
    std::ofstream(dir_.path() / ".keep") << "x";

    remove_partial_files(dir_.path());
    remove_partial_files(dir_.path() / "missing");

    EXPECT_FALSE(fs::exists(partial_path(target_)));
    EXPECT_TRUE(fs::exists(target_));
    EXPECT_TRUE(fs::exists(dir_.path() / ".keep"));
}

} // namespace
} // namespace ferrow::files
