// JSON for people: indented by two spaces, keys, strings, numbers and literals each in their colour.
#pragma once

#include "console/console.hpp"
#include "models/model_json.hpp"

#include <string_view>
#include <vector>

namespace ferrow::console
{

// The text of already formatted JSON cut into styled spans (newlines included).
std::vector<Span> json_spans(std::string_view json_text);

// `data` indented by two spaces, non-ASCII text kept as it is.
void print_json(const models::Json& data);

} // namespace ferrow::console
