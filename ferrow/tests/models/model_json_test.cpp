#include "models/model_json.hpp"
#include "models/models.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ferrow::models
{
namespace
{

// A manifest with awkward values on purpose: a non-ASCII title, a very small offset and a zero
// sample count, which must not be taken for a missing one. The two invocations, one filled and one
// default, put set and unset values into the same list.
ProcessingManifest full_manifest()
{
    ProcessingManifest manifest;
    manifest.song_title = "Caf\u00e9 Song";
    manifest.bpm = 120.0;
    manifest.bpm_confidence = 0.875;
    manifest.offset_seconds = 1e-06;
    manifest.offset_samples = 0;
    manifest.samples_per_beat = 24000.0;
    manifest.beat_times = {0.5, 1.0, 1.5};
    manifest.leading_silence = 0.25;
    manifest.downbeat_time = 0.5;
    manifest.stems = {{"/song/processed/stems/00_full_mix.wav", StemType::FULL_MIX, false, {"copied"}},
                      {"/song/processed/stems/01_drums.wav", StemType::DRUMS, false, {}}};
    manifest.midi_files = {{"/song/processed/midi/bass.mid", StemType::BASS, false, {"tracks kept: 1"}}};
    manifest.generated_stems = {{"/song/processed/stems_generated/vocals.wav", StemType::VOCALS, true, {}}};
    manifest.warnings = {"No MIDI files found"};
    FeatureInvocation invocation;
    invocation.feature = "detect_sections";
    invocation.output_files = {"/song/processed/reports/sections.json"};
    invocation.confidence = 0.5;
    invocation.recommendation = "4 sections";
    manifest.features_invoked = {invocation, FeatureInvocation{}};
    return manifest;
}

TEST(ModelJson, ManifestRoundTripsWithOptionalsPresentAndAbsent)
{
    const ProcessingManifest present = full_manifest();
    // Going through dump and parse tests the text itself, so a double that lost digits or a path
    // that changed its form would break the equality.
    EXPECT_EQ(from_json<ProcessingManifest>(Json::parse(to_json(present).dump())), present);

    const ProcessingManifest absent;
    const Json json = to_json(absent);
    // An unset optional is written as null and not left out, so the key is there for readers that
    // look it up.
    EXPECT_TRUE(json.at("bpm").is_null());
    EXPECT_EQ(from_json<ProcessingManifest>(Json::parse(json.dump())), absent);
}

TEST(ModelJson, WritesKeysInFieldOrderWithEnumTextNullsAndShortestDoubles)
{
    DiscoveredFile file;
    file.path = "/song/1 Drums.wav";
    file.role = FileRole::AUDIO_STEM;
    file.stem_type = StemType::BACKING_VOCALS;
    file.track_number = 1;
    file.sample_rate = 48000;
    file.duration_seconds = 120.0;
    file.subtype = "PCM_24";
    EXPECT_EQ(to_json(file).dump(),
              R"({"path":"/song/1 Drums.wav","role":"audio_stem","stem_type":"backing_vocals",)"
              R"("track_number":1,"stem_name":"","sample_rate":48000,"channels":null,"frames":null,)"
              R"("duration_seconds":120.0,"subtype":"PCM_24"})");

    BPMResult result;
    result.bpm = 127.96;
    result.confidence = 1e-06;
    result.beat_times = {0.1, 2.5e-05};
    EXPECT_EQ(to_json(result).dump(),
              R"({"bpm":127.96,"confidence":1e-06,"beat_times":[0.1,2.5e-05],)"
              R"("downbeat_time":0.0,"onset_times":[],"leading_silence":0.0,"time_signature":"4/4"})");
}

TEST(ModelJson, RelativePathsAreWrittenAbsolute)
{
    const ProcessedFile file{"stems/00_full_mix.wav", StemType::FULL_MIX, false, {}};
    const std::string written = to_json(file).at("output_path").get<std::string>();
    // A manifest may be read from another working folder, where a relative path would point
    // elsewhere, so the current folder is put in front when writing.
    EXPECT_EQ(written, (std::filesystem::current_path() / "stems/00_full_mix.wav").string());
}

TEST(ModelJson, ReadingFillsDefaultsAndIgnoresUnknownKeys)
{
    const auto manifest = from_json<ProcessingManifest>(
        Json::parse(R"({"song_title":"X","extra":{"nested":true},"stems":[{"output_path":"/a.wav",)"
                    R"("stem_type":"bass","future_field":1}]})"));
    EXPECT_EQ(manifest.song_title, "X");
    // The key is absent from the text, so this is the record's own default.
    EXPECT_EQ(manifest.target_sr, 48000);
    EXPECT_FALSE(manifest.bpm.has_value());
    ASSERT_EQ(manifest.stems.size(), 1U);
    EXPECT_EQ(manifest.stems[0].stem_type, StemType::BASS);
    EXPECT_TRUE(manifest.stems[0].processing_steps.empty());
}

TEST(ModelJson, AcceptsIntegralNumbersForIntegersAndIntegersForDoubles)
{
    // JSON has a single number type, so 44100.0 has to do for an integer because it has no
    // fractional part. The cases further down show 48000.5 being refused.
    const auto manifest = from_json<ProcessingManifest>(Json::parse(R"({"target_sr":44100.0,"bpm":120})"));
    EXPECT_EQ(manifest.target_sr, 44100);
    EXPECT_EQ(manifest.bpm, 120.0);
}

struct BadManifestCase
{
    const char* json;
    // Path from the document root to the faulty value, with list positions in brackets, as in
    // stems[0].stem_type. It is empty when the document itself has the wrong type.
    const char* field;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadManifestCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const BadManifestCase& bad, std::ostream* out)
{
    *out << bad.json;
}

class BadManifest : public testing::TestWithParam<BadManifestCase>
{
};

TEST_P(BadManifest, NamesTheOffendingField)
{
    try
    {
        from_json<ProcessingManifest>(Json::parse(GetParam().json));
        // Reached when nothing was thrown. An exception of another type is not caught below and
        // fails the test as well.
        FAIL() << "expected an error";
    }
    catch (const JsonFieldError& error)
    {
        EXPECT_EQ(error.field(), GetParam().field);
        // Wrapped in a string because EXPECT_EQ on two character pointers would compare addresses
        // and not text.
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

// The cases cover a missing key, an unknown enum text, wrong types at the top and inside lists,
// and a wrong root. A null is refused for leading_silence, which is a plain number, while the
// optional bpm is written as null when unset.
INSTANTIATE_TEST_SUITE_P(
    ModelJson, BadManifest,
    testing::Values(BadManifestCase{R"({"stems":[{"output_path":"/a.wav"}]})", "stems[0].stem_type",
                                    "missing required field 'stems[0].stem_type'"},
                    BadManifestCase{R"({"stems":[{"output_path":"/a.wav","stem_type":"drumz"}]})",
                                    "stems[0].stem_type",
                                    "field 'stems[0].stem_type': 'drumz' is not a valid StemType"},
                    BadManifestCase{R"({"bpm":"fast"})", "bpm", "field 'bpm' must be a number, not string"},
                    BadManifestCase{R"({"target_sr":48000.5})", "target_sr",
                                    "field 'target_sr' must be an integer, not number"},
                    BadManifestCase{R"({"leading_silence":null})", "leading_silence",
                                    "field 'leading_silence' must be a number, not null"},
                    BadManifestCase{R"({"warnings":[1]})", "warnings[0]",
                                    "field 'warnings[0]' must be a string, not number"},
                    BadManifestCase{R"({"features_invoked":{}})", "features_invoked",
                                    "field 'features_invoked' must be an array, not object"},
                    BadManifestCase{R"([])", "", "the document must be an object, not array"}));

TEST(ModelJson, NestedOptionalRecordsAndFreeFormDetailsRoundTrip)
{
    GridAnchorResult anchors;
    anchors.candidates = {{1.5, 2, 0.9, "kick"}};
    // An optional that holds a whole record, so reading must go one level down when it is set and
    // not just copy a value.
    anchors.recommended = anchors.candidates[0];
    EXPECT_EQ(from_json<GridAnchorResult>(to_json(anchors)), anchors);

    MIDIRepairResult repair;
    repair.details = {Json{{"pitch", 61}, {"reason", "out of key"}}};
    EXPECT_EQ(from_json<MIDIRepairResult>(to_json(repair)), repair);
}

TEST(EnumText, ConvertsBothWaysAndRejectsUnknownText)
{
    EXPECT_EQ(to_string(StemType::FULL_MIX), "full_mix");
    EXPECT_EQ(enum_from_string<SeparatorBackend>("uvr"), SeparatorBackend::UVR);
    // EXPECT_THROW checks the type alone, so the inner handler checks the message first. It must
    // throw again, or the outer macro would see no exception and fail.
    EXPECT_THROW(
        {
            try
            {
                enum_from_string<SeparatorBackend>("spleeter");
            }
            catch (const std::invalid_argument& error)
            {
                EXPECT_STREQ(error.what(), "'spleeter' is not a valid SeparatorBackend");
                throw;
            }
        },
        std::invalid_argument);
}

} // namespace
} // namespace ferrow::models
