/*
 * Strips blanks from text and cuts it into lines; `non_empty_lines` sends each line through
 * `trim`, which also drops the carriage return of a Windows line ending.
 */
#include "tui/text_lines.hpp"

namespace ferrow::tui
{

std::string trim(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
    {
        return {};
    }
    const std::size_t last = text.find_last_not_of(blanks);
    // For "  a b " first is 2 and last is 4, so three characters are kept.
    return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> non_empty_lines(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty())
    {
        const std::size_t end = text.find('\n');
        std::string line = trim(text.substr(0, end));
        if (!line.empty())
        {
            lines.push_back(std::move(line));
        }
        // A last line without a newline leaves nothing to read and ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return lines;
}

} // namespace ferrow::tui
