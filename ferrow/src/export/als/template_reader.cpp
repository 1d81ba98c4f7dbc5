/*
 * Turns the bytes of a template into a checked XML document. The stages run in a fixed order, each
 * relying on the one before: unpacking, the UTF-8 check, removal of the byte order mark, XML
 * parsing, the search for the required elements, and the version check. A failed check throws a
 * TemplateError, which try_parse_template turns into text. read_template just fetches the bytes
 * and passes them on to the same path.
 */
#include "export/als/template_reader.hpp"

#include "export/als/gzip_codec.hpp"
#include "export/als/live_xml.hpp"

#include <fstream>
#include <optional>

namespace ferrow::als
{
namespace
{

constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";
constexpr std::int64_t oldest_supported_live = 11;

// The offset of the first byte that breaks UTF-8 (overlong forms, surrogates and values beyond
// U+10FFFF included); none for valid text.
std::optional<std::size_t> invalid_utf8_at(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size())
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        // Lead bytes 0xC0 and 0xC1 are left out because they could only begin overlong forms of
        // ASCII; continuation bytes in lead position are rejected below as well.
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            length = 2;
            code = lead & 0x1Fu;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            length = 3;
            code = lead & 0x0Fu;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            length = 4;
            code = lead & 0x07u;
        }
        else
        {
            return i;
        }
        // The text ends inside a sequence; without this check the loop below would read past the
        // end.
        if (i + length > text.size())
        {
            return i;
        }
        for (std::size_t k = 1; k < length; ++k)
        {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u)
            {
                return i;
            }
            // Each continuation byte adds six bits: E2 82 AC starts with 0x2, becomes 0x82 and
            // ends as 0x20AC.
            code = (code << 6) | (next & 0x3Fu);
        }
        // The smallest value that needs this length. E0 80 80 decodes to 0, below 0x800, and is
        // overlong; ED A0 80 decodes to the surrogate 0xD800, and F4 90 80 80 to 0x110000, beyond
        // the last code point.
        const char32_t smallest = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        {
            return i;
        }
        i += length;
    }
    return std::nullopt;
}

std::string_view without_bom(std::string_view text)
{
    if (text.substr(0, utf8_bom.size()) == utf8_bom)
    {
        text.remove_prefix(utf8_bom.size());
    }
    return text;
}

std::string unpacked_text(std::string_view bytes)
{
    std::string text;
    try
    {
        text = gunzip(bytes);
    }
    catch (const GzipError& error)
    {
        throw TemplateError(std::string("the template is not a gzip-compressed Live Set (") + error.what() +
                            ")");
    }
    // Runs on the text with its byte order mark still in place, so the reported offset counts
    // those three bytes.
    if (const auto at = invalid_utf8_at(text))
    {
        throw TemplateError("the template is not UTF-8 text (invalid byte at offset " + std::to_string(*at) +
                            ")");
    }
    return text;
}

// The Live version in words: "10.1.30" from the creator "Ableton Live 10.1.30", else the release
// part of the minor version ("10.0" of "10.0_377").
std::string saved_by(pugi::xml_node root)
{
    constexpr std::string_view live_prefix = "Ableton Live ";
    const std::string_view creator = root.attribute("Creator").value();
    // The creator has to go on after the prefix; otherwise the message would name an empty
    // version, so the minor version is used instead.
    if (creator.substr(0, live_prefix.size()) == live_prefix && creator.size() > live_prefix.size())
    {
        return std::string(creator.substr(live_prefix.size()));
    }
    const std::string_view minor = root.attribute("MinorVersion").value();
    return std::string(minor.substr(0, minor.find('_')));
}

// Live 10 sets keep file references without `Path` (their `RelativePath` holds elements), so a
// clip built from them would keep pointing at the template's own samples.
void require_supported_version(pugi::xml_node root)
{
    const std::string_view minor = root.attribute("MinorVersion").value();
    // "10.0_377" gives 10 and is refused. A missing or unreadable major number gives no value, and
    // the set is let through.
    const auto major = read_integer(minor.substr(0, minor.find('.')));
    if (major && *major < oldest_supported_live)
    {
        throw TemplateError("the template was saved by Live " + saved_by(root) +
                            "; save it again with Live 11 or 12");
    }
}

} // namespace

// Checks from the outside in, so the error names the outermost missing element; for an empty
// document that is LiveSet. The returned handles point into the document and are valid only as
// long as it lives.
LiveSetParts live_set_parts(const pugi::xml_document& document)
{
    LiveSetParts parts;
    parts.root = document.document_element();
    parts.live_set = parts.root.child("LiveSet");
    if (!parts.live_set)
    {
        throw TemplateError("the template has no LiveSet element");
    }
    parts.tracks = parts.live_set.child("Tracks");
    if (!parts.tracks)
    {
        throw TemplateError("the template's LiveSet has no Tracks");
    }
    parts.next_pointee_id = parts.live_set.child("NextPointeeId");
    if (!parts.next_pointee_id)
    {
        throw TemplateError("the template's LiveSet has no NextPointeeId");
    }
    // A missing attribute reads as empty text, which is not an integer, so it ends in this error
    // too.
    if (!read_integer(parts.next_pointee_id.attribute("Value").value()))
    {
        throw TemplateError("the template's NextPointeeId has no integer value");
    }
    return parts;
}

std::unique_ptr<pugi::xml_document> parse_template(std::string_view bytes)
{
    const std::string text = unpacked_text(bytes);
    const std::string_view xml = without_bom(text);
    auto document = std::make_unique<pugi::xml_document>();
    // load_buffer copies its input, so the document may outlive the local text. By default pugixml
    // drops text nodes made of whitespace alone; parse_ws_pcdata keeps them.
    const pugi::xml_parse_result parsed = document->load_buffer(
        xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
    if (!parsed)
    {
        throw TemplateError(std::string("the template is not valid XML (") + parsed.description() +
                            " at offset " + std::to_string(parsed.offset) + ")");
    }
    // Called only for its checks; the parts are dropped, and callers look them up again on the
    // returned document.
    live_set_parts(*document);
    require_supported_version(document->document_element());
    return document;
}

// Catches std::exception and not just TemplateError, so a failed allocation while parsing is
// reported as text as well.
TemplateParse try_parse_template(std::string_view bytes) noexcept
{
    try
    {
        return {parse_template(bytes), {}};
    }
    catch (const std::exception& error)
    {
        return {nullptr, error.what()};
    }
}

std::unique_ptr<pugi::xml_document> read_template(const std::filesystem::path& path)
{
    // Opened at the end so that the position gives the file's size; a file that fails to open gets
    // size -1.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    std::string bytes(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A read that comes up short sets the stream's fail state and is caught here. An empty file
    // passes and is left to parse_template.
    if (size < 0 || !in)
    {
        throw TemplateError("cannot read the template " + path.string());
    }
    return parse_template(bytes);
}

} // namespace ferrow::als
