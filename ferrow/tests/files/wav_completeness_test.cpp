#include "files/wav_completeness.hpp"
#include "files/whole_file.hpp"

#include "fixtures/folder_tree.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"
#include "support/file_text.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace ferrow::files
{
namespace
{

namespace fs = std::filesystem;
using ::testing::HasSubstr;

void overwrite_u32(const fs::path& path, std::streamoff offset, std::uint32_t value)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(offset);
    for (int i = 0; i < 4; ++i)
        file.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The offset of the data chunk's size field in a WAV file libsndfile wrote.
std::streamoff data_size_offset(const fs::path& path)
{
    const std::string bytes = test::read_text(path);
    return static_cast<std::streamoff>(bytes.find("data") + 4);
}

class WavCompleteness : public testing::Test
{
protected:
    // 100 stereo float frames, 844 bytes or so, as libsndfile writes them.
    fs::path complete_wav(const std::string& name) const
    {
        const fs::path path = dir_.path() / name;
        fixtures::write_wav(path, fixtures::silence(2, 48000, 100), fixtures::SampleFormat::FLOAT);
        return path;
    }

    fixtures::TempDir dir_;
};

TEST_F(WavCompleteness, JudgesTheHeaderAgainstWhatWasWritten)
{
    struct Case
    {
        const char* name;
        std::function<void(const fs::path&)> damage;
        const char* fault; // empty: complete
    };
    const std::vector<Case> cases = {
        {"complete", [](const fs::path&) {}, ""},
        {"sizes never filled in", [](const fs::path& wav) { overwrite_u32(wav, 4, 0xFFFFFFFF); },
         "its header claims 4294967303 bytes but "},
        {"cut short", [](const fs::path& wav) { fs::resize_file(wav, fs::file_size(wav) - 100); },
         "its header claims "},
        {"data claims more", [](const fs::path& wav) { overwrite_u32(wav, data_size_offset(wav), 1U << 30); },
         "its data chunk claims 1073741824 bytes but "},
        {"header only", [](const fs::path& wav) { fs::resize_file(wav, 12); }, "its header claims "},
    };
    for (const Case& test_case : cases)
    {
        SCOPED_TRACE(test_case.name);
        const fs::path wav = complete_wav("take.wav");
        test_case.damage(wav);
        const auto fault = wav_size_fault(wav);
        if (*test_case.fault == '\0')
            EXPECT_EQ(fault, std::nullopt);
        else
            EXPECT_THAT(fault.value_or("complete"), HasSubstr(test_case.fault));
    }
}

TEST_F(WavCompleteness, OtherFilesAreNotJudged)
{
    std::ofstream(dir_.path() / "notes.wav") << "not a RIFF file at all";
    EXPECT_EQ(wav_size_fault(dir_.path() / "notes.wav"), std::nullopt);
}

// ffmpeg can end with status 0 after "No space left on device", its sizes never filled in.
TEST_F(WavCompleteness, AnIncompleteWavNeverReplacesTheEarlierFile)
{
    const fs::path target = complete_wav("00_full_mix.wav");
    const std::string earlier = test::read_text(target);
    const auto writes_placeholders = [&](const fs::path& partial)
    {
        fs::copy_file(target, partial);
        overwrite_u32(partial, 4, 0xFFFFFFFF);
    };

    try
    {
        write_whole(target, writes_placeholders);
        FAIL() << "an incomplete file was accepted";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Incomplete output file " + target.string() +
                                            ": its header claims 4294967303 bytes but "));
    }
    EXPECT_EQ(test::read_text(target), earlier);
    EXPECT_EQ(fixtures::folder_tree(dir_.path()), std::vector<std::string>{"00_full_mix.wav"});
}

} // namespace
} // namespace ferrow::files
