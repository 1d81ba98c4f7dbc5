// Small text helpers the screens share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ferrow::tui
{

// Without the blanks (spaces, tabs, carriage returns, newlines) at either end.
std::string trim(std::string_view text);

// The lines of `text`, each trimmed, empty ones left out.
std::vector<std::string> non_empty_lines(std::string_view text);

} // namespace ferrow::tui
