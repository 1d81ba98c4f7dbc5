// The audio clip prototype used when a template holds no audio clip at all: a clip as Live 12
// writes it, whose file-dependent values every export overwrites.
#pragma once

#include <pugixml.hpp>

namespace ferrow::als
{

// Appends the built-in `AudioClip` to `parent` and returns it.
pugi::xml_node append_builtin_audio_clip(pugi::xml_node parent);

} // namespace ferrow::als
