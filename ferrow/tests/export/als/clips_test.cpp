#include "export/als/audio_clip.hpp"
#include "export/als/builtin_audio_clip.hpp"
#include "export/als/midi_clip.hpp"
#include "export/als/track_catalog.hpp"
#include "files/whole_file.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"
#include "support/live_set_checks.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>

namespace ferrow::als
{
namespace
{

namespace fs = std::filesystem;
using models::StemType;
using test::value_at;

std::string text_of(const pugi::xml_node& node)
{
    // Raw format adds no indentation or line breaks, which lets the tests compare whole elements
    // as strings.
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

std::vector<std::string> warp_markers_of(pugi::xml_node clip)
{
    std::vector<std::string> markers;
    for (pugi::xml_node marker : clip.child("WarpMarkers").children())
    {
        markers.push_back(text_of(marker));
    }
    return markers;
}

// Writes real stem files and builds clips from them with the identifier 5. The XML nodes handed
// out are handles into the fixture's document and are valid as long as it lives.
class AudioClipTest : public ::testing::Test
{
protected:
    StemFacts stem(const fs::path& path, double seconds)
    {
        // The folder has to exist before the WAV file can be written into it.
        fs::create_directories(path.parent_path());
        constexpr int rate = 8000;
        // Length in frames is seconds times 8000, so 10 s gives the 80000 expected as the default
        // duration.
        fixtures::write_wav(path, fixtures::silence(2, rate, static_cast<std::size_t>(seconds * rate)),
                            fixtures::SampleFormat::FLOAT);
        return read_stem_facts(path);
    }

    pugi::xml_node build(const StemFacts& facts, StemType type,
                         const std::optional<std::vector<WarpPair>>& pairs = std::nullopt)
    {
        // Prototype and result live in the same document under separate parents, so the copy
        // cannot be confused with its source.
        const pugi::xml_node prototype = append_builtin_audio_clip(document_.append_child("Prototypes"));
        return append_audio_clip(document_.append_child("Events"), prototype, facts, type, set_path_, 120.0,
                                 5, pairs);
    }

    fixtures::TempDir temp_;
    // Derived from the temporary folder, which must therefore be declared first: members are
    // initialised in the order of declaration.
    fs::path set_path_ = temp_.path() / "processed" / "Song.als";
    pugi::xml_document document_;
};

TEST_F(AudioClipTest, TenSecondStemAtTheSongTempo)
{
    // The stem lies below the folder that holds the set, which is why the expected relative path
    // starts at "stems".
    const StemFacts facts = stem(temp_.path() / "processed" / "stems" / "01_drums.wav", 10.0);
    const pugi::xml_node clip = build(facts, StemType::DRUMS);

    EXPECT_STREQ(clip.attribute("Id").value(), "5");
    EXPECT_STREQ(clip.attribute("Time").value(), "0");
    // Ten seconds at 120 BPM are 20 beats, and every end position in the clip has to agree on that
    // number. Sample durations are counted in frames instead.
    const std::vector<std::pair<const char*, std::string>> values = {
        {"CurrentStart", "0"},
        {"CurrentEnd", "20.0"},
        {"Loop/LoopStart", "0"},
        {"Loop/LoopEnd", "20.0"},
        {"Loop/OutMarker", "20.0"},
        {"Loop/HiddenLoopEnd", "20.0"},
        {"Name", "Drums"},
        {"Color", "69"},
        {"ScrollerTimePreserver/RightTime", "20.0"},
        {"IsWarped", "true"},
        {"TakeId", "1"},
        {"SampleRef/DefaultDuration", "80000"},
        {"SampleRef/DefaultSampleRate", "8000"},
        {"SampleRef/LastModDate", std::to_string(facts.modified_seconds)},
        {"SampleRef/FileRef/RelativePath", "stems/01_drums.wav"},
        {"SampleRef/FileRef/RelativePathType", "1"},
        {"SampleRef/FileRef/Path", (temp_.path() / "processed" / "stems" / "01_drums.wav").string()},
        {"MarkersGenerated", "false"},
        {"IsSongTempoLeader", "false"},
        {"WasMuted", "false"},
    };
    for (const auto& [path, expected] : values)
    {
        EXPECT_EQ(value_at(clip, path), expected) << path;
    }
    // The struct keyword is required, as stat also names the function called below.
    struct stat info
    {
    };
    // The structure is meaningful after a successful call, so a failure stops the test here.
    ASSERT_EQ(stat(facts.path.c_str(), &info), 0);
    EXPECT_EQ(facts.modified_seconds, info.st_mtime);
    // Without given pairs two markers are enough for a constant tempo: the start of the file and
    // its end.
    EXPECT_THAT(warp_markers_of(clip),
                ::testing::ElementsAre(R"(<WarpMarker Id="0" SecTime="0.0" BeatTime="0.0"/>)",
                                       R"(<WarpMarker Id="1" SecTime="10.0" BeatTime="20.0"/>)"));
    // Identifiers inside the clip move by the clip's offset.
    EXPECT_STREQ(clip.first_element_by_path("TimeSignature/TimeSignatures/RemoteableTimeSignature")
                     .attribute("Id")
                     .value(),
                 "1050000");
}

// 0.2 s would be 0.4 beats, and the clip is extended to the minimum of one. The last marker ties
// 0.2 s to beat 1.0, so the clip end and the warp markers still agree.
TEST_F(AudioClipTest, AShortStemLastsOneBeat)
{
    const pugi::xml_node clip =
        build(stem(temp_.path() / "processed" / "stems" / "02_fx.wav", 0.2), StemType::FX);
    EXPECT_EQ(value_at(clip, "CurrentEnd"), "1.0");
    EXPECT_EQ(value_at(clip, "Name"), "FX");
    EXPECT_THAT(warp_markers_of(clip),
                ::testing::ElementsAre(R"(<WarpMarker Id="0" SecTime="0.0" BeatTime="0.0"/>)",
                                       R"(<WarpMarker Id="1" SecTime="0.2" BeatTime="1.0"/>)"));
}

TEST_F(AudioClipTest, AStemOutsideTheSetFolderIsReferencedByItsAbsolutePath)
{
    // This folder is a sibling of the one holding the set, not below it.
    const fs::path elsewhere = temp_.path() / "elsewhere" / "bass.wav";
    const pugi::xml_node clip = build(stem(elsewhere, 1.0), StemType::BASS);
    EXPECT_EQ(value_at(clip, "SampleRef/FileRef/RelativePath"), elsewhere.string());
    // The path is normalised before the comparison: "processed/../processed" collapses, and the
    // file counts as lying inside the set's folder.
    EXPECT_EQ(
        sample_relative_path(temp_.path() / "processed" / ".." / "processed" / "stems" / "x.wav", set_path_),
        "stems/x.wav");
}

TEST_F(AudioClipTest, TheClipHoldsAStemMovedByAPickup)
{
    // Beat 1 at 0.5 s after one pickup beat: the stem starts on beat 3, so it ends 3 beats later too.
    const std::vector<WarpPair> pairs = {{0.0, 3.0}, {0.5, 4.0}, {1.0, 5.0}};
    const pugi::xml_node clip =
        build(stem(temp_.path() / "processed" / "stems" / "01_drums.wav", 2.0), StemType::DRUMS, pairs);
    EXPECT_EQ(value_at(clip, "CurrentEnd"), "7.0");
    EXPECT_EQ(value_at(clip, "Loop/LoopEnd"), "7.0");
    EXPECT_STREQ(clip.child("WarpMarkers").last_child().attribute("BeatTime").value(), "7.0");
}

// The prototype has just an identifier and a name. Both are replaced and the Time attribute is
// added, but child elements that the prototype lacks are not created.
TEST_F(AudioClipTest, ValuesMissingFromThePrototypeAreLeftOut)
{
    const StemFacts facts = stem(temp_.path() / "processed" / "stems" / "01_drums.wav", 1.0);
    pugi::xml_node events = document_.append_child("Events");
    pugi::xml_node prototype = document_.append_child("AudioClip");
    prototype.append_attribute("Id").set_value("3");
    prototype.append_child("Name").append_attribute("Value").set_value("old");
    const pugi::xml_node clip =
        append_audio_clip(events, prototype, facts, StemType::OTHER, set_path_, 90.0, 7, {});
    EXPECT_EQ(text_of(clip), R"(<AudioClip Id="7" Time="0"><Name Value="Other"/></AudioClip>)");
}

TEST(AudioClipFacts, UnreadableStemsFailNamingTheFile)
{
    fixtures::TempDir temp;
    const fs::path path = temp.path() / "broken.wav";
    files::write_whole_bytes(path, "not audio");
    // The exception is caught by hand because the message matters, not just the type: it must name
    // the file. Reaching the line after the call means nothing was thrown.
    try
    {
        read_stem_facts(path);
        ADD_FAILURE();
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("broken.wav"));
    }
}

// A small prototype full of stale values, so anything the builder fails to replace shows up in the
// output. The pieces join without whitespace, which the exact text comparison depends on.
constexpr const char* midi_prototype =
    R"(<MidiClip Id="0" Time="16">)"
    R"(<CurrentEnd Value="8"/><Name Value="x"/><Color Value="1"/>)"
    R"(<Notes><KeyTracks><KeyTrack Id="0"/></KeyTracks>)"
    R"(<PerNoteEventStore><EventLists><List/></EventLists></PerNoteEventStore>)"
    R"(<NoteProbabilityGroups><Group/></NoteProbabilityGroups>)"
    R"(<ProbabilityGroupIdGenerator><NextId Value="5"/></ProbabilityGroupIdGenerator>)"
    R"(<NoteIdGenerator><NextId Value="2"/></NoteIdGenerator></Notes>)"
    R"(<BankSelectCoarse Value="3"/><BankSelectFine Value="3"/>)"
    R"(<ProgramChange Value="9"/></MidiClip>)";

// Wraps instruments in a file and leaves its other fields at their defaults.
midi::MidiFile song_of(std::vector<midi::Instrument> instruments)
{
    midi::MidiFile file;
    file.instruments = std::move(instruments);
    return file;
}

// Notes are given as pitch, velocity, start and end, with times in seconds.
midi::Instrument instrument(int program, std::vector<midi::Note> notes)
{
    midi::Instrument result;
    result.program = program;
    result.notes = std::move(notes);
    return result;
}

// Prototype and result are in separate documents here, so the builder has to copy nodes across
// documents. Clips get the identifier 2.
class MidiClipTest : public ::testing::Test
{
protected:
    pugi::xml_node build(const char* prototype_xml, const midi::MidiFile& file, StemType type)
    {
        // Loading replaces the previous content, so the first child is the prototype just passed
        // in.
        EXPECT_TRUE(prototypes_.load_string(prototype_xml));
        return append_midi_clip(events_.append_child("Events"), prototypes_.first_child(), file, type, 120.0,
                                2);
    }

