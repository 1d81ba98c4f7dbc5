// The whole export on real files: templates, stems and MIDI written by the tests, the set read back.
#include "export/als/live_set_export.hpp"
#include "export/als/live_xml.hpp"
#include "export/als/template_location.hpp"
#include "fixtures/folder_tree.hpp"
#include "fixtures/temp_dir.hpp"
#include "fixtures/wav_file.hpp"
#include "midi/midi_writer.hpp"
#include "models/model_json.hpp"
#include "support/live_set_checks.hpp"
#include "support/live_set_template.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ferrow::als
{
namespace
{

namespace fs = std::filesystem;
using models::StemType;
using test::audio;
using test::clips_of;
using test::midi;
using test::track_list;
using test::track_named;
using test::value_at;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Each test gets its own temporary song folder, a manifest and a configuration. A test first fills
// these through the add and use helpers, then calls export_set, and then looks at the result, the
// warnings and the files on disk.
class LiveSetExportTest : public ::testing::Test
{
protected:
    // Runs after the member initializers, so song_ already points into the temporary folder. The
    // tempo of 100 makes one second 100/60 beats, which keeps seconds and beats from being
    // confused in the expected values.
    LiveSetExportTest()
    {
        config_.source_dir = song_;
        manifest_.song_title = "Song";
        manifest_.bpm = 100.0;
    }

    // Writes a silent two-channel float file and lists it in the manifest, so the exporter has
    // real audio to measure. The length is seconds times 8000: 2.0 gives 16000. Stems are listed
    // in the order of the calls, which matters when two of them want the same track.
    fs::path add_stem(const std::string& name, StemType type, double seconds = 1.0)
    {
        const fs::path path = song_ / "processed" / "stems" / name;
        fs::create_directories(path.parent_path());
        fixtures::write_wav(path, fixtures::silence(2, 8000, static_cast<std::size_t>(seconds * 8000)),
                            fixtures::SampleFormat::FLOAT);
        manifest_.stems.push_back({path, type, false, {}});
        return path;
    }

    // The three notes are the ones that ShapesTheTemplateToTheSong counts again as MidiNoteEvent
    // elements, so changing the list here changes that number too.
    fs::path add_midi(const std::string& name, StemType type)
    {
        const fs::path path = song_ / "processed" / "midi" / name;
        fs::create_directories(path.parent_path());
        midi::MidiFile file;
        midi::Instrument part;
        part.notes = {{36, 100, 0.0, 0.3}, {38, 90, 0.6, 0.9}, {36, 100, 1.2, 1.5}};
        file.instruments = {part};
        midi::write_midi_file(path, file);
        manifest_.midi_files.push_back({path, type, false, {}});
        return path;
    }

    // The template lies beside the song folder, not in it, and the configuration names it
    // explicitly. Calling this again overwrites the earlier template.
    void use_template(const test::TemplateSpec& spec)
    {
        config_.als_template = test::write_template(temp_.path() / "template.als", spec);
    }

    // Uses the manifest and configuration as they are at this moment, so every setup step has to
    // come first. Failures come back as warnings in the invocation.
    std::pair<models::ALSExportResult, models::FeatureInvocation> export_set()
    {
        return run_export_als(manifest_, config_);
    }

    // Reads the exported file back and runs the general validity checks before a test looks at
    // details. The pugixml nodes taken from the document are only handles into it, so the returned
    // pointer has to outlive them.
    std::unique_ptr<pugi::xml_document> written_set()
    {
        auto document = test::read_live_set(set_path_);
        test::expect_valid_live_set(*document, set_path_);
        return document;
    }

    // Declaration order matters from here on: song_ is built from temp_, and the two output paths
    // from song_. Members are initialized in this order, so moving temp_ down would make the
    // others read an object that does not exist yet.
    fixtures::TempDir temp_;
    fs::path song_ = temp_.path() / "Song";
    fs::path set_path_ = song_ / "processed" / "Song.als";
    fs::path report_path_ = song_ / "processed" / "reports" / "als_export.json";
    config::TavrinPrepConfig config_;
    models::ProcessingManifest manifest_;
};

TEST_F(LiveSetExportTest, ShapesTheTemplateToTheSong)
{
    use_template(test::standard_template());
    add_stem("01_drums.wav", StemType::DRUMS, 2.0);
    add_stem("02_bass.wav", StemType::BASS);
    const fs::path guitar = add_stem("03_guitar.wav", StemType::GUITAR);
    add_midi("other.cleaned.mid", StemType::OTHER);

    const auto [result, invocation] = export_set();

    EXPECT_THAT(invocation.warnings, IsEmpty());
    EXPECT_EQ(invocation.feature, "export_als");
    EXPECT_EQ(invocation.mode, "apply");
    EXPECT_THAT(invocation.output_files, ElementsAre(set_path_, report_path_));
    EXPECT_EQ(invocation.recommendation, "Exported 3 audio tracks, BPM=100.00 → Song.als");
    EXPECT_EQ(result, (models::ALSExportResult{set_path_, 3, 1, 100.0, *config_.als_template}));
    EXPECT_EQ(models::Json::parse(test::read_bytes(report_path_)), models::to_json(result));

    const auto set = written_set();
    EXPECT_THAT(track_list(*set),
                ElementsAre("AudioTrack Drums", "AudioTrack Bass", "AudioTrack Guitar",
                            "MidiTrack MIDI (Song)", "ReturnTrack A-Reverb", "MasterTrack Master"));
    for (const auto& [track, clip_name] : std::vector<std::pair<const char*, const char*>>{
             {"Drums", "Drums"}, {"Bass", "Bass"}, {"Guitar", "Guitar"}, {"MIDI (Song)", "MIDI (Song)"}})
    {
        const auto clips = clips_of(track_named(*set, track));
        ASSERT_EQ(clips.size(), 1U) << track;
        EXPECT_EQ(value_at(clips[0], "Name"), clip_name);
    }
    const pugi::xml_node guitar_clip = clips_of(track_named(*set, "Guitar"))[0];
    EXPECT_EQ(value_at(guitar_clip, "SampleRef/FileRef/Path"), guitar.string());
    EXPECT_EQ(value_at(guitar_clip, "SampleRef/FileRef/RelativePath"), "stems/03_guitar.wav");
    EXPECT_EQ(value_at(clips_of(track_named(*set, "Drums"))[0], "CurrentEnd"),
              decimal_text(2.0 * 100.0 / 60.0));
    EXPECT_EQ(
        test::value_at(set->document_element(), "LiveSet/Tracks/MasterTrack/DeviceChain/Mixer/Tempo/Manual"),
        "100.000000");
    const pugi::xml_node song_clip = clips_of(track_named(*set, "MIDI (Song)"))[0];
    EXPECT_EQ(song_clip.select_nodes(".//MidiNoteEvent").size(), 3U);
}

// Exports the same song twice from one template, once per target version. Both runs write to the
// same path, so the second also shows that an existing set is replaced.
TEST_F(LiveSetExportTest, TargetsLiveElevenOrTwelve)
{
    add_stem("01_drums.wav", StemType::DRUMS);
    add_midi("drums.cleaned.mid", StemType::DRUMS);
    use_template(test::standard_template());
    const std::vector<std::tuple<std::int64_t, std::string, std::size_t>> cases = {
        {11,
         R"(MajorVersion="5" MinorVersion="11.0_433" SchemaChangeCount="6" Creator="Ableton Live 11.0.12" Revision="abc")",
         0},
        {12,
         R"(MajorVersion="5" MinorVersion="12.0_12120" SchemaChangeCount="4" Creator="Ableton Live 12.1.11" Revision="abc")",
         3},
    };
    for (const auto& [version, root_attributes, live12_attributes] : cases)
    {
        config_.ableton_version = version;
        const auto [result, invocation] = export_set();
        // The message is evaluated only when the check fails; a successful export may have no
        // warning to take the front of.
        ASSERT_TRUE(result.output_path) << invocation.warnings.front();
        const std::string text = test::live_set_text_of(set_path_);
        // The first '>' closes the XML declaration, so this compares the declaration alone, and
        // the root element is checked separately.
        EXPECT_EQ(text.substr(0, text.find('>') + 1), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>")
            << version;
        EXPECT_THAT(text, HasSubstr("<Ableton " + root_attributes + ">")) << version;
        const auto set = written_set();
        std::size_t found = 0;
        for (const char* attribute :
             {"//@SelectedToolPanel", "//@SelectedTransformationName", "//@SelectedGeneratorName"})
        {
            // The XPath finds the attribute on any element of the set. The three counts are added
            // up: version 11 must give 0, because none of these attributes may be left, and
            // version 12 must give 3.
            found += set->select_nodes(attribute).size();
        }
        EXPECT_EQ(found, live12_attributes) << version;
    }
}

// When two stems map to one track, the later one in the manifest wins: the track holds a single
// clip that points at 02_drums.wav.
TEST_F(LiveSetExportTest, TwoStemsOfOneKindShareTheirTrack)
{
    use_template(test::standard_template());
    add_stem("00_full_mix.wav", StemType::FULL_MIX);
    add_stem("01_drums.wav", StemType::DRUMS);
    const fs::path second = add_stem("02_drums.wav", StemType::DRUMS);

    const auto [result, invocation] = export_set();

    EXPECT_THAT(invocation.warnings, IsEmpty());
    // Both drum stems count, which with the full mix makes 3, although they share the one Drums
    // track.
    EXPECT_EQ(result.tracks_created, 3);
    const auto set = written_set();
    const auto drums = clips_of(track_named(*set, "Drums"));
    ASSERT_EQ(drums.size(), 1U);
    EXPECT_EQ(value_at(drums[0], "SampleRef/FileRef/Path"), second.string());
    // The stems play the song already: the full mix starts switched off.
    EXPECT_EQ(value_at(track_named(*set, "Full Mix"), "DeviceChain/Mixer/Speaker/Manual"), "false");
    // Only the full mix is switched off; the Drums track has to stay audible.
    EXPECT_EQ(value_at(track_named(*set, "Drums"), "DeviceChain/Mixer/Speaker/Manual"), "true");
}

// An absent tempo is no error and gives no warning. The export falls back to 120 and reports that
// value in bpm_set.
TEST_F(LiveSetExportTest, WithoutATempoTheSetRunsAt120)
{
    use_template(test::standard_template());
    add_stem("01_drums.wav", StemType::DRUMS);
    manifest_.bpm.reset();

    const auto [result, invocation] = export_set();

    EXPECT_THAT(invocation.warnings, IsEmpty());
    EXPECT_EQ(result.bpm_set, 120.0);
    const std::string text = test::live_set_text_of(set_path_);
    EXPECT_THAT(text, HasSubstr(R"(<Manual Value="120.000000"/>)"));
    // The tempo stands in two places, the manual value and the automation events. Both events have
    // to carry 120 as well, or the automation would contradict the manual value.
    EXPECT_THAT(text, HasSubstr(R"(<Events><FloatEvent Id="0" Time="-63072000" Value="120.000000"/>)"
                                R"(<FloatEvent Id="1" Time="0" Value="120.000000"/></Events>)"));
    // Called for its validity checks alone; the document is not needed.
    written_set();
}

// Live stores 99 × log2(denominator) + numerator − 1; meters the grid does not follow read as 4/4.
TEST_F(LiveSetExportTest, TheSetTakesTheSongsTimeSignature)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"3/4", "200"},  {"2/4", "199"}, {"4/4", "201"}, {"6/8", "302"},
        {"12/8", "308"}, {"", "201"},    {"7/8", "201"}};
    use_template(test::standard_template());
    add_stem("01_drums.wav", StemType::DRUMS);
    for (const auto& [signature, stored] : cases)
    {
        manifest_.time_signature = signature;
        const auto [result, invocation] = export_set();
        ASSERT_THAT(invocation.warnings, IsEmpty()) << signature;
        const auto set = written_set();
        const pugi::xml_node master =
            set->document_element().first_element_by_path("LiveSet/Tracks/MasterTrack");
        EXPECT_EQ(test::value_at(master, "DeviceChain/Mixer/TimeSignature/Manual"), stored) << signature;
        const auto events = master.select_nodes(".//EnumEvent");
        ASSERT_EQ(events.size(), 2U) << signature;
        for (const auto& event : events)
        {
            EXPECT_STREQ(event.node().attribute("Value").value(), stored.c_str()) << signature;
        }
    }
}

