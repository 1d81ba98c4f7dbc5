/*
 * Rewrites settings that belong to the set as a whole. The tempo is stored both as a plain value
 * and as automation, and the two are changed together so that old automation cannot override the
 * new tempo. The version change edits the root's attributes and then strips three attribute names
 * from the whole tree.
 */
#include "export/als/live_set_settings.hpp"

#include "export/als/live_xml.hpp"

#include <fmt/format.h>

#include <array>

namespace ferrow::als
{
namespace
{

// Live writes an envelope's initial value this far before the song start.
constexpr const char* since_long_before_start = "-63072000";

constexpr std::array<const char*, 3> live12_only_attributes = {
    "SelectedToolPanel", "SelectedTransformationName", "SelectedGeneratorName"};

void add_float_event(pugi::xml_node events, const char* id, const char* time, const std::string& value)
{
    pugi::xml_node event = events.append_child("FloatEvent");
    event.append_attribute("Id").set_value(id);
    event.append_attribute("Time").set_value(time);
    event.append_attribute("Value").set_value(value.c_str());
}

// find_node visits descendants but not the node it is called on, so the root is stripped
// separately.
void remove_attributes_everywhere(pugi::xml_node root)
{
    const auto strip = [](pugi::xml_node node)
    {
        for (const char* name : live12_only_attributes)
        {
            node.remove_attribute(name);
        }
    };
    strip(root);
    root.find_node(
        [&](pugi::xml_node node)
        {
            strip(node);
            // Returning false means "not found", which keeps the search going through the whole
            // tree.
            return false;
        });
}

} // namespace

// Six decimals whatever the value: 128.5 gives "128.500000".
std::string tempo_text(double tempo)
{
    return fmt::format("{:.6f}", tempo);
}

void set_tempo(pugi::xml_node live_set, double tempo)
{
    const std::string value = tempo_text(tempo);
    if (pugi::xml_node manual = first_below(live_set, "Tempo/Manual"))
    {
        set_attribute(manual, "Value", value);
    }
    const pugi::xml_attribute target = first_below(live_set, "Tempo/AutomationTarget").attribute("Id");
    // Without a target `Id` no envelope can be recognised as the tempo's, so automation stays as
    // it is.
    if (!target)
    {
        return;
    }
    for (pugi::xml_node envelope : all_below(live_set, "AutomationEnvelope"))
    {
        const pugi::xml_node pointee = first_below(envelope, "PointeeId");
        // The identifiers are compared as text, not as numbers.
        if (!pointee || std::string_view(pointee.attribute("Value").value()) != target.value())
        {
            continue;
        }
        pugi::xml_node events = first_below(envelope, "Events");
        if (!events)
        {
            continue;
        }
        while (events.first_child())
        {
            events.remove_child(events.first_child());
        }
        // Two events of equal value, one long before the start and one at time 0, hold the tempo
        // constant.
        add_float_event(events, "0", since_long_before_start, value);
        add_float_event(events, "1", "0", value);
    }
}

void apply_version(pugi::xml_node root, std::int64_t ableton_version)
{
    if (ableton_version != 11)
    {
        return;
    }
    set_attribute(root, "MinorVersion", "11.0_433");
    set_attribute(root, "SchemaChangeCount", "6");
    set_attribute(root, "Creator", "Ableton Live 11.0.12");
    remove_attributes_everywhere(root);
}

} // namespace ferrow::als
