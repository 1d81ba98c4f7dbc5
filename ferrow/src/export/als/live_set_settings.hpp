// Set-wide changes: the song tempo, and the attributes that let a Live 11 open a Live 12 template.
#pragma once

#include <pugixml.hpp>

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

// For version 11: the root's MinorVersion, SchemaChangeCount and Creator of Live 11, and the
// attributes only Live 12 knows removed everywhere. Any other version leaves the set as it is.
void apply_version(pugi::xml_node root, std::int64_t ableton_version);

} // namespace ferrow::als