// The folder snapshot is taken after the template and stem are written, so that anything the
// export itself creates shows up as a difference.
TEST_F(LiveSetExportTest, ADryRunNamesTheFilesAndWritesNothing)
{
    use_template(test::standard_template());
    add_stem("01_drums.wav", StemType::DRUMS);
    config_.dry_run = true;
    const auto before = fixtures::folder_tree(temp_.path());

    const auto [result, invocation] = export_set();

    // The counts stay 0 and the tempo stays empty although the manifest has a stem and 100 BPM,
    // since nothing was exported. The output list names the set but not the report.
    EXPECT_EQ(result, (models::ALSExportResult{set_path_, 0, 0, std::nullopt, *config_.als_template}));
    EXPECT_THAT(invocation.output_files, ElementsAre(set_path_));
    EXPECT_EQ(invocation.recommendation, "Exported 0 audio tracks, BPM=none → Song.als");
    EXPECT_EQ(fixtures::folder_tree(temp_.path()), before);
}

// Breaks the input at one stage after another: unpacking, XML, structure, saved version and
// finally the clip needed for the MIDI file. Each failure has to give an empty result and exactly
// one warning, and leave neither the set nor the report behind.
TEST_F(LiveSetExportTest, FailuresWriteNothing)
{
    add_stem("01_drums.wav", StemType::DRUMS);
    add_midi("drums.cleaned.mid", StemType::DRUMS);
    test::TemplateSpec live10 = test::standard_template();
    live10.minor_version = "10.0_377";
    live10.creator = "Ableton Live 10.1.30";
    // The MIDI track exists but holds no clip, so this template parses well and fails only once a
    // MIDI clip is to be copied.
    test::TemplateSpec without_midi_clip;
    without_midi_clip.tracks = {audio("Drums", true), midi("MIDI Drums")};
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain text", "the template is not a gzip-compressed Live Set"},
        {gzip("<Ableton>"), "the template is not valid XML"},
        {gzip("<Ableton><Tracks/></Ableton>"), "the template has no LiveSet element"},
        {test::template_bytes(live10),
         "the template was saved by Live 10.1.30; save it again with Live 11 or 12"},
        {test::template_bytes(without_midi_clip), "Missing clip prototype at .//MidiClip"},
    };
    for (const auto& [bytes, message] : cases)
    {
        // Each case overwrites the same template file. No case may succeed, because a set left by
        // one would make the existence checks of the next ones fail.
        config_.als_template = temp_.path() / "template.als";
        files::write_whole_bytes(*config_.als_template, bytes);
        const auto [result, invocation] = export_set();
        EXPECT_EQ(result, models::ALSExportResult{}) << message;
        ASSERT_EQ(invocation.warnings.size(), 1U) << message;
        EXPECT_THAT(invocation.warnings[0], ::testing::StartsWith("export-als failed: ")) << message;
        EXPECT_THAT(invocation.warnings[0], HasSubstr(message));
        EXPECT_FALSE(fs::exists(set_path_)) << message;
        EXPECT_FALSE(fs::exists(report_path_)) << message;
    }

    use_template(test::standard_template());
    // The template is good again, so what fails now is the stem. It still exists but is no longer
    // audio, and the warning has to name it.
    files::write_whole_bytes(manifest_.stems[0].output_path, "not audio");
    const auto [result, invocation] = export_set();
    EXPECT_THAT(invocation.warnings, ElementsAre(HasSubstr("01_drums.wav")));
    EXPECT_FALSE(fs::exists(set_path_));
}

