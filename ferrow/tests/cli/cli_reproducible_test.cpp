// Two runs of the real ferrow on one song write the same bytes: stems, MIDI, reports and the
// sampler package, so that a package can be checked, cached or shared by its content.
#include "ferrow_program.hpp"
#include "fixtures/folder_tree.hpp"
#include "fixtures/song_writer.hpp"
#include "fixtures/temp_dir.hpp"
#include "support/file_text.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace ferrow
{
namespace
{

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::Not;
using Strings = std::vector<std::string>;

// The chunk ids of a RIFF file, in order.
Strings riff_chunks(const std::string& bytes)
{
    const auto little_endian = [&](std::size_t at)
    {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
        return value;
    };
    Strings chunks;
    for (std::size_t at = 12; at + 8 <= bytes.size();)
    {
        chunks.push_back(bytes.substr(at, 4));
        const std::uint32_t size = little_endian(at + 4);
        at += 8 + size + size % 2;
    }
    return chunks;
}

// Processes the song and exports its package, then moves the output aside as `kept`.
void run_and_keep(const fs::path& song, const fs::path& kept)
{
    for (const Strings& arguments :
         {Strings{"process", song.string()}, Strings{"export-sampler", song.string()}})
    {
        const auto run = ferrow(arguments);
        ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    }
    fs::rename(song / "processed", kept);
}

TEST(ReproducibleRuns, TwoRunsOnOneSongWriteTheSameBytesAndClipsCarryNoTimeOfWriting)
{
    const fixtures::TempDir temp;
    const fs::path song = temp.path() / "Demo Song";
    fixtures::SongSpec spec;
    spec.bars = 8;
    fixtures::write_song(song, spec);
    ASSERT_NO_FATAL_FAILURE(run_and_keep(song, temp.path() / "first"));
    ASSERT_NO_FATAL_FAILURE(run_and_keep(song, temp.path() / "second"));

    const Strings files = fixtures::folder_tree(temp.path() / "first");
    ASSERT_EQ(files, fixtures::folder_tree(temp.path() / "second"));
    std::size_t clips = 0;
    for (const std::string& file : files)
    {
        if (file.ends_with("/"))
            continue;
        const std::string first = test::read_text(temp.path() / "first" / file);
        EXPECT_TRUE(first == test::read_text(temp.path() / "second" / file))
            << file << " differs between runs";
        if (file.starts_with("sampler/clips/"))
        {
            ++clips;
            const Strings chunks = riff_chunks(first);
            EXPECT_THAT(chunks, Contains("data")) << file;
            EXPECT_THAT(chunks, Not(Contains("PEAK"))) << file << " carries libsndfile's time of writing";
        }
    }
    EXPECT_GT(clips, 0u);
}

} // namespace
} // namespace ferrow
