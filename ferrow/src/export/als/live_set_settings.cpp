#include "export/als/live_set_settings.hpp"

#include "export/als/live_xml.hpp"

#include <fmt/format.h>

#include <array>
#include <bit>

namespace ferrow::als
{
namespace
{

// Live writes an envelope's initial value this far before the song start.
constexpr const char* since_long_before_start = "-63072000";

constexpr std::array<const char*, 3> live12_only_attributes = {
    "SelectedToolPanel", "SelectedTransformationName", "SelectedGeneratorName"};

void add_event(pugi::xml_node events, const char* kind, const char* id, const char* time,
               const std::string& value)
{
    pugi::xml_node event = events.append_child(kind);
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

// Sets the first `{parameter}/Manual` below `LiveSet` to `value`, and replaces the events of every
// automation envelope of that parameter (found by the `Id` of its first AutomationTarget) with one
// constant `kind` event from long before the song start.
void set_constant(pugi::xml_node live_set, const std::string& parameter, const char* kind,
                  const std::string& value)
{
    if (pugi::xml_node manual = first_below(live_set, parameter + "/Manual"))
    {
        set_attribute(manual, "Value", value);
    }
    const pugi::xml_attribute target = first_below(live_set, parameter + "/AutomationTarget").attribute("Id");
    if (!target)
    {
        return;
    }
    for (pugi::xml_node envelope : all_below(live_set, "AutomationEnvelope"))
    {
        const pugi::xml_node pointee = first_below(envelope, "PointeeId");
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
        add_event(events, kind, "0", since_long_before_start, value);
        add_event(events, kind, "1", "0", value);
    }
}

} // namespace

// Six decimals whatever the value: 128.5 gives "128.500000".
std::string tempo_text(double tempo)
{
    return fmt::format("{:.6f}", tempo);
}

std::string time_signature_value(const models::Meter& meter)
{
    const int denominator_power = std::countr_zero(static_cast<unsigned>(models::denominator_of(meter)));
    return std::to_string(99 * denominator_power + models::numerator_of(meter) - 1);
}

void set_tempo(pugi::xml_node live_set, double tempo)
{
    set_constant(live_set, "Tempo", "FloatEvent", tempo_text(tempo));
}

void set_time_signature(pugi::xml_node live_set, const models::Meter& meter)
{
    set_constant(live_set, "TimeSignature", "EnumEvent", time_signature_value(meter));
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
