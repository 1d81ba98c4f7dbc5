#include "separation/reseparate.hpp"

#include "console/console.hpp"
#include "discovery/discovery.hpp"
#include "fixtures/folder_tree.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"
#include "models/model_json.hpp"
#include "support/stand_in_engines.hpp"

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

// Keeps the order of the list, because the tests check the order of the stems as well as their
// names.
Strings names(const std::vector<fs::path>& files)
{
    Strings result;
    for (const fs::path& file : files)
        result.push_back(file.filename().string());
    return result;
}

// A song whose full mix and stems each hold audio of their own, so a separated file tells its input.
class Reseparation : public ::testing::Test
{
protected:
    // The constant levels 0.1, 0.2 and 0.3 act as fingerprints: comparing samples shows which of
    // the three files an engine was given.
    Reseparation()
    {
        engines_.install_on_path(environment_);
        config_.source_dir = song_;
        for (const auto& [name, level] : std::vector<std::pair<std::string, float>>{
                 {"0 Song.wav", 0.1F}, {"1 Drums.wav", 0.2F}, {"2 Bass.wav", 0.3F}})
            write_audio(name, level);
    }

    // The silent buffer only supplies the shape, and each sample is then overwritten with the
    // level. Float samples are stored unrounded, so tests can compare them for equality.
    void write_audio(const std::string& name, float level)
    {
        fs::create_directories(song_);
        fixtures::AudioData audio = fixtures::silence(2, 44100, 500);
        std::fill(audio.samples.begin(), audio.samples.end(), level);
        fixtures::write_wav(song_ / name, audio, fixtures::SampleFormat::FLOAT);
    }

    // Scans the folder anew on each call, so a test that removes a file sees the change in its
    // next inventory.
    models::ProjectInventory inventory() const { return discovery::discover_project(song_); }
    Strings output_files() const { return fixtures::folder_tree(config_.resolved_output_dir()); }

    // Must stay the first member: engines_ and song_ are initialised from its path, and members
    // are built in the order of their declaration.
    fixtures::TempDir temp_;
    test::StandInEngines engines_{temp_.path() / "bin", FERROW_SEPARATION_STAND_IN};
    test::ScopedEnvironment environment_;
    fs::path song_ = temp_.path() / "Song";
    config::TavrinPrepConfig config_;
    console::CaptureSink printed_;
    console::CaptureSink spinner_;
    // Declared after the two sinks because it is built from them, and so it is also destroyed
    // before them.
    console::ScopedSinks sinks_{printed_, spinner_};
};

TEST_F(Reseparation, TheTargetNamesTheFullMixOrAStem)
{
    const models::ProjectInventory found = inventory();
    // "BASS" and "Bass" must both find "2 Bass.wav", so the target is compared without regard to
    // case.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"full_mix", "0 Song.wav"}, {"drums", "1 Drums.wav"}, {"BASS", "2 Bass.wav"}, {"Bass", "2 Bass.wav"}};
    for (const auto& [target, file] : cases)
        EXPECT_EQ(reseparation_input(found, target), song_ / file) << target;

    // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the exception
    // and also fails when none is thrown.
    EXPECT_THROW(
        {
            try
            {
                reseparation_input(found, "keys");
            }
            catch (const std::runtime_error& error)
            {
                EXPECT_STREQ(error.what(), "No stem matching 'keys' found");
                throw;
            }
        },
        std::runtime_error);
}

