// What audio and MIDI clips share: a clip is a copy of a Live-written prototype, with its own
// identifiers and a span of `end` beats from the clip start.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string_view>

namespace ferrow::als
{

// Appends a deep copy of `prototype` to `parent`, gives it the `Id` `clip_id`, shifts its
// identifiers by the clip offset and places it at time 0. Returns the copy.
pugi::xml_node append_clip_copy(pugi::xml_node parent, pugi::xml_node prototype, std::int64_t clip_id);

// Start, loop, scroller and freeze values for a warped clip of `end_beats` beats.
void set_clip_span(pugi::xml_node clip, double end_beats);

// The clip's `Name` and `Color` (Live's colour index).
void set_clip_look(pugi::xml_node clip, std::string_view name, std::int64_t colour);

} // namespace ferrow::als
