#include "state/StateJson.h"

#include "package/LenientJson.h"

using namespace LenientJson;

namespace StateJson
{
namespace
{
juce::var makeObject()
{
    return juce::var(new juce::DynamicObject());
}
} // namespace

void addMidiAssignment(juce::DynamicObject& object, const MidiAssignment& assignment)
{
    static const char* const kindNames[] = {"none", "cc", "note"};
    object.setProperty("kind", kindNames[static_cast<int>(assignment.kind)]);
    object.setProperty("channel", assignment.channel);
    object.setProperty("number", assignment.number);
}

MidiAssignment midiAssignmentFrom(const juce::var& value)
{
    if (!isJsonObject(value))
        return {};
    const auto kindText = readText(value, "kind");
    MidiAssignment assignment;
    assignment.kind = kindText == "cc"     ? MidiAssignment::Kind::cc
                      : kindText == "note" ? MidiAssignment::Kind::note
                                           : MidiAssignment::Kind::none;
    assignment.channel = juce::jlimit(1, 16, readInt(value, "channel"));
    assignment.number = juce::jlimit(-1, 127, readInt(value, "number"));
    return assignment;
}

juce::var controlsToJson(const std::vector<HardwareControl>& controls)
{
    juce::Array<juce::var> array;
    for (const auto& control : controls)
    {
        auto object = makeObject();
        auto assignment = makeObject();
        addMidiAssignment(*assignment.getDynamicObject(), control.assignment);
        object.getDynamicObject()->setProperty("id", control.id);
        object.getDynamicObject()->setProperty("value", static_cast<double>(control.value));
        object.getDynamicObject()->setProperty("assignment", assignment);
        array.add(object);
    }
    return array;
}

void applyControls(std::vector<HardwareControl>& controls, const juce::var& controlObjects)
{
    for (const auto& object : objectsIn(controlObjects))
    {
        const auto id = readText(object, "id");
        const auto found = std::find_if(controls.begin(), controls.end(),
                                        [&id](const HardwareControl& control) { return control.id == id; });
        if (found == controls.end())
            continue;
        found->value = juce::jlimit(0.0f, 1.0f, static_cast<float>(readDouble(object, "value")));
        found->assignment = midiAssignmentFrom(object["assignment"]);
    }
}

juce::var presetToJson(const PresetSlot& slot)
{
    auto preset = makeObject();
    auto* object = preset.getDynamicObject();
    object->setProperty("saved", slot.saved);
    object->setProperty("manifest", slot.manifest);
    object->setProperty("bank", slot.bank);
    object->setProperty("quantizationBeats", slot.quantizationBeats);
    object->setProperty("stutter", slot.stutter);
    object->setProperty("controls", controlsToJson(slot.controls));
    object->setProperty("velocity", VelocityCurves::name(slot.velocity));
    return preset;
}

PresetSlot presetFrom(const juce::var& value, const std::vector<HardwareControl>& currentControls)
{
    PresetSlot slot;
    if (!isJsonObject(value))
        return slot;
    slot.saved = readBool(value, "saved");
    slot.manifest = readText(value, "manifest");
    slot.bank = readInt(value, "bank");
    slot.quantizationBeats = readDouble(value, "quantizationBeats");
    slot.stutter = readBool(value, "stutter");
    slot.controls = currentControls;
    applyControls(slot.controls, value["controls"]);
    slot.velocity = VelocityCurves::fromName(readText(value, "velocity"));
    return slot;
}
} // namespace StateJson
