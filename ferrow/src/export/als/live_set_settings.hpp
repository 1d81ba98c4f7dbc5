// Set-wide changes: the song tempo and time signature, and the attributes that let a Live 11 open a Live 12
// template.
#pragma once

#include "models/time_signature.hpp"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace ferrow::als
{

// "120.000000": the tempo as the set stores it.
std::string tempo_text(double tempo);

// Sets the first `Tempo/Manual` below `LiveSet` to the tempo, and replaces the events of every
// automation envelope of the tempo (found by the `Id` of the first `Tempo/AutomationTarget`) with
// one constant value from long before the song start.
void set_tempo(pugi::xml_node live_set, double tempo);

// "201" for 4/4, "302" for 6/8: Live stores a time signature as 99 × log2(denominator) +
// numerator − 1.
std::string time_signature_value(const models::Meter& meter);

// The same for the set's time signature (`TimeSignature` below `LiveSet`, events `EnumEvent`).
// A template without one is left as it is.
void set_time_signature(pugi::xml_node live_set, const models::Meter& meter);

// For version 11: the root's MinorVersion, SchemaChangeCount and Creator of Live 11, and the
// attributes only Live 12 knows removed everywhere. Any other version leaves the set as it is.
void apply_version(pugi::xml_node root, std::int64_t ableton_version);

} // namespace ferrow::als
