#include "console/report_printers.hpp"

#include <gtest/gtest.h>

namespace ferrow::console
{
namespace
{

using models::DiscoveredFile;
using models::FileRole;
using models::StemType;

// Redirects console output for the length of one test. The member order matters: swap_ is declared
// last, so it is built after the sinks it refers to and destroyed before them.
class Printed : public ::testing::Test
{
protected:
    std::string text() const { return captured_.text(); }

private:
    console::CaptureSink captured_;
    console::CaptureSink spinner_;
    console::ScopedSinks swap_{captured_, spinner_};
};

using InventoryTable = Printed;
using Summary = Printed;

TEST_F(InventoryTable, ShowsDashesForWhatIsUnknownOrZero)
{
    models::ProjectInventory inventory;
    inventory.full_mix = DiscoveredFile{
        "/s/0 Song.wav", FileRole::AUDIO_FULL_MIX, StemType::FULL_MIX, 0, "Song", 44100, 2, 88200, 2.0,
        "PCM_24"};
    // Empty braces stand for unknown values. The pad instead has a known frame count and duration
    // of zero, and its duration is shown as a dash just the same.
    inventory.stems = {
        DiscoveredFile{"/s/3 Bass.wav", FileRole::AUDIO_STEM, StemType::BASS, 3, "Bass", {}, {}, {}, {}, {}},
        DiscoveredFile{"/s/Pad.wav", FileRole::AUDIO_STEM, StemType::PAD, {}, "Pad", 48000, 1, 0, 0.0, {}}};
    inventory.midi_files = {
        DiscoveredFile{"/s/Song.mid", FileRole::MIDI, StemType::OTHER, {}, "Song", {}, {}, {}, {}, {}}};
    inventory.warnings = {"Audio file without track number: Pad.wav"};

    const console::Table table = inventory_table(inventory);
    EXPECT_EQ(table.title, "Project: Unknown");
    // Track number 0 becomes a dash, as does the stem type of the MIDI file, which is OTHER.
    // Durations get two decimals.
    const std::vector<std::vector<std::string>> rows = {
        {"-", "audio_full_mix", "full_mix", "0 Song.wav", "44100", "2", "2.00s"},
        {"3", "audio_stem", "bass", "3 Bass.wav", "-", "-", "-"},
        {"-", "audio_stem", "pad", "Pad.wav", "48000", "1", "-"},
        {"-", "midi", "-", "Song.mid", "-", "-", "-"}};
    EXPECT_EQ(table.rows, rows);

    print_inventory(inventory);
    // Only the end is compared: warnings must follow the table's last border directly.
    EXPECT_TRUE(text().ends_with("┘\nWarning: Audio file without track number: Pad.wav\n")) << text();
}

TEST_F(Summary, CountsFilesAndListsEveryWarning)
{
    models::ProcessingManifest manifest;
    manifest.song_title = "Song";
    manifest.bpm = 127.96;
    manifest.bpm_confidence = 0.815;
    manifest.stems.resize(2, {"/o/x.wav", StemType::BASS, false, {}});
    manifest.midi_files.resize(1, {"/o/x.mid", StemType::BASS, false, {}});
    manifest.warnings = {"first", "second"};

    print_summary(manifest);

    EXPECT_EQ(text(), "\nProcessing complete!\n  Song: Song\n  BPM: 127.96 (confidence: 0.81)\n  Stems: 2\n"
                      "  MIDI files: 1\n  Warnings: 2\n    - first\n    - second\n");
}

TEST_F(Summary, LeavesOutTempoGeneratedStemsAndWarningsWhenThereAreNone)
{
    models::ProcessingManifest manifest;
    manifest.song_title = "Song";
    print_summary(manifest);
    // Stem and MIDI counts are printed even when zero, while the tempo and warning lines
    // disappear.
    EXPECT_EQ(text(), "\nProcessing complete!\n  Song: Song\n  Stems: 0\n  MIDI files: 0\n");
}

TEST_F(Printed, PanelsCarryTheTempoAndAlignmentTextsAndNameTheirFile)
{
    print_bpm_result({127.96, 0.5, {0.5, 1.0, 1.5}, 0.5, {0.1, 0.5}, 0.09, "3/4"}, "/song/01 Drums.wav");
    print_alignment({0.5, 24000, 127.96, 22507.03}, "/song/01 Drums.wav");
    for (const char* expected :
         {"BPM Analysis", "│ Analysed file: 01 Drums.wav ", "│ BPM: 127.96 ", "│ Confidence: 0.50 ",
          "│ Time signature: 3/4 ", "│ Downbeat: 0.5000s ", "│ Leading silence: 0.0900s ",
          "│ Beats detected: 3 ", "│ Onsets detected: 2 ", " Alignment ",
          "│ Offset: 0.5000s (24000 samples) to beat 1 of 01 Drums.wav ", "│ BPM: 127.96 ",
          "│ Samples/beat: 22507.0 "})
    {
        EXPECT_NE(text().find(expected), std::string::npos) << expected << "\n" << text();
    }
}

// The tempo counts quarter notes; a 6/8 ballad at 84 of them is felt at 56 dotted quarters.
TEST_F(Printed, ACompoundMeterNamesItsFeltBeat)
{
    print_bpm_result({84.0, 0.5, {0.0, 0.7}, 0.0, {}, 0.0, "6/8"}, "/song/01 Drums.wav");
    print_bpm_result({90.0, 0.5, {0.0, 0.7}, 0.0, {}, 0.0, "12/8"}, "/song/01 Drums.wav");
    for (const char* expected :
         {"│ BPM: 84.00 ", "│ Time signature: 6/8 (felt in dotted quarters at 56.00 BPM) ",
          "│ Time signature: 12/8 (felt in dotted quarters at 60.00 BPM) "})
    {
        EXPECT_NE(text().find(expected), std::string::npos) << expected << "\n" << text();
    }
}

TEST_F(Printed, TheTrimLineSaysWhatEveryFileWasCutBy)
{
    print_trim(0.0, 0, "alignment is off");
    print_trim(0.25, 12000, "the shared silence");
    print_trim(0.25, std::nullopt, "no target rate");
    EXPECT_EQ(text(), "  Trim applied: none, alignment is off\n"
                      "  Trim applied: 0.2500s (12000 samples), the shared silence\n"
                      "  Trim applied: 0.2500s, no target rate\n");
}

} // namespace
} // namespace ferrow::console
