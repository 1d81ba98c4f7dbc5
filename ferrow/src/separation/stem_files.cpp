/*
 * Turns what a separation engine left in a folder into an ordered list of files with source names
 * and stem types. The functions are independent and keep no state: wav_files_in_write_order lists
 * a folder by age, and in_source_order can then move the known sources to the front of such a
 * list. The source names come either from a table of known models or from the file names
 * themselves.
 */
#include "separation/stem_files.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace ferrow::separation
{
namespace
{

namespace fs = std::filesystem;

std::string lower(std::string_view text)
{
    std::string result(text);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// The pretrained models Demucs ships: the four-source models and the one with six.
constexpr std::array<std::string_view, 10> four_source_models = {"htdemucs",
                                                                 "htdemucs_ft",
                                                                 "hdemucs_mmi",
                                                                 "mdx",
                                                                 "mdx_extra",
                                                                 "mdx_q",
                                                                 "mdx_extra_q",
                                                                 "repro_mdx_a",
                                                                 "repro_mdx_a_time_only",
                                                                 "repro_mdx_a_hybrid_only"};
constexpr std::string_view six_source_model = "htdemucs_6s";

} // namespace

std::optional<std::vector<std::string>> demucs_source_order(std::string_view model)
{
    std::vector<std::string> sources{"drums", "bass", "other", "vocals"};
    if (model == six_source_model)
    {
        // The two extra sources go after the common four, so the result is drums, bass, other,
        // vocals, guitar, piano.
        sources.insert(sources.end(), {"guitar", "piano"});
        return sources;
    }
    if (std::find(four_source_models.begin(), four_source_models.end(), model) != four_source_models.end())
    {
        return sources;
    }
    return std::nullopt;
}

std::vector<fs::path> in_source_order(const std::vector<fs::path>& files,
                                      const std::vector<std::string>& source_order)
{
    std::vector<fs::path> ordered;
    for (const std::string& source : source_order)
    {
        // The comparison is exact, case included: "Vocals.wav" does not match the source "vocals"
        // and is left to the second pass. A source without a file is skipped.
        const auto match =
            std::find_if(files.begin(), files.end(),
                         [&](const fs::path& file) { return file.filename() == source + ".wav"; });
        if (match != files.end())
        {
            ordered.push_back(*match);
        }
    }
    for (const fs::path& file : files)
    {
        // Paths taken by the first pass are left out here, so a file is not listed twice; one with
        // an unexpected name still survives at the end.
        if (std::find(ordered.begin(), ordered.end(), file) == ordered.end())
        {
            ordered.push_back(file);
        }
    }
    return ordered;
}

std::string audio_separator_source(std::string_view file_stem)
{
    const std::size_t close = file_stem.rfind(')');
    // Without a ")" the missing position is carried over to `open`, so the single test below
    // covers both brackets. The search for "(" runs backwards from the last ")": "Song
    // (Live)_(Lead Vocals)_x" gives "lead_vocals", not "live".
    const std::size_t open = close == std::string_view::npos ? close : file_stem.rfind('(', close);
    // An empty group "()" counts as no group, as it would otherwise give an empty source name.
    if (open == std::string_view::npos || close == open + 1)
    {
        return std::string(file_stem);
    }
    std::string source = lower(file_stem.substr(open + 1, close - open - 1));
    std::replace(source.begin(), source.end(), ' ', '_');
    return source;
}

std::vector<fs::path> wav_files_in_write_order(const fs::path& folder)
{
    std::vector<std::pair<fs::file_time_type, fs::path>> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && !name.starts_with(".") &&
            lower(entry.path().extension().string()) == ".wav")
        {
            found.emplace_back(entry.last_write_time(), entry.path());
        }
    }
    // Pairs compare by time first and by path only when the times are equal, which makes the order
    // repeatable.
    std::sort(found.begin(), found.end());
    std::vector<fs::path> files;
    for (auto& [written, path] : found)
    {
        files.push_back(std::move(path));
    }
    return files;
}

models::StemType generated_stem_type(const fs::path& file)
{
    // A name without a matching stem type is an ordinary case here, so the lookup's exception
    // becomes OTHER instead of reaching the caller.
    try
    {
        return models::enum_from_string<models::StemType>(lower(file.stem().string()));
    }
    catch (const std::invalid_argument&)
    {
        return models::StemType::OTHER;
    }
}

} // namespace ferrow::separation
