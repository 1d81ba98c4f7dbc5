// FINAL CUT's headers, tamed: the Linux keyboard header they pull in defines P_ALL and friends as
// macros, which breaks <sys/wait.h> included after it, so that comes first; and they define `null`,
// which breaks any later header naming something `null` (the JSON library's value types do).
#pragma once

#include <sys/wait.h>

#include <final/final.h>

#undef null

#include <string>
#include <string_view>

namespace ferrow::tui
{

inline finalcut::FString to_fstring(std::string_view text)
{
    return finalcut::FString(std::string(text));
}

} // namespace ferrow::tui