// No audio track in this template has a clip, so the audio clips are made from the built-in one.
// The MIDI track does have a clip, which stays in place.
TEST_F(LiveSetExportTest, ScaffoldTemplatesGetClipsAppended)
{
    test::TemplateSpec spec;
    spec.tracks = {audio("Full Mix"), audio("Drums"), midi("MIDI Drums", true), {"MasterTrack", "Master"}};
    use_template(spec);
    const fs::path full_mix = add_stem("00_full_mix.wav", StemType::FULL_MIX);
    add_stem("01_drums.wav", StemType::DRUMS);
    add_midi("drums.cleaned.mid", StemType::DRUMS);

    const auto [result, invocation] = export_set();

    EXPECT_THAT(invocation.warnings, IsEmpty());
    EXPECT_EQ(result.tracks_created, 2);
    EXPECT_EQ(result.midi_tracks_created, 1);
    const auto set = written_set();
    const auto full_mix_clips = clips_of(track_named(*set, "Full Mix"));
    ASSERT_EQ(full_mix_clips.size(), 1U);
    EXPECT_EQ(value_at(full_mix_clips[0], "Name"), "Full Mix");
    EXPECT_EQ(value_at(full_mix_clips[0], "SampleRef/FileRef/Path"), full_mix.string());
    EXPECT_EQ(value_at(full_mix_clips[0], "WarpMode"), "4"); // from the built-in clip
    EXPECT_EQ(value_at(track_named(*set, "Full Mix"), "DeviceChain/Mixer/Speaker/Manual"), "false");
    const auto midi_clips = clips_of(track_named(*set, "MIDI Drums"));
    // The template's clip comes first and the new one after it, so the indexes below depend on
    // appending at the end.
    ASSERT_EQ(midi_clips.size(), 2U);
    EXPECT_EQ(value_at(midi_clips[0], "Name"), "Template clip");
    EXPECT_EQ(value_at(midi_clips[1], "Name"), "MIDI Drums");
}