    pugi::xml_document prototypes_;
    pugi::xml_document events_;
};

// Notes of both instruments are merged and grouped by pitch, and identifiers count on from one
// pitch to the next. Seconds become beats: the note from 1.0 to 1.25 s starts at beat 2.0 and
// lasts 0.5.
TEST_F(MidiClipTest, OneKeyTrackPerPitchWithNotesNumberedAcrossTheClip)
{
    // Pitches and start times are deliberately out of order. One note has no length and must come
    // out with the tiny duration 1e-06 instead of 0.
    const midi::MidiFile file = song_of({
        instrument(33, {{38, 90, 1.0, 1.25}, {36, 100, 0.5, 1.0}}),
        instrument(0, {{36, 64, 0.5, 0.75}, {38, 70, 0.0, 0.0}}),
    });

    const pugi::xml_node clip = build(midi_prototype, file, StemType::DRUMS);

    // Four notes leave 5 as the next free identifier. The last note ends at 1.25 s, which is beat
    // 2.5, so the clip is rounded up to one bar of 4 beats. Of the two notes at beat 1.0 the
    // shorter and softer one comes first, although it belongs to the second instrument. The
    // program 33 is that of the first instrument.
    EXPECT_EQ(
        text_of(clip),
        R"(<MidiClip Id="2" Time="0"><CurrentEnd Value="4.0"/><Name Value="MIDI Drums"/><Color Value="69"/>)"
        R"(<Notes><KeyTracks>)"
        R"(<KeyTrack Id="0"><Notes>)"
        R"(<MidiNoteEvent Time="1.0" Duration="0.5" Velocity="64" VelocityDeviation="0" OffVelocity="0" )"
        R"(Probability="1" IsEnabled="true" NoteId="1"/>)"
        R"(<MidiNoteEvent Time="1.0" Duration="1.0" Velocity="100" VelocityDeviation="0" OffVelocity="0" )"
        R"(Probability="1" IsEnabled="true" NoteId="2"/>)"
        R"(</Notes><MidiKey Value="36"/></KeyTrack>)"
        R"(<KeyTrack Id="1"><Notes>)"
        R"(<MidiNoteEvent Time="0.0" Duration="1e-06" Velocity="70" VelocityDeviation="0" OffVelocity="0" )"
        R"(Probability="1" IsEnabled="true" NoteId="3"/>)"
        R"(<MidiNoteEvent Time="2.0" Duration="0.5" Velocity="90" VelocityDeviation="0" OffVelocity="0" )"
        R"(Probability="1" IsEnabled="true" NoteId="4"/>)"
        R"(</Notes><MidiKey Value="38"/></KeyTrack>)"
        R"(</KeyTracks><PerNoteEventStore><EventLists/></PerNoteEventStore><NoteProbabilityGroups/>)"
        R"(<ProbabilityGroupIdGenerator><NextId Value="1"/></ProbabilityGroupIdGenerator>)"
        R"(<NoteIdGenerator><NextId Value="5"/></NoteIdGenerator></Notes>)"
        R"(<BankSelectCoarse Value="-1"/><BankSelectFine Value="-1"/><ProgramChange Value="33"/></MidiClip>)");
}

TEST_F(MidiClipTest, NamesAndPrograms)
{
    // Without instruments there is no program to take over, and -1 replaces the prototype's 9.
    // Stems of type OTHER are named after the song here, whereas their audio clip is called
    // "Other".
    const pugi::xml_node song = build(midi_prototype, song_of({}), StemType::OTHER);
    EXPECT_EQ(value_at(song, "Name"), "MIDI (Song)");
    EXPECT_EQ(value_at(song, "Color"), "6");
    EXPECT_EQ(value_at(song, "ProgramChange"), "-1");

    const std::vector<std::pair<StemType, std::string>> names = {
        {StemType::FULL_MIX, "MIDI (Song)"},
        {StemType::BACKING_VOCALS, "MIDI Backing Vocals"},
        {StemType::KEYBOARD, "MIDI Keyboard"}};
    for (const auto& [type, name] : names)
    {
        EXPECT_EQ(midi_clip_name(type), name);
    }
}

// With no KeyTracks element to fill, the notes section is copied unchanged, and the note passed in
// does not appear. The identifier and the start time are still set.
TEST_F(MidiClipTest, APrototypeWithoutKeyTracksKeepsItsNotes)
{
    const pugi::xml_node clip = build(R"(<MidiClip Id="0"><Notes><Old/></Notes></MidiClip>)",
                                      song_of({instrument(0, {{60, 1, 0, 1}})}), StemType::BASS);
    EXPECT_EQ(text_of(clip), R"(<MidiClip Id="2" Time="0"><Notes><Old/></Notes></MidiClip>)");
}

// A missing Notes element is an error, unlike the missing KeyTracks above.
TEST_F(MidiClipTest, APrototypeWithoutNotesFails)
{
    EXPECT_THROW(build(R"(<MidiClip Id="0"/>)", song_of({}), StemType::BASS), std::runtime_error);
}

TEST(MidiClipEnd, RoundsUpToWholeBars)
{
    struct Case
    {
        double last_end_seconds;
        double beats_per_bar;
        double expected;
    };
    const std::vector<Case> cases = {{0.0, 4.0, 4.0},   {1.0, 4.0, 4.0},     {4.65, 4.0, 12.0},
                                     {4.0, 4.0, 8.0},   {4.0001, 4.0, 12.0}, {0.0, 3.0, 3.0},
                                     {4.65, 3.0, 12.0}, {4.0, 3.0, 9.0},     {1.5, 2.0, 4.0}};
    for (const auto& c : cases)
    {
        const midi::MidiFile file = c.last_end_seconds > 0.0
                                        ? song_of({instrument(0, {{60, 100, 0.0, c.last_end_seconds}})})
                                        : song_of({});
        EXPECT_EQ(midi_clip_end(file, 120.0, c.beats_per_bar), c.expected)
            << c.last_end_seconds << " in bars of " << c.beats_per_bar;
    }
}

} // namespace
} // namespace ferrow::als
