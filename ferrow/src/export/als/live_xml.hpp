// Finding and changing the values of a Live Set document. Live keeps almost every value in the
// `Value` attribute of a small element named after it (`<CurrentEnd Value="16"/>`).
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrow::als
{

// The child elements of `node` (the document keeps its whitespace text nodes for faithful output).
std::vector<pugi::xml_node> element_children(pugi::xml_node node);

// The element at `path` ("Loop/LoopEnd") below `node`, through first direct children only; empty
// when any step is missing.
pugi::xml_node child_at(pugi::xml_node node, std::string_view path);

// The first descendant of `node` (not `node` itself, in document order) named like the first step
// of `path` that has the rest of the path below it as direct children, and that rest: for
// "Name/EffectiveName" the first `EffectiveName` of a `Name` anywhere below.
pugi::xml_node first_below(pugi::xml_node node, std::string_view path);

// Every descendant named `name`, in document order.
std::vector<pugi::xml_node> all_below(pugi::xml_node node, std::string_view name);

// Sets the `Value` attribute of the element at `path`; does nothing when that element is missing.
void set_value(pugi::xml_node node, std::string_view path, std::string_view text);

// Sets attribute `name`, adding it after the existing ones when missing.
void set_attribute(pugi::xml_node node, const char* name, std::string_view text);

// An integer written as Live (and people) write it: optional spaces and sign, decimal digits;
// none for anything else, or beyond 64 bits.
std::optional<std::int64_t> read_integer(std::string_view text);

// The integer `Id` attribute of `node`, when it has a readable one.
std::optional<std::int64_t> integer_id(pugi::xml_node node);

// Values in the forms Live reads: the shortest decimal that reads back to the same double with at
// least one digit after the point ("4.0", "401.86593549679486", "1e-06"), plain integers, and
// "true"/"false".
std::string decimal_text(double value);
std::string integer_text(std::int64_t value);
std::string bool_text(bool value);

} // namespace ferrow::als
