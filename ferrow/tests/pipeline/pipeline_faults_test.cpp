// A fault of the output location stops the run wherever it strikes, instead of becoming one more
// warning the way a fault of an input file does.
#include "pipeline/pipeline.hpp"

#include "console/console.hpp"
#include "files/injected_fault.hpp"
#include "files/output_error.hpp"
#include "fixtures/folder_tree.hpp"
#include "fixtures/song_writer.hpp"
#include "fixtures/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ferrow::pipeline
{
namespace
{

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// One place for the fault to strike. The flags switch on the optional steps that write there,
// because without them the run would never reach that path and would end normally.
struct FaultCase
{
    const char* where;
    std::string path_part; // the fault strikes every folder and file whose path holds this
    bool detect_sections = false;
    bool export_sampler = false;
};

TEST(PipelineFaults, AnOutputFaultInAnyStepStopsTheRunWithoutWarningsOrPartialFiles)
{
    fixtures::TempDir temp;
    fixtures::SongSpec spec;
    spec.bars = 4;
    const fs::path song = temp.path() / "Demo Song";
    fixtures::write_song(song, spec);

    const FaultCase cases[] = {
        {"the stems folder", "/processed/stems"},
        {"a converted stem", "/stems/01_drums.wav"},
        {"a cleaned MIDI file", "/midi/midi_bass.cleaned.mid"},
        {"a feature report", "/reports/sections.json", true},
        {"a sampler clip", "/.sampler.partial/clips/", true,
         true}, // the package is written beside its folder
        {"the manifest", "/reports/manifest.json"},
    };
    for (const FaultCase& fault : cases)
    {
        SCOPED_TRACE(fault.where);
        fs::remove_all(song / "processed");
        config::TavrinPrepConfig config;
        config.source_dir = song;
        config.detect_sections = fault.detect_sections;
        config.export_sampler = fault.export_sampler;
        console::CaptureSink printed;
        console::CaptureSink spinner;
        const console::ScopedSinks swap(printed, spinner);
        const files::InjectedWriteFault full(
            [&](const fs::path& path)
            {
                return path.string().find(fault.path_part) != std::string::npos
                           ? make_error_code(std::errc::no_space_on_device)
                           : std::error_code{};
            });

        try
        {
            run_pipeline(config);
            ADD_FAILURE() << "the run went on";
        }
        catch (const files::OutputLocationError& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(fault.path_part));
            EXPECT_THAT(error.what(), HasSubstr(": No space left on device"));
        }
        EXPECT_THAT(printed.text(), Not(HasSubstr("Warning")));
        EXPECT_THAT(printed.text(), Not(HasSubstr("Processing complete!")));
        for (const std::string& file : fixtures::folder_tree(song))
            EXPECT_THAT(file, Not(HasSubstr(".partial"))) << "left behind";
    }
}

} // namespace
} // namespace ferrow::pipeline
