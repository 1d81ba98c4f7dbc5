#include "discovery/audio_probe.hpp"
#include "discovery/discovery.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"
#include "support/wav_header.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <fstream>

namespace ferrow::discovery
{
namespace
{

namespace fs = std::filesystem;
using fixtures::SampleFormat;
using models::FileRole;
using models::StemType;

// Each test gets its own fixture object and so its own directory tree.
class Discovery : public testing::Test
{
protected:
    // Folders are created directly under the temporary directory by default, which makes that
    // directory the parent searched for a full mix and for sibling MIDI folders.
    fs::path song_dir(const fs::path& relative = "song")
    {
        const fs::path folder = temp_.path() / relative;
        fs::create_directories(folder);
        return folder;
    }

    // Files written with the defaults agree in rate and length, so they cause no consistency
    // warnings. 480 frames at 48000 Hz last 0.01 s.
    static void wav(const fs::path& path, int rate = 48000, std::size_t frames = 480,
                    SampleFormat format = SampleFormat::FLOAT)
    {
        fixtures::write_wav(path, fixtures::silence(2, rate, frames), format);
    }

    static void text_file(const fs::path& path, const std::string& text)
    {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before discovery runs.
        std::ofstream(path, std::ios::binary) << text;
    }

    fixtures::TempDir temp_;
};

TEST_F(Discovery, ClassifiesAStandardExport)
{
    const fs::path song = song_dir();
    wav(song / "0 Song Title.wav");
    // Written before track 1 on purpose: the stems must come back in track order, not in the order
    // of creation.
    wav(song / "2 Bass.wav", 48000, 480, SampleFormat::PCM_24);
    wav(song / "1 Drums.wav", 48000, 480, SampleFormat::PCM_16);
    text_file(song / "Song Title.mid", "MThd");
    text_file(song / "notes.txt", "ignored");
    // A folder with an audio file's name must not be taken for a second full mix.
    fs::create_directory(song / "0 Folder.wav");

    const auto inventory = discover_project(song);

    EXPECT_EQ(inventory.source_dir, song);
    EXPECT_EQ(inventory.song_title, "Song Title");
    // The message is evaluated only on failure, when the list has an entry, so front() is never
    // called on an empty list.
    EXPECT_TRUE(inventory.warnings.empty()) << inventory.warnings.front();
    // An assertion, not an expectation, because the next line dereferences the optional.
    ASSERT_TRUE(inventory.full_mix.has_value());
    const auto& mix = *inventory.full_mix;
    EXPECT_EQ(mix.path, song / "0 Song Title.wav");
    EXPECT_EQ(mix.role, FileRole::AUDIO_FULL_MIX);
    EXPECT_EQ(mix.stem_type, StemType::FULL_MIX);
    EXPECT_EQ(mix.track_number, 0);
    EXPECT_EQ(mix.stem_name, "Song Title");
    EXPECT_EQ(mix.sample_rate, 48000);
    EXPECT_EQ(mix.channels, 2);
    EXPECT_EQ(mix.frames, 480);
    // Exact comparison works here: 480 / 48000 rounds to the same double as the literal 0.01.
    EXPECT_EQ(mix.duration_seconds, 0.01);
    EXPECT_EQ(mix.subtype, "FLOAT");
    ASSERT_EQ(inventory.stems.size(), 2U);
    EXPECT_EQ(inventory.stems[0].stem_type, StemType::DRUMS);
    EXPECT_EQ(inventory.stems[0].track_number, 1);
    EXPECT_EQ(inventory.stems[0].subtype, "PCM_16");
    EXPECT_EQ(inventory.stems[1].stem_type, StemType::BASS);
    EXPECT_EQ(inventory.stems[1].subtype, "PCM_24");
    ASSERT_EQ(inventory.midi_files.size(), 1U);
    const auto& midi = inventory.midi_files[0];
    EXPECT_EQ(midi.role, FileRole::MIDI);
    EXPECT_EQ(midi.stem_type, StemType::OTHER);
    EXPECT_EQ(midi.stem_name, "Song Title");
    // A MIDI file whose name has no number gets no track number, and the audio fields stay unset.
    EXPECT_FALSE(midi.track_number || midi.sample_rate || midi.subtype);
}

TEST_F(Discovery, MidiFilesNamedAfterTheSongTakeTheirInstrument)
{
    // The title and the MIDI files come from the parent folder, found only after the song folder.
    const fs::path song = song_dir("Velvet Static Stems");
    // Found as a sibling because the song folder's name without "Stems" gives the title "Velvet
    // Static".
    const fs::path midi_folder = song_dir("Velvet Static MIDI");
    wav(temp_.path() / "Velvet Static.wav");
    wav(song / "1 Drums.wav");
    for (const char* part : {"Bass", "Drums", "Guitar", "Keys", "Strings", "Vocals"})
    {
        text_file(midi_folder / fmt::format("Velvet Static {}.mid", part), "MThd");
    }
    text_file(midi_folder / "Velvet Static.mid", "MThd");

    const auto inventory = discover_project(song);

    ASSERT_EQ(inventory.song_title, "Velvet Static");
    std::vector<StemType> types;
    for (const auto& midi : inventory.midi_files)
    {
        types.push_back(midi.stem_type);
    }
    // Files are ordered by their full names. The one without an instrument comes last because a
    // space (0x20) sorts before the dot (0x2E) of its extension.
    EXPECT_EQ(types,
              (std::vector<StemType>{StemType::BASS, StemType::DRUMS, StemType::GUITAR, StemType::KEYBOARD,
                                     StemType::STRINGS, StemType::VOCALS, StemType::OTHER}));
}

TEST_F(Discovery, TrackZeroNamedAfterAnInstrumentIsAStem)
{
    const fs::path song = song_dir();
    wav(song / "0 Drums.wav");

    const auto inventory = discover_project(song);

    // Track 0 counts as the full mix only if its name isn't an instrument; "Drums" is one, so the
    // file becomes a stem that keeps its number 0.
    EXPECT_FALSE(inventory.full_mix.has_value());
    ASSERT_EQ(inventory.stems.size(), 1U);
    EXPECT_EQ(inventory.stems[0].stem_type, StemType::DRUMS);
    EXPECT_EQ(inventory.stems[0].track_number, 0);
    EXPECT_EQ(inventory.warnings, std::vector<std::string>{"No MIDI files found"});
}

TEST_F(Discovery, FallsBackToParentFullMixAndSiblingMidiFolder)
{
    const fs::path song = song_dir("My Song Stems");
    wav(song / "1 Drums.wav");
    wav(temp_.path() / "My Song.wav");
    // A decoy: its name matches no title candidate of the song folder, so it must not be picked.
    wav(temp_.path() / "Other Song.wav");
    const fs::path midi_folder = song_dir("My Song MIDI");
    text_file(midi_folder / "My Song.mid", "MThd");
    text_file(midi_folder / "readme.txt", "");

    const auto inventory = discover_project(song);

    ASSERT_TRUE(inventory.full_mix.has_value());
    EXPECT_EQ(inventory.full_mix->path, temp_.path() / "My Song.wav");
    EXPECT_EQ(inventory.full_mix->role, FileRole::AUDIO_FULL_MIX);
    // The parent file has no number in its name, yet it gets track 0 like a full mix inside the
    // folder.
    EXPECT_EQ(inventory.full_mix->track_number, 0);
    EXPECT_EQ(inventory.full_mix->stem_name, "My Song");
    EXPECT_EQ(inventory.full_mix->sample_rate, 48000);
    ASSERT_EQ(inventory.midi_files.size(), 1U);
    EXPECT_EQ(inventory.midi_files[0].path, midi_folder / "My Song.mid");
    EXPECT_EQ(inventory.song_title, "My Song");
    // Each fallback leaves a warning with the bare file or folder name, audio before MIDI.
    EXPECT_EQ(inventory.warnings, (std::vector<std::string>{"Using parent full-mix audio: My Song.wav",
                                                            "Using sibling MIDI directory: My Song MIDI"}));
}

TEST_F(Discovery, ParentFullMixMayBeNumbered)
{
    const fs::path song = song_dir("Tune - Stems");
    wav(song / "1 Bass.wav");
    // The match is made on the cleaned title: without the number and the instrument group this is
    // "Tune", which is also what "Tune - Stems" gives. The stem name keeps its group.
    wav(temp_.path() / "0 Tune (Bass).wav");
    // The MIDI suffix may follow an underscore and be in lower case.
    const fs::path midi_folder = song_dir("Tune_midi");
    text_file(midi_folder / "Bass.mid", "MThd");

    const auto inventory = discover_project(song);

    ASSERT_TRUE(inventory.full_mix.has_value());
    EXPECT_EQ(inventory.full_mix->stem_name, "Tune (Bass)");
    EXPECT_EQ(inventory.song_title, "Tune");
    // at() throws on an empty list, so a missing MIDI file fails the test instead of reading out
    // of bounds.
    EXPECT_EQ(inventory.midi_files.at(0).stem_type, StemType::BASS);
    EXPECT_EQ(inventory.warnings.back(), "Using sibling MIDI directory: Tune_midi");
}

TEST_F(Discovery, UnnumberedAndParenthesisedStems)
{
    const fs::path song = song_dir();
    wav(song / "Intro FX.wav");
    wav(song / "6 Strings (Ensemble).wav");
    wav(song / "3 Lead Vocal.wav");
    wav(song / "6 Ensemble (Strings).wav");
    wav(song / "4 backing vocals.wav");
    text_file(song / "x.mid", "");

    const auto inventory = discover_project(song);

    std::vector<std::pair<std::string, StemType>> stems;
    for (const auto& stem : inventory.stems)
    {
        stems.emplace_back(stem.stem_name, stem.stem_type);
    }
    // Sorted by track number, with equal numbers in file name order, so "6 Ensemble" precedes "6
    // Strings". The file without a number comes last.
    EXPECT_EQ(stems,
              (std::vector<std::pair<std::string, StemType>>{{"Lead Vocal", StemType::VOCALS},
                                                             {"backing vocals", StemType::BACKING_VOCALS},
                                                             {"Ensemble (Strings)", StemType::STRINGS},
                                                             {"Strings (Ensemble)", StemType::OTHER},
                                                             {"Intro FX", StemType::OTHER}}));
    EXPECT_FALSE(inventory.stems.back().track_number.has_value());
    EXPECT_EQ(inventory.warnings, std::vector<std::string>{"Audio file without track number: Intro FX.wav"});
}

TEST_F(Discovery, WarnsAboutMixedRatesAndLengthsButNotAboutUnreadableHeaders)
{
    const fs::path song = song_dir();
    wav(song / "1 Drums.wav", 44100, 441);
    wav(song / "2 Bass.wav", 48000, 480);
    text_file(song / "3 Keys.wav", "this is not audio");
    text_file(song / "4 Pad.wav", "");
    wav(song / "5 Lead.wav", 44100, 441);
    text_file(song / "a.mid", "");

    const auto inventory = discover_project(song);

    ASSERT_EQ(inventory.stems.size(), 5U);
    EXPECT_FALSE(inventory.stems[2].sample_rate || inventory.stems[2].frames || inventory.stems[2].subtype);
    EXPECT_FALSE(inventory.stems[3].duration_seconds.has_value());
    // Each value names its files, so the odd one out can be found among many stems.
    EXPECT_EQ(inventory.warnings,
              (std::vector<std::string>{
                  "Inconsistent frame counts across audio files: 441 frames in 1 Drums.wav, 5 Lead.wav; "
                  "480 frames in 2 Bass.wav",
                  "Inconsistent sample rates across audio files: 44100 Hz in 1 Drums.wav, 5 Lead.wav; "
                  "48000 Hz in 2 Bass.wav — Tavrin exports should be tempo-locked at the same sample rate"}));
}

// 88 KB of samples whose header claims 1 Hz would be six hours of audio to convert and analyse.
TEST_F(Discovery, FilesClaimingRatesNoRecordingHasAreLeftOutWithAWarning)
{
    const fs::path song = song_dir();
    wav(song / "0 Song.wav", 48000, 11025);
    wav(song / "1 Drums.wav", 48000, 11025);
    wav(song / "2 Bass.wav", 8000, 100);
    wav(song / "3 Keys.wav", 48000, 100);
    wav(song / "Pad.wav", 48000, 100);
    test::set_wav_sample_rate(song / "0 Song.wav", 1, 8);
    test::set_wav_sample_rate(song / "1 Drums.wav", 7999, 8);
    test::set_wav_sample_rate(song / "3 Keys.wav", 768001, 8);
    test::set_wav_sample_rate(song / "Pad.wav", 4000000, 8);

    const auto inventory = discover_project(song);

    EXPECT_FALSE(inventory.full_mix.has_value());
    ASSERT_EQ(inventory.stems.size(), 1U);
    EXPECT_EQ(inventory.stems[0].path.filename(), "2 Bass.wav");
    for (const std::string warning : {"Skipped 0 Song.wav: sample rate 1 Hz is outside 8000–768000 Hz",
                                      "Skipped 1 Drums.wav: sample rate 7999 Hz is outside 8000–768000 Hz",
                                      "Skipped 3 Keys.wav: sample rate 768001 Hz is outside 8000–768000 Hz",
                                      "Skipped Pad.wav: sample rate 4000000 Hz is outside 8000–768000 Hz"})
        EXPECT_NE(std::find(inventory.warnings.begin(), inventory.warnings.end(), warning),
                  inventory.warnings.end())
            << warning;
}

TEST_F(Discovery, VisitsFilesInCodePointOrder)
{
    const fs::path song = song_dir();
    // The first name starts with É in UTF-8. By code point the order is Z (0x5A), z (0x7A), É
    // (0xC9), which a case-insensitive or locale-aware sort would change.
    for (const char* name : {"\xC3\x89t\xC3\xA9.mid", "zoo.mid", "Zebra.mid"})
    {
        text_file(song / name, "");
    }
    wav(song / "1 Drums.wav");

    const auto inventory = discover_project(song);

    // With no full mix, the first MIDI file in this order supplies the title.
    EXPECT_EQ(inventory.song_title, "Zebra");
    ASSERT_EQ(inventory.midi_files.size(), 3U);
    EXPECT_EQ(inventory.midi_files[1].stem_name, "zoo");
    EXPECT_EQ(inventory.midi_files[2].stem_name, "\xC3\x89t\xC3\xA9");
}

TEST_F(Discovery, MissingFolderGivesOnlyAWarning)
{
    const fs::path missing = temp_.path() / "nowhere";
    const auto inventory = discover_project(missing);
    EXPECT_EQ(inventory.source_dir, missing);
    EXPECT_FALSE(inventory.full_mix.has_value());
    EXPECT_TRUE(inventory.stems.empty());
    // The check stops at the missing folder, so the warnings about absent audio and MIDI are not
    // added.
    EXPECT_EQ(inventory.warnings,
              std::vector<std::string>{"Source directory does not exist: " + missing.string()});
}

TEST_F(Discovery, EmptyFolderWarnsAboutAudioAndMidi)
{
    // The path ends in "/./", and source_dir must come back without that tail.
    const auto inventory = discover_project(song_dir() / "." / "");
    EXPECT_EQ(inventory.source_dir, temp_.path() / "song");
    EXPECT_EQ(inventory.warnings, (std::vector<std::string>{"No audio files found", "No MIDI files found"}));
}

TEST(AudioProbe, NamesLibsndfileSampleFormats)
{
    // A libsndfile format combines container and sample encoding in one integer. Only the encoding
    // part decides the name.
    EXPECT_EQ(subtype_name(SF_FORMAT_WAV | SF_FORMAT_FLOAT), "FLOAT");
    EXPECT_EQ(subtype_name(SF_FORMAT_AIFF | SF_FORMAT_PCM_S8), "PCM_S8");
    EXPECT_EQ(subtype_name(SF_FORMAT_CAF | SF_FORMAT_ALAC_16), "ALAC_16");
    EXPECT_EQ(subtype_name(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III), "MPEG_LAYER_III");
    EXPECT_EQ(subtype_name(SF_FORMAT_OGG | SF_FORMAT_VORBIS), "VORBIS");
    // An unknown encoding gives an empty optional, not a made-up name.
    EXPECT_FALSE(subtype_name(0x7777).has_value());
}

} // namespace
} // namespace ferrow::discovery
