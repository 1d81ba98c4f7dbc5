// Live's internal identifiers: integers in `Id` attributes and in the `Value` of `PointeeId`
// elements. Copies of tracks and clips get theirs shifted so that nothing in the set shares one.
// Shifted values outgrow 32 bits, so all arithmetic is 64-bit and checked.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace ferrow::als
{

// An identifier beyond 64 bits: the template's identifiers are too large to shift.
class IdentifierOverflow : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Clips, tracks, file references, warp markers and branch contexts keep their own `Id`: theirs
// count within their parent, not in the set's identifier space (their descendants are still shifted).
bool keeps_own_id(std::string_view tag);

// Adds `offset` to the integer `Id` of `element` and of every descendant (those that keep their own
// `Id` aside) and to the `Value` of every `PointeeId` (a missing `Value` counts as 0). Values that
// are no integer stay as they are. Returns the largest new value, 0 when nothing changed.
std::int64_t renumber_pointee_ids(pugi::xml_node element, std::int64_t offset);

// The largest identifier in use below and at `root`: integer `Id`s of elements that do not keep
// their own, and `PointeeId` values; 0 when there is none.
std::int64_t largest_identifier(pugi::xml_node root);

// The shift of the identifiers inside a clip built with `clip_id`: clip_id × 10000 + 1000000, so
// the clips of one export never overlap as long as a clip holds fewer than 10000 identifiers.
std::int64_t clip_identifier_offset(std::int64_t clip_id);

// a + b, or IdentifierOverflow.
std::int64_t checked_sum(std::int64_t a, std::int64_t b);

} // namespace ferrow::als
