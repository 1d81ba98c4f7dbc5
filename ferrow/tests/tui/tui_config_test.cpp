// The configuration Process runs with, from the widgets' values, and the template the export
// checkbox fills in.
#include "tui/form_fields.hpp"
#include "tui/template_candidate.hpp"
#include "tui/tui_config.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ferrow::tui
{
namespace
{

namespace fs = std::filesystem;
using ::testing::HasSubstr;

TEST(TuiConfig, WidgetValuesBecomeTheRunsSettings)
{
    FormValues values;
    // Relative and with a detour: joined to "/work" it is "/work/songs/../songs/Demo", which must
    // be normalised to "/work/songs/Demo".
    values.source_dir = "songs/../songs/Demo";
    // The blanks around this number and around the template path below must be trimmed before the
    // values are used.
    values.target_sr = " 44100 ";
    values.quantize_grid = "1/8";
    values.min_note_ms = "12.5";
    values.requantize_mode = "swing";
    values.als_template = "  /templates/Live.als ";
    values.checked = {"dry-run", "repair-midi", "export-als"};

    const config::TavrinPrepConfig config = build_config(values, "/work");
    EXPECT_EQ(config.source_dir, fs::path("/work/songs/Demo"));
    // The output folder stays relative in the configuration and is joined to the source folder
    // only by `resolved_output_dir()`.
    EXPECT_EQ(config.output_dir, fs::path("processed"));
    EXPECT_EQ(config.resolved_output_dir(), fs::path("/work/songs/Demo/processed"));
    EXPECT_EQ(config.target_sr, 44100);
    EXPECT_EQ(config.quantize_grid, "1/8");
    EXPECT_DOUBLE_EQ(config.min_note_ms, 12.5);
    EXPECT_EQ(config.requantize_mode, "swing");
    EXPECT_EQ(config.als_template, fs::path("/templates/Live.als"));
    // Goes through each checkbox by its member pointer, so a box that is not ticked must be false
    // just as the three ticked ones must be true.
    for (const CheckboxField& box : ALL_CHECKBOXES)
    {
        EXPECT_EQ(config.*box.member, values.checked.contains(box.id)) << box.id;
    }
    // Compared with a default configuration instead of fixed values, so a changed default does not
    // break this test.
    const config::TavrinPrepConfig defaults;
    EXPECT_EQ(config.align_mode, defaults.align_mode)
        << "fields the screen does not show keep their defaults";
    EXPECT_EQ(config.ableton_version, defaults.ableton_version);
}

TEST(TuiConfig, TheSamplerPackageIsCutAlongDetectedSections)
{
    FormValues values;
    values.source_dir = "/song";
    values.checked = {"export-sampler"};
    const config::TavrinPrepConfig config = build_config(values, "/");
    EXPECT_TRUE(config.export_sampler);
    EXPECT_TRUE(config.detect_sections);
}

TEST(TuiConfig, BlankTemplateIsAbsent)
{
    FormValues values;
    values.source_dir = "/song";
    // Trimming leaves nothing, and that has to mean no template at all, not a template with an
    // empty path.
    values.als_template = "   ";
    EXPECT_FALSE(build_config(values, "/").als_template.has_value());
}

TEST(TuiConfig, FieldsThatAreNoNumberNameTheField)
{
    struct Case
    {
        // A pointer to member lets each case name the one field it spoils; the others keep their
        // starting values, so the error can only come from that field.
        std::string FormValues::*field;
        std::string text;
        std::string message;
    };
    // Besides plain words, the cases cover near misses: trailing text as in "48k", a fraction
    // where a whole number is needed, zero, a negative number, and "inf", which number parsers may
    // accept.
    const std::vector<Case> cases = {
        {&FormValues::target_sr, "48k", "SR must be a whole number of Hz"},
        {&FormValues::target_sr, "", "SR must be a whole number of Hz"},
        {&FormValues::target_sr, "0", "SR must be a whole number of Hz"},
        {&FormValues::target_sr, "44100.5", "SR must be a whole number of Hz"},
        {&FormValues::min_note_ms, "forty", "Min Note must be a number of milliseconds"},
        {&FormValues::min_note_ms, "-1", "Min Note must be a number of milliseconds"},
        {&FormValues::min_note_ms, "inf", "Min Note must be a number of milliseconds"},
        {&FormValues::quantize_grid, "sixteenth", "Grid must be a fraction above 0"},
        {&FormValues::quantize_grid, "0", "Grid must be a fraction above 0"},
    };
    for (const Case& bad : cases)
    {
        FormValues values;
        values.source_dir = "/song";
        values.*bad.field = bad.text;
        try
        {
            // Must throw. The line after it is reached only when the bad text was accepted, and an
            // exception of another type is not caught here, so it fails the test too.
            build_config(values, "/");
            ADD_FAILURE() << "accepted \"" << bad.text << "\"";
        }
        catch (const FormError& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(bad.message)) << bad.text;
        }
    }
}

TEST(TemplateCandidate, FirstExistingInItsOrder)
{
    const fs::path root = "/opt/ferrow";
    const fs::path song = "/music/Album/Song";
    const fs::path installed = root / "templates" / "Ableton 12 Template.als";
    const fs::path in_song = song / "Example.als";
    const fs::path in_album = "/music/Album/Example.als";
    const fs::path in_root = root / "Example.als";
    struct Case
    {
        std::vector<fs::path> existing;
        fs::path source;
        std::optional<fs::path> expected;
    };
    // The first four cases each take away the best candidate of the one before, so the order is
    // proved step by step: installed template, song folder, the folder above it, installation
    // root.
    const std::vector<Case> cases = {
        {{installed, in_song, in_album, in_root}, song, installed},
        {{in_song, in_album, in_root}, song, in_song},
        {{in_album, in_root}, song, in_album},
        {{in_root}, song, in_root},
        {{in_song, in_root}, {}, in_root}, // a blank source input looks in no song folder
        {{}, song, std::nullopt},
    };
    for (const Case& c : cases)
    {
        // Stands in for the file system: a path exists when the case lists it, so the test needs
        // no files and does not depend on the machine.
        const auto exists = [&c](const fs::path& path)
        { return std::find(c.existing.begin(), c.existing.end(), path) != c.existing.end(); };
        EXPECT_EQ(template_candidate(c.source, root, exists), c.expected) << c.existing.size();
    }
}

} // namespace
} // namespace ferrow::tui
