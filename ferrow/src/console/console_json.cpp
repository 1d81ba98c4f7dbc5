/*
 * Colours JSON by a single pass over its formatted text, without parsing it again. `json_spans`
 * looks at the first character of each piece to choose string, number, word or single plain
 * character, and the pieces joined together give back the input exactly. `print_json` formats the
 * data, cuts it into spans and writes them in one go.
 */
#include "console/console_json.hpp"

#include <algorithm>
#include <cctype>

namespace ferrow::console
{
namespace
{

constexpr Style key_style = Style::bold | Style::blue;
constexpr Style string_style = Style::green;
constexpr Style number_style = Style::bold | Style::cyan;

// Returns the index just past the closing quote. A backslash skips two characters, so in `"a\"b"`
// the scan goes 1, 2, 4, 5 and returns 6. For an unclosed string the result is held to the text's
// length.
std::size_t string_end(std::string_view text, std::size_t start)
{
    std::size_t at = start + 1;
    while (at < text.size() && text[at] != '"')
    {
        at += text[at] == '\\' ? 2U : 1U;
    }
    return std::min(at + 1, text.size());
}

// Tells a key from a string value: only a key has a colon as its next non-space character.
bool followed_by_colon(std::string_view text, std::size_t at)
{
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0)
    {
        ++at;
    }
    return at < text.size() && text[at] == ':';
}

Style literal_style(std::string_view word)
{
    if (word == "true")
    {
        return Style::italic | Style::green;
    }
    if (word == "false")
    {
        return Style::italic | Style::red;
    }
    return Style::italic | Style::magenta;
}

// Accepts the characters of a number in any order, which is enough for text that is already valid
// JSON.
bool is_number_char(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '+' || c == '.' || c == 'e' ||
           c == 'E';
}

} // namespace

std::vector<Span> json_spans(std::string_view text)
{
    std::vector<Span> spans;
    std::size_t at = 0;
    while (at < text.size())
    {
        const char c = text[at];
        std::size_t end = at + 1;
        Style style = Style::plain;
        if (c == '"')
        {
            end = string_end(text, at);
            style = followed_by_colon(text, end) ? key_style : string_style;
        }
        else if (is_number_char(c))
        {
            while (end < text.size() && is_number_char(text[end]))
            {
                ++end;
            }
            style = number_style;
        }
        else if (std::isalpha(static_cast<unsigned char>(c)) != 0)
        {
            while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end])) != 0)
            {
                ++end;
            }
            style = literal_style(text.substr(at, end - at));
        }
        spans.push_back({std::string(text.substr(at, end - at)), style});
        // Each branch leaves `end` beyond `at`, so the loop always moves on.
        at = end;
    }
    return spans;
}

void print_json(const models::Json& data)
{
    OutputSink& sink = output();
    // Invalid UTF-8 is written as the replacement character; the default handler would throw.
    const std::string text = data.dump(2, ' ', false, models::Json::error_handler_t::replace);
    sink.write(render(json_spans(text), uses_colour(sink)) + "\n");
}

} // namespace ferrow::console
