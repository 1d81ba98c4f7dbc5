// The engines run as real child processes: the stand-in program, installed as "demucs" and
// "audio-separator", parses their command lines and writes real WAV files.
#include "separation/separation_backend.hpp"

#include "console/console.hpp"
#include "fixtures/folder_tree.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"
#include "support/stand_in_engines.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace ferrow::separation
{
namespace
{

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Strings = std::vector<std::string>;

// Drops the folders but keeps the order, which the tests compare along with the names.
Strings names(const std::vector<fs::path>& files)
{
    Strings result;
    for (const fs::path& file : files)
        result.push_back(file.filename().string());
    return result;
}

// Returns an empty string when the file cannot be opened, so a comparison with expected text then
// fails instead of throwing.
std::string read_text(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SeparationCommandLines, AreTheEnginesOwn)
{
    // Each element is one argument of its own, so the space in "0 Song.wav" needs no quoting. The
    // braces in "{stem}.{ext}" are passed on literally for demucs to fill in.
    EXPECT_THAT(demucs_arguments("/bin/demucs", "htdemucs_ft", "/out/.scratch", "/song/0 Song.wav"),
                ElementsAre("/bin/demucs", "-n", "htdemucs_ft", "--shifts", "1", "--overlap", "0.25", "-o",
                            "/out/.scratch", "--filename", "{stem}.{ext}", "/song/0 Song.wav"));
    // Here the input directly follows the program, whereas demucs gets it as the last argument.
    EXPECT_THAT(audio_separator_arguments("/bin/audio-separator", "/song/0 Song.wav", "/out/.scratch"),
                ElementsAre("/bin/audio-separator", "/song/0 Song.wav", "--model_filename",
                            "model_bs_roformer_ep_317_sdr_12.9755.ckpt", "--output_format", "WAV",
                            "--output_dir", "/out/.scratch"));
    // Relative paths are made absolute, so a name starting with "-" can never read as an option.
    EXPECT_EQ(demucs_arguments("demucs", "htdemucs", "scratch", "-n.wav").back(),
              fs::absolute("-n.wav").string());
}

TEST(SeparationChoice, KnowsTwoEnginesAndPlainModelNames)
{
    EXPECT_EQ(separator_from_text("demucs"), models::SeparatorBackend::DEMUCS);
    EXPECT_EQ(separator_from_text("uvr"), models::SeparatorBackend::UVR);
    // Engine names are matched exactly, so "UVR" is refused although "uvr" is accepted. For the
    // empty text the message simply ends after the colon and space.
    for (const char* text : {"spleeter", "UVR", ""})
    {
        try
        {
            separator_from_text(text);
            // ADD_FAILURE records the failure and lets the loop go on, so the remaining texts are
            // still checked.
            ADD_FAILURE() << text;
        }
        catch (const std::invalid_argument& error)
        {
            EXPECT_EQ(std::string(error.what()), std::string("Unknown separator backend: ") + text);
        }
    }
    // Letters, digits and underscores are enough for these names, and a leading digit is allowed,
    // as in "955717e8".
    for (const char* model : {"htdemucs", "htdemucs_6s", "955717e8", "mdx_extra_q"})
        EXPECT_NO_THROW(check_demucs_model(model)) << model;
    // Refused are the empty name, names with a slash and names that start with a dot or a dash.
    // The model name becomes the argument after "-n", where "--help" could be taken for an option.
    for (const char* model : {"", "../htdemucs", "a/b", ".hidden", "--help"})
        EXPECT_THROW(check_demucs_model(model), std::invalid_argument) << model;
}

// Gives each test one input file and an output path whose parent does not exist yet. That lets
// tests tell whether a run created folders, and whether it removed them again after a failure.
class SeparationEngines : public ::testing::Test
{
protected:
    SeparationEngines()
    {
        engines_.install_on_path(environment_);
        input_audio_.sample_rate = 44100;
        input_audio_.channels = 2;
        // A repeating ramp: sample 150 is (150 % 100) / 100 = 0.5. The 2000 samples make 1000
        // frames in two channels, and their changing values reveal output that is shifted or
        // altered, which a constant level would not.
        for (int i = 0; i < 2000; ++i)
            input_audio_.samples.push_back(static_cast<float>(i % 100) / 100.0F);
        fs::create_directories(input_.parent_path());
        fixtures::write_wav(input_, input_audio_, fixtures::SampleFormat::FLOAT);
    }

    // The model only matters for Demucs. Tests of the other engine leave it at its default and
    // expect a fixed model file name in the result.
    config::TavrinPrepConfig config(models::SeparatorBackend separator,
                                    const std::string& model = "htdemucs") const
    {
        config::TavrinPrepConfig result;
        result.separator = separator;
        result.demucs_model = model;
        return result;
    }

    // Goes through get_backend, so a test covers both the choice of the engine and its run, and
    // exceptions from either step reach the test.
    models::SeparationResult separate(const config::TavrinPrepConfig& chosen)
    {
        return get_backend(chosen)->separate(input_, output_);
    }

    // Lists the parent of the output folder, because the scratch folders are created next to the
    // output and leftovers would appear here.
    Strings processed() const { return fixtures::folder_tree(temp_.path() / "processed"); }

    // Comes first because the engines and both paths below are initialised from it.
    fixtures::TempDir temp_;
    test::StandInEngines engines_{temp_.path() / "bin", FERROW_SEPARATION_STAND_IN};
    test::ScopedEnvironment environment_;
    fixtures::AudioData input_audio_;
    fs::path input_ = temp_.path() / "song" / "0 Song.wav";
    fs::path output_ = temp_.path() / "processed" / "stems_generated";
    console::CaptureSink printed_;
    console::CaptureSink spinner_;
    console::ScopedSinks sinks_{printed_, spinner_};
};

TEST_F(SeparationEngines, DemucsSourcesArriveInTheModelsOrder)
{
    // The orders differ from the alphabetical one, so a plain directory listing would not satisfy
    // them.
    const std::vector<std::pair<std::string, Strings>> cases = {
        {"htdemucs", {"drums.wav", "bass.wav", "other.wav", "vocals.wav"}},
        {"htdemucs_6s", {"drums.wav", "bass.wav", "other.wav", "vocals.wav", "guitar.wav", "piano.wav"}},
        {"custom_pair", {"vocals.wav", "accompaniment.wav"}}, // unknown to us: the order they were written
    };
    for (const auto& [model, expected] : cases)
    {
        // Clears the stems of the previous model, so the listing after the loop holds the two
        // files of the last case only.
        fs::remove_all(output_);
        const models::SeparationResult result = separate(config(models::SeparatorBackend::DEMUCS, model));

        EXPECT_EQ(result.backend, models::SeparatorBackend::DEMUCS);
        EXPECT_EQ(result.model, model);
        EXPECT_EQ(result.input_path, input_);
        EXPECT_EQ(names(result.output_stems), expected) << model;
        EXPECT_EQ(result.output_stems.front().parent_path(), output_);
    }
    // Nothing but the last output folder is left: the scratch folders are gone.
    EXPECT_EQ(processed(), (Strings{"stems_generated/", "stems_generated/accompaniment.wav",
                                    "stems_generated/vocals.wav"}));
    EXPECT_EQ(fixtures::read_audio(output_ / "vocals.wav").samples, input_audio_.samples);
    const Strings runs = engines_.runs();
    // An ASSERT, because the lines below index into the list and must not run when it is shorter.
    ASSERT_EQ(runs.size(), 3U);
    // A run is recorded as one line with tabs between the arguments. Only the beginning and the
    // end are compared, since the name of the scratch folder continues after "separating-" with a
    // part that the test cannot predict.
    EXPECT_THAT(runs[0],
                StartsWith(engines_.demucs().string() + "\t-n\thtdemucs\t--shifts\t1\t--overlap\t0.25\t-o\t" +
                           (temp_.path() / "processed" / ".stems_generated.separating-").string()));
    EXPECT_THAT(runs[0], ::testing::EndsWith("\t--filename\t{stem}.{ext}\t" + input_.string()));
}

TEST_F(SeparationEngines, UvrFilesAreNamedAfterTheirSource)
{
    const models::SeparationResult result = separate(config(models::SeparatorBackend::UVR));

    EXPECT_EQ(result.backend, models::SeparatorBackend::UVR);
    EXPECT_EQ(result.model, "model_bs_roformer_ep_317_sdr_12.9755.ckpt");
    // Vocals come first in the result, although the folder listing below is alphabetical and
    // starts with the instrumental.
    EXPECT_THAT(names(result.output_stems), ElementsAre("vocals.wav", "instrumental.wav"));
    EXPECT_EQ(processed(), (Strings{"stems_generated/", "stems_generated/instrumental.wav",
                                    "stems_generated/vocals.wav"}));
    EXPECT_EQ(fixtures::read_audio(output_ / "instrumental.wav").samples, input_audio_.samples);
}

TEST_F(SeparationEngines, AVariableNamesTheProgramWhenItIsNotOnTheSearchPath)
{
    const fs::path elsewhere = temp_.path() / "elsewhere";
    const test::StandInEngines moved(elsewhere, FERROW_SEPARATION_STAND_IN);
    environment_.set("PATH", "/usr/bin:/bin").set("FERROW_AUDIO_SEPARATOR", moved.audio_separator().string());

    EXPECT_EQ(separate(config(models::SeparatorBackend::UVR)).output_stems.size(), 2U);
}

TEST_F(SeparationEngines, AMissingEngineIsNamedAndNothingIsCreated)
{
    // The full messages are compared because they tell the user how to install the engine and
    // which variable names its program.
    const std::vector<std::pair<models::SeparatorBackend, std::string>> cases = {
        {models::SeparatorBackend::DEMUCS,
         "demucs is not installed. To enable it, install Demucs (pip install demucs) or set FERROW_DEMUCS to "
         "its program."},
        {models::SeparatorBackend::UVR, "uvr is not installed. To enable it, install audio-separator (pip "
                                        "install \"audio-separator[cpu]\") or "
                                        "set FERROW_AUDIO_SEPARATOR to its program."},
    };
    test::make_engines_missing(environment_);
    for (const auto& [separator, message] : cases)
    {
        try
        {
            separate(config(separator));
            ADD_FAILURE() << models::to_string(separator);
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_EQ(std::string(error.what()), message);
        }
        // Built directly rather than through get_backend, to show that separate() itself also
        // throws when the engine is missing.
        UVRBackend unchecked(false);
        EXPECT_THROW(unchecked.separate(input_, output_), std::runtime_error);
    }
    // An engine that cannot even show its help (a broken install) is as good as missing.
    environment_.unset("FERROW_DEMUCS").set("STAND_IN_HELP_STATUS", "1");
    EXPECT_THROW(separate(config(models::SeparatorBackend::DEMUCS)), std::runtime_error);
    // The input lives under "song", so "processed" would exist only if one of the attempts above
    // had created it.
    EXPECT_FALSE(fs::exists(temp_.path() / "processed"));
    EXPECT_TRUE(engines_.runs().empty());
}

TEST_F(SeparationEngines, AFileTheEngineLeftIncompleteReplacesNothing)
{
    fs::create_directories(output_);
    std::ofstream(output_ / "drums.wav") << "earlier";
    environment_.set("STAND_IN_CUT_SHORT", "1");

    try
    {
        separate(config(models::SeparatorBackend::DEMUCS));
        ADD_FAILURE() << "an incomplete file was taken";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_THAT(
            error.what(),
            HasSubstr("Incomplete separated file vocals.wav: its header claims 4294967303 bytes but "));
    }
    EXPECT_EQ(processed(), (Strings{"stems_generated/", "stems_generated/drums.wav"}));
    EXPECT_EQ(read_text(output_ / "drums.wav"), "earlier");
}

TEST_F(SeparationEngines, AFailedRunLeavesTheOutputFolderAsItWas)
{
    // The folder and an earlier stem exist before the run, so the test can tell untouched files
    // from replaced ones.
    fs::create_directories(output_);
    std::ofstream(output_ / "drums.wav") << "earlier";
    environment_.set("STAND_IN_FAIL", "3");

    for (const auto separator : {models::SeparatorBackend::DEMUCS, models::SeparatorBackend::UVR})
    {
        try
        {
            separate(config(separator));
            ADD_FAILURE() << models::to_string(separator);
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_THAT(error.what(), HasSubstr("failed with exit status 3: "));
            // Besides the status, the message must carry the error text that the engine itself
            // printed.
            EXPECT_THAT(error.what(), HasSubstr(" | RuntimeError: stand-in failure"));
        }
    }
    EXPECT_EQ(processed(), (Strings{"stems_generated/", "stems_generated/drums.wav"}));
    EXPECT_EQ(read_text(output_ / "drums.wav"), "earlier");
}

TEST_F(SeparationEngines, AFailureLeavesNoFoldersBehind)
{
    try
    {
        // This is a well-formed name, so it is the engine that refuses it, after the scratch
        // folder has been made.
        separate(config(models::SeparatorBackend::DEMUCS, "no_such_model"));
        // Unlike ADD_FAILURE, FAIL ends the test at once, so the checks after the try block are
        // skipped.
        FAIL() << "an unknown model separated";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_THAT(error.what(), StartsWith("demucs failed with exit status 1: "));
        EXPECT_THAT(error.what(), HasSubstr("FATAL: Model no_such_model not found."));
    }
    EXPECT_FALSE(fs::exists(temp_.path() / "processed")) << "the scratch folder's parents are gone too";
}

TEST_F(SeparationEngines, ANewRunReplacesEarlierFilesOfTheSameName)
{
    fs::create_directories(output_);
    // The old file holds plain text, not audio, so the samples read below can only come from the
    // new run.
    std::ofstream(output_ / "vocals.wav") << "earlier";

    separate(config(models::SeparatorBackend::DEMUCS));

    EXPECT_EQ(fixtures::read_audio(output_ / "vocals.wav").samples, input_audio_.samples);
}

TEST_F(SeparationEngines, VerboseRunsPassTheEnginesOutputThrough)
{
    config::TavrinPrepConfig quiet = config(models::SeparatorBackend::DEMUCS);
    separate(quiet);
    EXPECT_EQ(printed_.text(), "");

    // A copy that differs in one flag, so the difference in output comes from verbose alone.
    config::TavrinPrepConfig verbose = quiet;
    verbose.verbose = true;
    separate(verbose);
    EXPECT_THAT(printed_.text(), HasSubstr("    Separating track " + input_.string() + "\n"));
    // Engine lines are indented by four spaces. The fifth space belongs to the progress bar, which
    // pads its percentage to three places.
    EXPECT_THAT(printed_.text(), HasSubstr("\n     50%|#####     | 2.9/5.85"));
    // The sink is never cleared, so this covers the quiet run as well as the verbose one.
    EXPECT_EQ(spinner_.text(), "");
}

} // namespace
} // namespace ferrow::separation
