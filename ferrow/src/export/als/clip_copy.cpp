/*
 * Makes a clip by copying a prototype and overwriting parts of the copy, so the prototype itself
 * stays unchanged and can serve again. append_clip_copy comes first, and the span and look are
 * then written to the node it returns.
 */
#include "export/als/clip_copy.hpp"

#include "export/als/identifiers.hpp"
#include "export/als/live_xml.hpp"

namespace ferrow::als
{

pugi::xml_node append_clip_copy(pugi::xml_node parent, pugi::xml_node prototype, std::int64_t clip_id)
{
    pugi::xml_node clip = parent.append_copy(prototype);
    set_attribute(clip, "Id", integer_text(clip_id));
    // The clip's own Id, set just above, survives this step because AudioClip and MidiClip are
    // among the tags that renumbering skips.
    renumber_pointee_ids(clip, clip_identifier_offset(clip_id));
    set_attribute(clip, "Time", "0");
    return clip;
}

void set_clip_span(pugi::xml_node clip, double end_beats)
{
    // One text serves every end value, so they agree to the last digit.
    const std::string end = decimal_text(end_beats);
    set_value(clip, "CurrentStart", "0");
    set_value(clip, "CurrentEnd", end);
    set_value(clip, "Loop/LoopStart", "0");
    set_value(clip, "Loop/LoopEnd", end);
    set_value(clip, "Loop/StartRelative", "0");
    set_value(clip, "Loop/OutMarker", end);
    set_value(clip, "Loop/HiddenLoopStart", "0");
    set_value(clip, "Loop/HiddenLoopEnd", end);
    set_value(clip, "ScrollerTimePreserver/LeftTime", "0");
    set_value(clip, "ScrollerTimePreserver/RightTime", end);
    set_value(clip, "FreezeStart", "0");
    set_value(clip, "FreezeEnd", "0");
    set_value(clip, "IsWarped", bool_text(true));
    set_value(clip, "TakeId", "1");
}

void set_clip_look(pugi::xml_node clip, std::string_view name, std::int64_t colour)
{
    set_value(clip, "Name", name);
    set_value(clip, "Color", integer_text(colour));
}

} // namespace ferrow::als
