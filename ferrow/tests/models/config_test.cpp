#include "fixtures/folder_tree.hpp"
#include "fixtures/temp_dir.hpp"
#include "models/config.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace ferrow::config
{
namespace
{

namespace fs = std::filesystem;

TEST(Config, DefaultsStartInTheCurrentFolder)
{
    const TavrinPrepConfig config;
    EXPECT_EQ(config.source_dir, fs::current_path());
    EXPECT_EQ(config.resolved_output_dir(), fs::current_path() / "processed");
    EXPECT_EQ(config.quantize_fraction(), (Fraction{1, 16}));
}

TEST(Config, OutputFolderIsResolvedAgainstTheSongFolderUnlessAbsolute)
{
    TavrinPrepConfig config;
    config.source_dir = "/music/song";
    config.output_dir = "../out";
    // Paths compare by their written form, so the ".." must be kept and not folded into
    // /music/out.
    EXPECT_EQ(config.resolved_output_dir(), fs::path("/music/song/../out"));
    EXPECT_EQ(config.stems_dir(), fs::path("/music/song/../out/stems"));
    config.output_dir = "/elsewhere/result";
    EXPECT_EQ(config.stems_dir(), fs::path("/elsewhere/result/stems"));
    EXPECT_EQ(config.midi_dir(), fs::path("/elsewhere/result/midi"));
    EXPECT_EQ(config.reports_dir(), fs::path("/elsewhere/result/reports"));
    EXPECT_EQ(config.generated_stems_dir(), fs::path("/elsewhere/result/stems_generated"));
}

TEST(Config, EnsureOutputDirsCreatesThreeFoldersAndNothingInADryRun)
{
    const fixtures::TempDir temp;
    TavrinPrepConfig config;
    config.source_dir = temp.path() / "song";
    config.dry_run = true;
    EXPECT_FALSE(config.ensure_output_dirs({}).holds());
    EXPECT_FALSE(fs::exists(temp.path() / "song"));

    config.dry_run = false;
    EXPECT_TRUE(config.ensure_output_dirs({}).holds());
    EXPECT_TRUE(config.ensure_output_dirs({}).holds()); // existing folders are fine
    EXPECT_TRUE(fs::is_directory(config.stems_dir()));
    EXPECT_TRUE(fs::is_directory(config.midi_dir()));
    EXPECT_TRUE(fs::is_directory(config.reports_dir()));
    EXPECT_FALSE(fs::exists(config.generated_stems_dir()));
}

TEST(Config, EnsureOutputDirsRemovesWhatAKilledRunLeftHalfWritten)
{
    const fixtures::TempDir temp;
    TavrinPrepConfig config;
    config.source_dir = temp.path() / "song";
    (void)config.ensure_output_dirs({});
    for (const fs::path& folder : {config.stems_dir(), config.midi_dir(), config.reports_dir()})
        std::ofstream(folder / ".partial-left.partial.wav") << "half";
    std::ofstream(config.stems_dir() / "01_drums.wav") << "whole";

    (void)config.ensure_output_dirs({});

    EXPECT_EQ(fixtures::folder_tree(config.resolved_output_dir()),
              (std::vector<std::string>{"midi/", "reports/", "stems/", "stems/01_drums.wav"}));
}

TEST(Fraction, ReadsExactFractions)
{
    // Results come in lowest terms with the sign on top: -6/4 becomes -3/2 and 1e-2 is exactly
    // 1/100. Spaces around the text are dropped.
    const std::pair<const char*, Fraction> cases[] = {
        {"1/16", {1, 16}}, {"2/8", {1, 4}},    {" 3 ", {3, 1}},     {"-6/4", {-3, 2}},
        {"0.25", {1, 4}},  {"1e-2", {1, 100}}, {"1.5E+1", {15, 1}}, {".5", {1, 2}},
    };
    for (const auto& [text, expected] : cases)
    {
        EXPECT_EQ(parse_fraction(text), expected) << text;
    }
}

TEST(Fraction, RejectsTextThatIsNoFraction)
{
    // Inner spaces and a signed denominator are refused, although outer spaces and a signed
    // numerator are accepted. The last text exceeds 64 bits and must throw instead of wrapping.
    for (const char* text : {"", "1/0", "one/16", "1/16th", "1 / 16", "/16", "1/-16", "99999999999999999999"})
    {
        EXPECT_THROW(parse_fraction(text), std::invalid_argument) << text;
    }
}

} // namespace
} // namespace ferrow::config
