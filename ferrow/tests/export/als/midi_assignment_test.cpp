/*
 * Checks which template track each MIDI file is assigned to. Helpers turn a list of stem kinds
 * into files and reduce the assignments to track names, so that a table of cases can compare plain
 * lists; a last test looks at a whole assignment.
 */
#include "export/als/midi_assignment.hpp"

#include <gtest/gtest.h>

namespace ferrow::als
{
namespace
{

using models::StemType;
using Names = std::vector<std::string>;

std::vector<models::ProcessedFile> midi_files(const std::vector<StemType>& types)
{
    std::vector<models::ProcessedFile> files;
    for (const StemType type : types)
    {
        // Only the kind differs between files: BASS becomes "midi/bass.mid". Two files of one kind
        // therefore share a path.
        files.push_back({"midi/" + std::string(models::to_string(type)) + ".mid", type, false, {}});
    }
    return files;
}

Names track_names(const std::vector<MidiAssignment>& assignments)
{
    Names names;
    for (const MidiAssignment& assignment : assignments)
    {
        names.push_back(assignment.track_name);
    }
    return names;
}

TEST(MidiAssignment, Rules)
{
    const Names all = {"MIDI Drums", "MIDI Bass", "MIDI Synth", "MIDI FX", "MIDI (Song)"};
    struct Case
    {
        const char* name;
        std::vector<StemType> files;
        Names template_names;
        Names expected;
    };
    // A lone OTHER file gets "MIDI (Song)" even where the template has only "MIDI FX", so an
    // assigned name need not exist in the template yet. In the five-file case FX comes last and
    // finds "MIDI FX" taken, so it gets "MIDI (Song)".
    const std::vector<Case> cases = {
        {"a lone OTHER file takes MIDI FX's place as MIDI (Song)",
         {StemType::OTHER},
         {"Drums", "MIDI Drums", "MIDI FX"},
         {"MIDI (Song)"}},
        {"a lone FULL_MIX file too", {StemType::FULL_MIX}, {"MIDI FX"}, {"MIDI (Song)"}},
        {"a lone OTHER file takes MIDI (Song) without MIDI FX",
         {StemType::OTHER},
         {"MIDI (Song)"},
         {"MIDI (Song)"}},
        {"a lone FULL_MIX file without MIDI FX goes by preference",
         {StemType::FULL_MIX},
         {"MIDI Drums", "MIDI (Song)"},
         {"MIDI (Song)"}},
        {"preferred tracks first, then the first free one in order",
         {StemType::DRUMS, StemType::PERCUSSION, StemType::GUITAR, StemType::VOCALS, StemType::FX},
         all,
         {"MIDI Drums", "MIDI Bass", "MIDI Synth", "MIDI FX", "MIDI (Song)"}},
        {"files beyond the free tracks go without",
         {StemType::BASS, StemType::BASS, StemType::BASS},
         {"MIDI Bass", "MIDI Synth", "Bass"},
         {"MIDI Bass", "MIDI Synth"}},
        {"unmanaged MIDI tracks take no files", {StemType::DRUMS}, {"My MIDI", "Drums"}, {}},
        {"several OTHER files go by preference",
         {StemType::OTHER, StemType::OTHER},
         {"MIDI FX", "MIDI (Song)"},
         {"MIDI (Song)", "MIDI FX"}},
    };
    for (const Case& c : cases)
    {
        // Lists are compared in order and length, so a file without a track must leave no entry:
        // three BASS files and two free tracks give two names.
        EXPECT_EQ(track_names(assign_midi_tracks(midi_files(c.files), c.template_names)), c.expected)
            << c.name;
    }
}

TEST(MidiAssignment, KeepsTheFileAndItsKind)
{
    const auto assignments = assign_midi_tracks(midi_files({StemType::BASS}), {"MIDI Bass"});
    ASSERT_EQ(assignments.size(), 1U);
    EXPECT_EQ(assignments[0], (MidiAssignment{"midi/bass.mid", StemType::BASS, "MIDI Bass"}));
}

} // namespace
} // namespace ferrow::als
