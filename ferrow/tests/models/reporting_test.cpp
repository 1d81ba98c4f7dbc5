/*
 * Checks the report files on disk, byte for byte for the layout and by a round trip for the
 * manifest. Each test writes below its own temporary folder, and the writer creates the report
 * folder itself. Reading errors must name the file as well as the field.
 */
#include "fixtures/temp_dir.hpp"
#include "models/reporting.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace ferrow::reporting
{
namespace
{

namespace fs = std::filesystem;
using models::Json;

std::string read_text(const fs::path& path)
{
    // Binary mode keeps line endings as they are, so the comparison sees the real bytes.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

config::TavrinPrepConfig config_in(const fs::path& folder)
{
    config::TavrinPrepConfig config;
    config.source_dir = folder;
    return config;
}

TEST(ReportWriter, IndentsByTwoEscapesNonAsciiAndEndsWithoutNewline)
{
    const fixtures::TempDir temp;
    Json data = Json::object();
    data["title"] = "Caf\u00e9 \U0001D11E";
    data["bpm"] = 120.0;
    data["beats"] = Json::array({1, 2});
    data["empty"] = Json::array();

    const fs::path path = write_json_report(data, "bpm_report.json", config_in(temp.path()));

    EXPECT_EQ(path, temp.path() / "processed" / "reports" / "bpm_report.json");
    // Characters beyond U+FFFF need two escapes: U+1D11E less 0x10000 is 0xD11E, whose upper ten
    // bits give d834 and lower ten dd1e. An empty array stays on one line.
    EXPECT_EQ(read_text(path), "{\n"
                               "  \"title\": \"Caf\\u00e9 \\ud834\\udd1e\",\n"
                               "  \"bpm\": 120.0,\n"
                               "  \"beats\": [\n"
                               "    1,\n"
                               "    2\n"
                               "  ],\n"
                               "  \"empty\": []\n"
                               "}");
}

TEST(ReportWriter, ManifestWrittenByOneRunReadsBackInAnother)
{
    const fixtures::TempDir temp;
    models::ProcessingManifest manifest;
    manifest.song_title = "S\u00f8ng";
    manifest.bpm = 97.0;
    // The stem file is never created, since reading a manifest does not need it. Its path is
    // absolute already, so it comes back unchanged.
    manifest.stems = {{temp.path() / "00_full_mix.wav", models::StemType::FULL_MIX, false, {"copied"}}};

    const fs::path path = write_manifest(manifest, config_in(temp.path()));

    EXPECT_EQ(path.filename(), "manifest.json");
    EXPECT_EQ(read_manifest(path), manifest);
}

TEST(ReportWriter, UnreadableManifestsGiveErrorsNamingFileAndField)
{
    const fixtures::TempDir temp;
    const fs::path path = temp.path() / "manifest.json";
    EXPECT_THROW(read_manifest(path), std::runtime_error);

    std::ofstream(path) << R"({"stems":[{"output_path":"/a.wav"}]})";
    try
    {
        read_manifest(path);
        FAIL() << "expected an error";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_EQ(std::string(error.what()),
                  "Invalid manifest " + path.string() + ": missing required field 'stems[0].stem_type'");
    }

    // Opening the stream truncates the file, so this text replaces the earlier document.
    std::ofstream(path) << "{not json";
    EXPECT_THROW(read_manifest(path), std::runtime_error);
}

} // namespace
} // namespace ferrow::reporting