TEST_F(Reseparation, DrumsAreSeparatedOnceAndThenReusedUnlessForced)
{
    const models::ProjectInventory found = inventory();
    // The folder name is built from the target, here "resep_" followed by "drums", which keeps the
    // stems of different targets apart.
    const fs::path folder = config_.generated_stems_dir() / "resep_drums";

    const models::ReseparationResult first = reseparate(found, "drums", config_);

    EXPECT_EQ(first.backend, models::SeparatorBackend::DEMUCS);
    EXPECT_EQ(first.model, "htdemucs");
    EXPECT_EQ(first.target, "drums");
    EXPECT_EQ(first.input_path, song_ / "1 Drums.wav");
    EXPECT_FALSE(first.was_forced);
    EXPECT_THAT(names(first.output_stems), ElementsAre("drums.wav", "bass.wav", "other.wav", "vocals.wav"));
    EXPECT_EQ(first.output_stems.front().parent_path(), folder);
    EXPECT_EQ(fixtures::read_audio(folder / "other.wav").samples,
              fixtures::read_audio(song_ / "1 Drums.wav").samples);

    // An engine that would fail now shows that the earlier files come back without a run.
    environment_.set("STAND_IN_FAIL", "1");
    const models::ReseparationResult again = reseparate(found, "drums", config_);
    EXPECT_EQ(again.output_stems, first.output_stems);
    // The count is still one from the first call, so the second result was built from the files
    // already in the folder.
    EXPECT_EQ(engines_.runs().size(), 1U);

    environment_.unset("STAND_IN_FAIL");
    // With force set, the existing files no longer prevent a run. Changing the engine at the same
    // time makes the new run visible: two stems instead of four, and another model name.
    config_.force = true;
    config_.separator = models::SeparatorBackend::UVR;
    const models::ReseparationResult forced = reseparate(found, "drums", config_);
    EXPECT_TRUE(forced.was_forced);
    EXPECT_EQ(forced.model, "bs_roformer");
    EXPECT_THAT(names(forced.output_stems), ElementsAre("vocals.wav", "instrumental.wav"));
    EXPECT_EQ(engines_.runs().size(), 2U);
}

TEST_F(Reseparation, ADryRunSeparatesNothing)
{
    config_.dry_run = true;

    // Without a target argument the full mix is separated, as the input path and the
    // recommendation below confirm.
    const auto [result, invocation] = run_reseparate(inventory(), config_);

    EXPECT_EQ(result.input_path, song_ / "0 Song.wav");
    EXPECT_TRUE(result.output_stems.empty());
    EXPECT_TRUE(invocation.output_files.empty());
    EXPECT_EQ(invocation.recommendation, "Separated 'full_mix' with demucs, 0 stems generated");
    EXPECT_FALSE(fs::exists(config_.resolved_output_dir()));
    EXPECT_TRUE(engines_.runs().empty());
}

TEST_F(Reseparation, TheFeatureReportsItsStemsThenItsReport)
{
    const auto [result, invocation] = run_reseparate(inventory(), config_);

    EXPECT_EQ(invocation.feature, "reseparate");
    EXPECT_EQ(invocation.mode, "apply");
    EXPECT_TRUE(invocation.warnings.empty());
    EXPECT_EQ(invocation.recommendation, "Separated 'full_mix' with demucs, 4 stems generated");
    const fs::path report = config_.reports_dir() / "reseparation.json";
    // The order matters here: the stems come first, in the order of the result, and the report is
    // last.
    std::vector<fs::path> expected = result.output_stems;
    expected.push_back(report);
    EXPECT_EQ(invocation.output_files, expected);
    EXPECT_EQ(names(result.output_stems), (Strings{"drums.wav", "bass.wav", "other.wav", "vocals.wav"}));
    std::ifstream in(report);
    // A round trip: the report parsed from disk must equal the result in memory, so a field lost
    // in writing would show up as a difference.
    EXPECT_EQ(models::from_json<models::ReseparationResult>(models::Json::parse(in)), result);
}

TEST_F(Reseparation, FailuresBecomeTheFeaturesWarning)
{
    // Only the mix is removed, so discovery still finds stems but the default target has no input.
    fs::remove(song_ / "0 Song.wav");
    const auto [without_mix, no_mix_invocation] = run_reseparate(inventory(), config_);
    EXPECT_EQ(without_mix, models::ReseparationResult{});
    EXPECT_THAT(no_mix_invocation.warnings, ElementsAre("reseparate failed: No full mix found in project"));
    EXPECT_TRUE(no_mix_invocation.output_files.empty());

    test::make_engines_missing(environment_);
    const auto [missing, missing_invocation] = run_reseparate(inventory(), config_, "bass");
    // When the engine is missing, the result keeps the requested target and all its other fields
    // stay at their defaults.
    models::ReseparationResult only_target;
    only_target.target = "bass";
    EXPECT_EQ(missing, only_target);
    EXPECT_THAT(missing_invocation.warnings,
                ElementsAre(::testing::StartsWith("reseparate failed: demucs is not installed. ")));
    // Covers both failures above, since neither may leave an output folder behind.
    EXPECT_FALSE(fs::exists(config_.resolved_output_dir()));
}

} // namespace
} // namespace ferrow::separation
