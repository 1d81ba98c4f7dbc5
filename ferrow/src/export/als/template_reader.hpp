// Reading a Live-authored template set: gzip, UTF-8 text, XML, and the parts every export needs.
// Template bytes come from users, so every way they can be wrong ends in a TemplateError that
// says what is wrong, never in a crash; try_parse_template is the entry point for fuzzing.
#pragma once

#include <pugixml.hpp>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ferrow::als
{

class TemplateError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The elements of a set that every export works on.
struct LiveSetParts
{
    pugi::xml_node root;            // `Ableton`
    pugi::xml_node live_set;        // `LiveSet`, a child of the root
    pugi::xml_node tracks;          // `Tracks`, a child of `LiveSet`
    pugi::xml_node next_pointee_id; // `NextPointeeId`, a child of `LiveSet`, with an integer `Value`
};

// Finds the parts; throws TemplateError naming the first one that is missing.
LiveSetParts live_set_parts(const pugi::xml_document& document);

// The document of gzip-compressed template bytes. The whitespace between elements is kept, so a
// written set differs from its template only where the export changed it. Throws TemplateError
// when the bytes are not gzip, not UTF-8 or not XML, when a part is missing, or when the set was
// saved by Live 10 or earlier (whose file references the export cannot rewrite).
std::unique_ptr<pugi::xml_document> parse_template(std::string_view bytes);

// parse_template without exceptions: the document, or no document and the error's text.
struct TemplateParse
{
    std::unique_ptr<pugi::xml_document> document;
    std::string error;
};
TemplateParse try_parse_template(std::string_view bytes) noexcept;

// parse_template on a file's bytes; an unreadable file is a TemplateError too.
std::unique_ptr<pugi::xml_document> read_template(const std::filesystem::path& path);

} // namespace ferrow::als
