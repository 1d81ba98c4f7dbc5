/*
 * Keeps identifiers unique when parts of a set are copied. A walk over an element and its
 * descendants either shifts the Ids and PointeeId values by an offset or finds the largest in use,
 * and both walks skip the same tags. Because Ids and the PointeeId values move by the same amount,
 * links inside a copy still match. Sums and products are checked, and an overflow throws instead
 * of wrapping round.
 */
#include "export/als/identifiers.hpp"

#include "export/als/live_xml.hpp"

#include <algorithm>
#include <array>

namespace ferrow::als
{
namespace
{

// Ids on these tags are neither shifted nor counted towards the largest. Those of WarpMarker, for
// one, simply count from 0 within each clip's list.
constexpr std::array<std::string_view, 7> own_id_tags = {
    "FileRef", "MidiClip", "AudioClip", "MidiTrack", "AudioTrack", "WarpMarker", "BranchSourceContext"};

constexpr std::string_view pointee_tag = "PointeeId";

IdentifierOverflow overflow()
{
    return IdentifierOverflow("the template's identifiers are too large to give copies unique ones");
}

std::int64_t checked_product(std::int64_t a, std::int64_t b)
{
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product))
    {
        throw overflow();
    }
    return product;
}

// Calls `visit` for `root` and every element below it, in document order.
template <typename Visit>
void visit_elements(pugi::xml_node root, Visit&& visit)
{
    // find_node starts below the root, so the root needs its own visit. Returning false from the
    // predicate keeps the search going to the last node.
    visit(root);
    root.find_node(
        [&](pugi::xml_node node)
        {
            if (node.type() == pugi::node_element)
            {
                visit(node);
            }
            return false;
        });
}

} // namespace

bool keeps_own_id(std::string_view tag)
{
    return std::find(own_id_tags.begin(), own_id_tags.end(), tag) != own_id_tags.end();
}

std::int64_t checked_sum(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
    {
        throw overflow();
    }
    return sum;
}

std::int64_t renumber_pointee_ids(pugi::xml_node element, std::int64_t offset)
{
    // Stays 0 when nothing is shifted, so a caller can take the maximum over several results.
    std::int64_t largest = 0;
    visit_elements(element,
                   [&](pugi::xml_node node)
                   {
                       const std::string_view tag = node.name();
                       if (!keeps_own_id(tag))
                       {
                           if (const auto id = integer_id(node))
                           {
                               const std::int64_t shifted = checked_sum(*id, offset);
                               set_attribute(node, "Id", integer_text(shifted));
                               largest = std::max(largest, shifted);
                           }
                       }
                       // Not an else branch: a PointeeId element can have its Id shifted above and
                       // its Value shifted here.
                       if (tag == pointee_tag)
                       {
                           const pugi::xml_attribute value = node.attribute("Value");
                           // A missing Value counts as 0 and so becomes the offset itself, while
                           // text that is not an integer is left as it stands.
                           const auto pointee = value ? read_integer(value.value()) : std::int64_t{0};
                           if (pointee)
                           {
                               const std::int64_t shifted = checked_sum(*pointee, offset);
                               set_attribute(node, "Value", integer_text(shifted));
                               largest = std::max(largest, shifted);
                           }
                       }
                   });
    return largest;
}

std::int64_t largest_identifier(pugi::xml_node root)
{
    std::int64_t largest = 0;
    visit_elements(root,
                   [&](pugi::xml_node node)
                   {
                       const std::string_view tag = node.name();
                       if (!keeps_own_id(tag))
                       {
                           // Falling back to the current largest makes an element without a
                           // readable Id change nothing.
                           largest = std::max(largest, integer_id(node).value_or(largest));
                       }
                       if (tag == pointee_tag)
                       {
                           largest = std::max(
                               largest, read_integer(node.attribute("Value").value()).value_or(largest));
                       }
                   });
    return largest;
}

std::int64_t clip_identifier_offset(std::int64_t clip_id)
{
    // Each clip gets a block of 10000: clip 3 has offset 1030000 and clip 4 has 1040000, so Id 42
    // becomes 1030042 and 1040042. Copies of one prototype stay apart as long as its identifiers
    // span less than 10000.
    return checked_sum(checked_product(clip_id, 10000), 1000000);
}

} // namespace ferrow::als
