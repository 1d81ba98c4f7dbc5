/*
 * Checks how identifiers in a Live Set tree are shifted by a fixed offset, how the largest one is
 * found, and how integers are read from attribute text. The first tests parse a small XML
 * fragment, renumber it in place and compare the raw text or the returned maximum; the last ones
 * cover the 64-bit limits and number parsing.
 */
#include "export/als/identifiers.hpp"
#include "export/als/live_xml.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

namespace ferrow::als
{
namespace
{

pugi::xml_document parsed(const char* xml)
{
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(xml));
    return document;
}

std::string text_of(const pugi::xml_node& node)
{
    std::ostringstream out;
    node.print(out, "", pugi::format_raw);
    return out.str();
}

TEST(Identifiers, ShiftEverythingButTheElementsThatCountLocally)
{
    // FileRef keeps its Id, yet Inner inside it moves to 1003: the exemption covers the element,
    // not its children. A PointeeId without a Value counts as 0 and becomes 1000, while "x" and
    // "y" stay because they are not integers. 4294967296 no longer fits 32 bits.
    pugi::xml_document document =
        parsed(R"(<AudioTrack Id="8"><Envelope Id="5"><PointeeId Value="7"/><PointeeId/></Envelope>)"
               R"(<FileRef Id="2"><Inner Id="3"/></FileRef><WarpMarker Id="0"/><AudioClip Id="1"/>)"
               R"(<Odd Id="x"/><PointeeId Value="y"/><Big Id="4294967296"/></AudioTrack>)");

    const std::int64_t largest = renumber_pointee_ids(document.first_child(), 1000);

    EXPECT_EQ(
        text_of(document.first_child()),
        R"(<AudioTrack Id="8"><Envelope Id="1005"><PointeeId Value="1007"/><PointeeId Value="1000"/>)"
        R"(</Envelope><FileRef Id="2"><Inner Id="1003"/></FileRef><WarpMarker Id="0"/><AudioClip Id="1"/>)"
        R"(<Odd Id="x"/><PointeeId Value="y"/><Big Id="4294968296"/></AudioTrack>)");
    EXPECT_EQ(largest, 4294968296);
    EXPECT_EQ(largest_identifier(document.first_child()), 4294968296);
}

TEST(Identifiers, LargestIsZeroWithoutIdentifiers)
{
    pugi::xml_document document = parsed(R"(<MidiClip Id="9"><KeyTracks/></MidiClip>)");
    // With nothing to shift the result is 0, not the offset 10; the clip's own Id 9 does not
    // count.
    EXPECT_EQ(renumber_pointee_ids(document.first_child(), 10), 0);
    EXPECT_EQ(largest_identifier(document.first_child()), 0);
}

TEST(Identifiers, RefuseToOverflow)
{
    // This Id lies 7 below the 64-bit maximum, so adding 100 has to throw instead of wrapping.
    pugi::xml_document document = parsed(R"(<Envelope Id="9223372036854775800"/>)");
    EXPECT_THROW(renumber_pointee_ids(document.first_child(), 100), IdentifierOverflow);
    EXPECT_THROW(clip_identifier_offset(std::numeric_limits<std::int64_t>::max() / 1000), IdentifierOverflow);
    EXPECT_EQ(clip_identifier_offset(3), 1030000);
}

TEST(Identifiers, ReadIntegersAsWritten)
{
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"12", 12},
        {" -7 ", -7},
        {"+3", 3},
        {"", std::nullopt},
        {"1.5", std::nullopt},
        {"+-3", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
    {
        EXPECT_EQ(read_integer(text), expected) << text;
    }
}

} // namespace
} // namespace ferrow::als