// Puts a group and a member track in front of the standard ones. The export removes the group but
// keeps the member.
TEST_F(LiveSetExportTest, MembersOfARemovedGroupLeaveIt)
{
    test::TemplateSpec spec = test::standard_template();
    spec.tracks.insert(spec.tracks.begin(),
                       {{"GroupTrack", "Percussion"}, {"AudioTrack", "Shaker bus", false, 8}});
    use_template(spec);
    add_stem("01_drums.wav", StemType::DRUMS);

    export_set();

    const auto set = written_set();
    EXPECT_FALSE(track_named(*set, "Percussion"));
    // The member started with group 8. It has to end at -1, or it would still refer to a group
    // that is not in the set.
    EXPECT_EQ(value_at(track_named(*set, "Shaker bus"), "TrackGroupId"), "-1");
}

// Shows three reasons for leaving a file out while the rest of the export goes on. Drums has no
// clip of its own, and the clip on Bass is not borrowed for it, unlike the template without audio
// clips above, where the built-in clip steps in.
TEST_F(LiveSetExportTest, StemsWithoutAClipAreNamed)
{
    test::TemplateSpec spec;
    spec.tracks = {audio("Drums"), audio("Bass", true), midi("MIDI Bass", true)};
    use_template(spec);
    add_stem("01_drums.wav", StemType::DRUMS);
    add_stem("02_bass.wav", StemType::BASS);
    // Listed in the manifest without writing a file, which add_stem cannot do.
    manifest_.stems.push_back({song_ / "processed" / "stems" / "09_gone.wav", StemType::PAD, false, {}});
    add_midi("bass.cleaned.mid", StemType::BASS);
    // The bass file takes the one MIDI track, so nothing is left for this one.
    add_midi("keys.cleaned.mid", StemType::KEYBOARD);

    const auto [result, invocation] = export_set();

    EXPECT_EQ(result.tracks_created, 1);
    EXPECT_EQ(result.midi_tracks_created, 1);
    // The order is checked too: missing files are named first, then MIDI files without a track,
    // then tracks without a clip, although 01_drums.wav was listed before 09_gone.wav.
    EXPECT_THAT(invocation.warnings,
                ElementsAre("No clip for 09_gone.wav: the file does not exist",
                            "No clip for keys.cleaned.mid: the template has no free MIDI track for it",
                            "No clip for 01_drums.wav: the track \"Drums\" holds no audio clip to copy"));
    written_set();
}

