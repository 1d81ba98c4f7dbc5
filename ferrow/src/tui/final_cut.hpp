// FINAL CUT's headers without the `null` macro they define, which breaks any later header that names
// something `null` (the JSON library's value types do).
#pragma once

#include <final/final.h>

#undef null
