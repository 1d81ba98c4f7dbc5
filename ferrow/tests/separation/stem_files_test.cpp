/*
 * Checks the rules that turn the files written by an engine into an ordered list of typed stems.
 * Names are mapped to sources, sources are put into the order of the model, and each file gets a
 * stem type from its name. Those tests use invented paths, because the rules look at names alone.
 * Only the listing by write time needs real files.
 */
#include "separation/stem_files.hpp"

#include "fixtures/folder_tree.hpp"
#include "fixtures/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace ferrow::separation
{
namespace
{

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using Strings = std::vector<std::string>;

Strings names(const std::vector<fs::path>& files)
{
    Strings result;
    for (const fs::path& file : files)
        result.push_back(file.filename().string());
    return result;
}

TEST(DemucsSources, FollowTheModelsOwnOrder)
{
    EXPECT_THAT(demucs_source_order("htdemucs").value_or(Strings{}),
                ElementsAre("drums", "bass", "other", "vocals"));
    EXPECT_EQ(demucs_source_order("mdx_extra_q"), demucs_source_order("htdemucs"));
    EXPECT_THAT(demucs_source_order("htdemucs_6s").value_or(Strings{}),
                ElementsAre("drums", "bass", "other", "vocals", "guitar", "piano"));
    // An unknown model gives an empty optional. The calls above use value_or, so a missing order
    // shows up as a failed comparison.
    EXPECT_FALSE(demucs_source_order("my_finetuned_model"));
}

TEST(DemucsSources, KnownSourcesComeFirstAndTheRestKeepTheirOrder)
{
    // Drums, bass and vocals move to the front, and "other" is skipped because no such file was
    // written. "extra" stays ahead of "another", so the rest is not sorted by name.
    const std::vector<fs::path> written = {"/s/vocals.wav", "/s/extra.wav", "/s/bass.wav", "/s/drums.wav",
                                           "/s/another.wav"};
    EXPECT_THAT(names(in_source_order(written, {"drums", "bass", "other", "vocals"})),
                ElementsAre("drums.wav", "bass.wav", "vocals.wav", "extra.wav", "another.wav"));
}

TEST(AudioSeparatorNames, GiveTheSourceInTheirLastGroup)
{
    // Only the last group counts, so "(Live)" in a title is ignored. The source is put in lower
    // case with underscores for spaces, and a name with no group or an empty one is returned
    // whole.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0 Song_(Vocals)_model_bs_roformer_ep_317_sdr_12.9755", "vocals"},
        {"My Song (Live)_(Instrumental)_model_bs_roformer_ep_317_sdr_12.9755", "instrumental"},
        {"mix_(Backing Vocals)_model", "backing_vocals"},
        {"plain name", "plain name"},
        {"empty_()_group", "empty_()_group"},
    };
    for (const auto& [stem, source] : cases)
        EXPECT_EQ(audio_separator_source(stem), source) << stem;
}

TEST(GeneratedStems, TakeTheTypeNamedByTheirFile)
{
    // Upper case makes no difference, and an instrumental counts as OTHER.
    const std::vector<std::pair<fs::path, models::StemType>> cases = {
        {"/g/drums.wav", models::StemType::DRUMS},        {"/g/Vocals.wav", models::StemType::VOCALS},
        {"/g/piano.wav", models::StemType::PIANO},        {"/g/other.wav", models::StemType::OTHER},
        {"/g/instrumental.wav", models::StemType::OTHER}, {"/g/full_mix.wav", models::StemType::FULL_MIX},
    };
    for (const auto& [file, type] : cases)
        EXPECT_EQ(generated_stem_type(file), type) << file;
}

TEST(GeneratedStems, AreListedInTheOrderTheyWereWritten)
{
    const fixtures::TempDir temp;
    const auto now = fs::file_time_type::clock::now();
    // The number is the write time in seconds after now. "c.wav" and "d.wav" share a time and fall
    // back to name order, while "a.WAV" comes last despite its name.
    const std::vector<std::pair<std::string, int>> files = {
        {"b.wav", 0}, {"a.WAV", 2}, {"c.wav", 1}, {"d.wav", 1}, {".hidden.wav", 0}, {"notes.txt", 0}};
    for (const auto& [name, seconds] : files)
    {
        std::ofstream(temp.path() / name) << "x";
        // Set explicitly, because files written in quick succession may otherwise share a
        // timestamp.
        fs::last_write_time(temp.path() / name, now + std::chrono::seconds(seconds));
    }
    // A folder must be left out even when its name ends in ".wav".
    fs::create_directory(temp.path() / "folder.wav");

    EXPECT_THAT(names(wav_files_in_write_order(temp.path())),
                ElementsAre("b.wav", "c.wav", "d.wav", "a.WAV"));
}

} // namespace
} // namespace ferrow::separation
