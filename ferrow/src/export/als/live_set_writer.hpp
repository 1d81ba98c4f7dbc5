// Writing a Live Set: the XML text Live expects, gzip-compressed, written whole or not at all.
#pragma once

#include <pugixml.hpp>

#include <filesystem>
#include <string>

namespace ferrow::als
{

// An XML declaration line (version "1.0", encoding "UTF-8"), a line break and the document as it
// stands: attributes in document order, whitespace as read, nothing re-indented.
std::string live_set_text(const pugi::xml_document& document);

// Creates the folder of `path` and replaces any file there with the gzip-compressed text.
void write_live_set(const std::filesystem::path& path, const pugi::xml_document& document);

} // namespace ferrow::als
