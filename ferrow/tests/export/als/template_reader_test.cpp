/*
 * Checks the way from gzip bytes to a parsed Live Set and back. The codec is tested alone first;
 * then a small set is parsed, its parts are looked up, and it is written again and compared as
 * text. Bad templates are tried one defect at a time, and each has to give its own message.
 */
#include "export/als/gzip_codec.hpp"
#include "export/als/live_set_writer.hpp"
#include "export/als/template_reader.hpp"
#include "fixtures/temp_dir.hpp"
#include "support/live_set_checks.hpp"
#include "support/live_set_template.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ferrow::als
{
namespace
{

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Made to reveal changes in a round trip: the attributes are not in alphabetical order, the
// indentation uses tabs, and the track name has an escaped ampersand and characters outside ASCII.
const std::string small_set = R"(<?xml version="1.0" encoding="UTF-8"?>
<Ableton MinorVersion="12.0_12120" Creator="Ableton Live 12.1.11" Zeta="1" Alpha="2">
	<LiveSet>
		<NextPointeeId Value="42"/>
		<Tracks>
			<AudioTrack Id="8"><Name><EffectiveName Value="Drums &amp; Bass — ü"/></Name></AudioTrack>
		</Tracks>
	</LiveSet>
</Ableton>
)";

TEST(Gzip, RoundTripsAndReadsEveryMember)
{
    const std::string text(200000, 'x');
    EXPECT_EQ(gunzip(gzip(text)), text);
    // Gzip data may consist of several members one after another, and both have to be read. The
    // zero bytes at the end are padding and are ignored, while other trailing bytes are refused in
    // the next test.
    EXPECT_EQ(gunzip(gzip("first ") + gzip("second") + std::string(8, '\0')), "first second");
    EXPECT_EQ(gunzip(gzip("")), "");
}

TEST(Gzip, RefusesWhatIsNotWholeGzip)
{
    const std::string packed = gzip(std::string(5000, 'y'));
    // The third case keeps the 10-byte gzip header and goes on with 0xFF, whose low bits announce
    // a reserved block type, so the data is damaged and not merely cut short.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain text", "not gzip data"},
        {packed.substr(0, packed.size() / 2), "truncated gzip data"},
        {packed.substr(0, 10) + std::string(40, '\xff'), "damaged gzip data"},
        {packed + "junk", "unexpected bytes after the gzip data"},
    };
    for (const auto& [bytes, message] : cases)
    {
        try
        {
            gunzip(bytes);
            ADD_FAILURE() << message;
        }
        catch (const GzipError& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(message));
        }
    }
    // The second argument limits the unpacked size: 3000 bytes do not fit into 2000, however small
    // the packed data is.
    EXPECT_THROW(gunzip(gzip(std::string(3000, 'a')), 2000), GzipError);
}

TEST(TemplateReader, ReadsASetAndWritesItBackAsItWas)
{
    const auto document = parse_template(gzip(small_set));
    // The parts are nodes inside the document, so the document has to stay alive while they are
    // used.
    const LiveSetParts parts = live_set_parts(*document);
    EXPECT_STREQ(parts.next_pointee_id.attribute("Value").value(), "42");
    EXPECT_STREQ(
        parts.tracks.child("AudioTrack").child("Name").child("EffectiveName").attribute("Value").value(),
        "Drums & Bass — ü");

    // Whitespace, attribute order and characters survive; only the declaration is our own.
    EXPECT_EQ(live_set_text(*document), small_set.substr(0, small_set.size() - 1));

    fixtures::TempDir temp;
    const auto path = temp.path() / "new folder" / "Song.als";
    // The folder "new folder" does not exist yet, so the writer has to create it.
    write_live_set(path, *document);
    EXPECT_EQ(test::live_set_text_of(path), live_set_text(*document));
}

TEST(TemplateReader, AcceptsAByteOrderMark)
{
    EXPECT_NO_THROW(parse_template(gzip("\xEF\xBB\xBF" + small_set)));
}

TEST(TemplateReader, SaysWhatIsWrongWithABadTemplate)
{
    auto set_with = [](const std::string& from, const std::string& to)
    {
        std::string text = small_set;
        // Replaces the first match only. For "LiveSet>" that is the opening tag, so the closing
        // tag no longer matches and the XML breaks. A text that does not occur would make replace
        // throw instead of quietly testing the unchanged set.
        text.replace(text.find(from), from.size(), to);
        return gzip(text);
    };
    // The opening tag takes 9 bytes, so the bad byte after it is at offset 9. ED A0 80 encodes a
    // surrogate, which UTF-8 forbids. The version in the message comes from Creator; without that
    // attribute, MinorVersion "9.7_1" gives "9.7".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {small_set, "the template is not a gzip-compressed Live Set (not gzip data)"},
        {gzip("<Ableton>\xff</Ableton>"), "the template is not UTF-8 text (invalid byte at offset 9)"},
        {gzip("\xED\xA0\x80"), "the template is not UTF-8 text (invalid byte at offset 0)"},
        {gzip("<Ableton><LiveSet></Ableton>"), "the template is not valid XML ("},
        {gzip(""), "the template is not valid XML ("},
        {set_with("LiveSet>", "LiveSetX>"), "the template is not valid XML ("},
        {gzip("<Ableton><Other/></Ableton>"), "the template has no LiveSet element"},
        {gzip("<Ableton><LiveSet><NextPointeeId Value=\"1\"/></LiveSet></Ableton>"),
         "the template's LiveSet has no Tracks"},
        {gzip("<Ableton><LiveSet><Tracks/></LiveSet></Ableton>"),
         "the template's LiveSet has no NextPointeeId"},
        {set_with("Value=\"42\"", "Value=\"forty\""), "the template's NextPointeeId has no integer value"},
        {set_with("MinorVersion=\"12.0_12120\" Creator=\"Ableton Live 12.1.11\"",
                  "MinorVersion=\"10.0_377\" Creator=\"Ableton Live 10.1.30\""),
         "the template was saved by Live 10.1.30; save it again with Live 11 or 12"},
        {set_with("MinorVersion=\"12.0_12120\" Creator=\"Ableton Live 12.1.11\"", "MinorVersion=\"9.7_1\""),
         "the template was saved by Live 9.7; save it again with Live 11 or 12"},
    };
    for (const auto& [bytes, message] : cases)
    {
        const TemplateParse parsed = try_parse_template(bytes);
        EXPECT_FALSE(parsed.document) << message;
        // Compares the beginning only, since some messages go on with details in brackets.
        EXPECT_THAT(parsed.error, StartsWith(message));
    }
    EXPECT_TRUE(try_parse_template(set_with("12.0_12120", "11.0_433")).document);
}

TEST(TemplateReader, ReadsTemplateFiles)
{
    fixtures::TempDir temp;
    const auto path = test::write_template(temp.path() / "t.als", test::standard_template());
    EXPECT_TRUE(live_set_parts(*read_template(path)).tracks.child("MidiTrack"));
    // A file that cannot be read is reported with the same error type as a bad template.
    EXPECT_THROW(read_template(temp.path() / "missing.als"), TemplateError);
}

} // namespace
} // namespace ferrow::als