TEST(TemplateLocation, FirstPlaceThatHoldsOne)
{
    fixtures::TempDir temp;
    const fs::path root = temp.path() / "share" / "ferrow";
    const fs::path song = temp.path() / "songs" / "Song";
    fs::create_directories(song);
    config::TavrinPrepConfig config;
    config.source_dir = song;
    config.ableton_version = 11;
    const auto place = [](const fs::path& path)
    {
        fs::create_directories(path.parent_path());
        files::write_whole_bytes(path, "x");
        return path;
    };
    try
    {
        find_template(config, root);
        ADD_FAILURE();
    }
    catch (const std::runtime_error& error)
    {
        // Every place is named, so a user sees where to save the set.
        EXPECT_EQ(error.what(), "Ableton template not found. Provide --als-template path or place a template "
                                ".als in the templates/ directory. Looked for: " +
                                    (root / "templates" / "Ableton 11 Template.als").string() + ", " +
                                    (song / "Example.als").string() + ", " +
                                    (song.parent_path() / "Example.als").string() + ", " +
                                    (root / "Example.als").string());
    }
    // Each place wins over the ones placed before it.
    config.als_template = temp.path() / "missing.als";
    for (const fs::path& path :
         {root / "Example.als", temp.path() / "songs" / "Example.als", song / "Example.als",
          root / "templates" / "Ableton 11 Template.als", temp.path() / "mine.als"})
    {
        place(path);
        if (path.filename() == "mine.als")
        {
            config.als_template = path;
        }
        EXPECT_EQ(find_template(config, root), path);
    }
    config.ableton_version = 12;
    config.als_template.reset();
    EXPECT_EQ(find_template(config, root), song / "Example.als");
}

} // namespace
} // namespace ferrow::als
