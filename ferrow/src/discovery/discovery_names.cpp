#include "discovery/discovery_names.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>

namespace ferrow::discovery
{
namespace
{

using models::StemType;

// Keys must be lower case, because callers lower the name before they search. The table is built
// on the first call and shared afterwards.
const std::map<std::string, StemType, std::less<>>& stem_name_map()
{
    static const std::map<std::string, StemType, std::less<>> map = {
        {"drums", StemType::DRUMS},
        {"drum", StemType::DRUMS},
        {"bass", StemType::BASS},
        {"vocals", StemType::VOCALS},
        {"vocal", StemType::VOCALS},
        {"lead vocals", StemType::VOCALS},
        {"lead vocal", StemType::VOCALS},
        {"backing_vocals", StemType::BACKING_VOCALS},
        {"backing vocals", StemType::BACKING_VOCALS},
        {"backing vocal", StemType::BACKING_VOCALS},
        {"synth", StemType::SYNTH},
        {"synths", StemType::SYNTH},
        {"fx", StemType::FX},
        {"effects", StemType::FX},
        {"sfx", StemType::FX},
        {"percussion", StemType::PERCUSSION},
        {"perc", StemType::PERCUSSION},
        {"sample", StemType::SAMPLE},
        {"samples", StemType::SAMPLE},
        {"guitar", StemType::GUITAR},
        {"guitars", StemType::GUITAR},
        {"gtr", StemType::GUITAR},
        {"strings", StemType::STRINGS},
        {"string", StemType::STRINGS},
        {"brass", StemType::BRASS},
        {"horns", StemType::BRASS},
        {"woodwinds", StemType::WOODWINDS},
        {"woodwind", StemType::WOODWINDS},
        {"keyboard", StemType::KEYBOARD},
        {"keys", StemType::KEYBOARD},
        {"piano", StemType::PIANO},
        {"organ", StemType::ORGAN},
        {"pad", StemType::PAD},
        {"pads", StemType::PAD},
        {"lead", StemType::LEAD},
        {"leads", StemType::LEAD},
    };
    return map;
}

// Matched exactly, case included: " Stems" and " stems" are both listed, but " STEMS" is not
// stripped.
constexpr std::array<std::string_view, 8> stems_folder_suffixes = {
    " stems", " stem", " Stems", " Stem", " - stems", " - Stems", "_stems", "_Stems"};
// The forms with a hyphen must precede the bare ones: taking " remix" off "Song - remix" first
// would leave "Song -".
constexpr std::array<std::string_view, 4> remix_suffixes = {" - remix", " - Remix", " remix", " Remix"};
constexpr std::array<std::string_view, 6> skipped_folder_names = {".git",      ".venv",       "venv",
                                                                  "processed", "__pycache__", "node_modules"};

// Direct comparison is independent of the locale and accepts the bytes of UTF-8 names, which can
// be negative as char and are then invalid arguments for std::isspace.
bool is_whitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view trim_chars(std::string_view text, std::string_view chars)
{
    const auto first = text.find_first_not_of(chars);
    // Text made up only of trimmed characters ends here, so the search from the back below always
    // finds something.
    if (first == std::string_view::npos)
    {
        return {};
    }
    return text.substr(first, text.find_last_not_of(chars) - first + 1);
}

std::string_view trim_trailing_whitespace(std::string_view text)
{
    while (!text.empty() && is_whitespace(text.back()))
    {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<StemType> lookup(const std::string& candidate)
{
    const auto& map = stem_name_map();
    if (const auto found = map.find(candidate); found != map.end())
    {
        return found->second;
    }
    // The replacement goes one way, from spaces to underscores; an underscore in the name is never
    // tried as a space.
    std::string underscored = candidate;
    std::replace(underscored.begin(), underscored.end(), ' ', '_');
    if (const auto found = map.find(underscored); found != map.end())
    {
        return found->second;
    }
    return std::nullopt;
}

// Contents of the groups "(...)" that hold no parentheses themselves, last group first.
std::vector<std::string_view> innermost_groups_last_first(std::string_view name)
{
    std::vector<std::string_view> groups;
    std::size_t open = std::string_view::npos;
    for (std::size_t i = 0; i < name.size(); ++i)
    {
        if (name[i] == '(')
        {
            // A second "(" replaces the first, so "(a (Drums) b)" yields only "Drums"; the outer
            // ")" then finds no open group. "Song (Live) (Drums)" yields "Drums", then "Live".
            open = i;
        }
        else if (name[i] == ')' && open != std::string_view::npos)
        {
            groups.push_back(name.substr(open + 1, i - open - 1));
            open = std::string_view::npos;
        }
    }
    std::reverse(groups.begin(), groups.end());
    return groups;
}

// The name without a final "(...)" group, when that group's contents classify to `type`.
std::optional<std::string_view> without_trailing_group_of(std::string_view name, StemType type)
{
    const std::string_view body = trim_trailing_whitespace(name);
    if (body.empty() || body.back() != ')')
    {
        return std::nullopt;
    }
    // Searching for either parenthesis detects nesting: if a ")" comes first from the back, the
    // final group holds another and is left alone. For a lone ")" the position wraps to a huge
    // value, the search starts at the end and finds that same ")", so the next test rejects it.
    const auto open = body.find_last_of("()", body.size() - 2);
    if (open == std::string_view::npos || body[open] != '(')
    {
        return std::nullopt;
    }
    // In "Song (Drums)" the body has 12 characters and the group opens at 5, so 12 - 5 - 2 = 5
    // characters from index 6 give "Drums".
    if (classify_stem_name(body.substr(open + 1, body.size() - open - 2)) != type)
    {
        return std::nullopt;
    }
    return trim_trailing_whitespace(body.substr(0, open));
}

} // namespace

std::string to_lower_ascii(std::string_view text)
{
    std::string lower(text);
    // Bytes outside A to Z pass unchanged, so UTF-8 text stays intact and the length is the same.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

std::string_view trim_whitespace(std::string_view text)
{
    return trim_chars(text, " \t\n\v\f\r");
}

std::span<const std::string_view> audio_extensions()
{
    static constexpr std::array<std::string_view, 6> extensions = {".aif", ".aiff", ".flac",
                                                                   ".mp3", ".ogg",  ".wav"};
    return extensions;
}

bool has_audio_extension(const std::filesystem::path& path)
{
    const auto extension = to_lower_ascii(path.extension().string());
    const auto extensions = audio_extensions();
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

bool has_midi_extension(const std::filesystem::path& path)
{
    const auto extension = to_lower_ascii(path.extension().string());
    return extension == ".mid" || extension == ".midi";
}

// Needs digits, white space and a name, in that order. "5 Backing Vocals" has its digits end at 1
// and its space at 2, which gives track 5; "12Drums" has no space and "5 " no name, so both give
// nothing.
std::optional<NumberedStem> parse_numbered_stem(std::string_view stem)
{
    const auto digits_end =
        static_cast<std::size_t>(std::find_if_not(stem.begin(), stem.end(), is_digit) - stem.begin());
    const auto space_end = static_cast<std::size_t>(
        std::find_if_not(stem.begin() + static_cast<std::ptrdiff_t>(digits_end), stem.end(), is_whitespace) -
        stem.begin());
    std::size_t name_start = space_end;
    if (name_start == stem.size() && space_end - digits_end >= 2)
    {
        name_start = stem.size() - 1; // a run of white space still leaves its last character as the name
    }
    const std::string_view name = stem.substr(name_start);
    if (digits_end == 0 || name_start == digits_end || name.empty() ||
        name.find('\n') != std::string_view::npos)
    {
        return std::nullopt;
    }
    NumberedStem numbered{0, std::string(name)};
    const auto [end, error] = std::from_chars(stem.data(), stem.data() + digits_end, numbered.track_number);
    // Only digits reach from_chars, so an error means that the number does not fit in 64 bits.
    // Leading zeros are fine: "01" is track 1.
    if (error != std::errc())
    {
        return std::nullopt;
    }
    return numbered;
}

StemType classify_stem_name(std::string_view name)
{
    if (const auto type = lookup(to_lower_ascii(trim_whitespace(name))))
    {
        return *type;
    }
    // Reached only when the whole name is unknown. In "Song (Drums) (Live)" the group "Live" is
    // not in the table, so "Drums" decides.
    for (const auto group : innermost_groups_last_first(name))
    {
        if (const auto type = lookup(to_lower_ascii(trim_whitespace(group))))
        {
            return *type;
        }
    }
    return StemType::OTHER;
}

models::StemType classify_midi_name(std::string_view name, std::string_view song_title)
{
    const models::StemType whole = classify_stem_name(name);
    const std::string_view title = trim_whitespace(song_title);
    // Besides settling names that need no title, this guarantees a character after the title,
    // which name[title.size()] below reads.
    if (whole != models::StemType::OTHER || title.empty() || name.size() <= title.size())
        return whole;
    const bool starts_with_title = to_lower_ascii(name.substr(0, title.size())) == to_lower_ascii(title);
    // The separator keeps a longer word from passing as the title: with "Velvet Static", the name
    // "Velvet Statics Drums" is not split.
    const bool separated = std::string_view(" \t-_").find(name[title.size()]) != std::string_view::npos;
    if (!starts_with_title || !separated)
        return whole;
    // For "Velvet Static - Drums" the rest is " - Drums", trimmed to "Drums".
    return classify_stem_name(trim_chars(name.substr(title.size()), " \t-_"));
}

std::string sanitize_title(std::string_view name)
{
    const StemType type = classify_stem_name(name);
    // Only a recognised instrument group is dropped, so "Song (Live)" keeps its group. "Song -
    // Remix (Drums)" loses the group here and the suffix below, leaving "Song". A bare "Drums" has
    // no group and stays as it is.
    if (type != StemType::OTHER && type != StemType::FULL_MIX)
    {
        name = without_trailing_group_of(name, type).value_or(name);
    }
    for (const auto suffix : remix_suffixes)
    {
        if (name.ends_with(suffix))
        {
            name.remove_suffix(suffix.size());
        }
    }
    return std::string(trim_whitespace(name));
}

std::vector<std::string> title_candidates_for_directory(std::string_view folder_name)
{
    const std::string_view name = trim_whitespace(folder_name);
    std::vector<std::string> candidates;
    const auto add = [&candidates](std::string_view candidate)
    {
        // Several suffixes can match one name: "Song - Stems" ends in both " Stems" and " -
        // Stems", and both reduce to "Song", which is added once. Empty results are dropped, so an
        // empty folder name gives no candidates.
        if (!candidate.empty() &&
            std::find(candidates.begin(), candidates.end(), candidate) == candidates.end())
        {
            candidates.emplace_back(candidate);
        }
    };
    add(name);
    for (const auto suffix : stems_folder_suffixes)
    {
        if (name.ends_with(suffix))
        {
            add(trim_chars(name.substr(0, name.size() - suffix.size()), " -_"));
        }
    }
    return candidates;
}

bool is_skipped_folder_name(std::string_view name)
{
    return std::find(skipped_folder_names.begin(), skipped_folder_names.end(), name) !=
           skipped_folder_names.end();
}

} // namespace ferrow::discovery
