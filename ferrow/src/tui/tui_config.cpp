#include "tui/tui_config.hpp"

#include "tui/form_fields.hpp"
#include "tui/text_lines.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace ferrow::tui
{
namespace
{

namespace fs = std::filesystem;

// The number must fill the whole trimmed text: as an integer "48000" parses, while "48000.0" stops
// at the point and gives nothing.
template <typename Number>
std::optional<Number> parse_whole_text(const std::string& text)
{
    const std::string trimmed = trim(text);
    Number value{};
    const char* end = trimmed.data() + trimmed.size();
    const auto [stop, error] = std::from_chars(trimmed.data(), end, value);
    if (trimmed.empty() || error != std::errc{} || stop != end)
    {
        return std::nullopt;
    }
    return value;
}

std::int64_t sample_rate(const std::string& text)
{
    const auto value = parse_whole_text<std::int64_t>(text);
    if (!value || *value <= 0)
    {
        throw FormError("SR must be a whole number of Hz above 0, not \"" + text + "\"");
    }
    return *value;
}

double min_note_length(const std::string& text)
{
    const auto value = parse_whole_text<double>(text);
    // `from_chars` also reads "inf" and "nan" as doubles, hence the check for a finite value.
    if (!value || !std::isfinite(*value) || *value < 0.0)
    {
        throw FormError("Min Note must be a number of milliseconds, not \"" + text + "\"");
    }
    return *value;
}

// Returns the trimmed text, not the parsed fraction; parsing only proves it usable. A parse error
// and a numerator of 0 or less end in the same message.
std::string quantize_grid(const std::string& text)
{
    const std::string grid = trim(text);
    try
    {
        const config::Fraction fraction = config::parse_fraction(grid);
        if (fraction.numerator > 0)
        {
            return grid;
        }
    }
    catch (const std::invalid_argument&)
    {
    }
    throw FormError("Grid must be a fraction above 0 such as 1/16, not \"" + text + "\"");
}

} // namespace

fs::path absolute_source(const std::string& text, const fs::path& current_folder)
{
    // Joining with an absolute path replaces the left side, so `current_folder` counts only for
    // relative text.
    const fs::path absolute = current_folder / fs::path(trim(text));
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : resolved;
}

config::TavrinPrepConfig build_config(const FormValues& values, const fs::path& current_folder)
{
    config::TavrinPrepConfig config;
    config.source_dir = absolute_source(values.source_dir, current_folder);
    config.output_dir = "processed";
    for (const CheckboxField& checkbox : ALL_CHECKBOXES)
    {
        config.*checkbox.member = values.checked.contains(checkbox.id);
    }
    // The package is cut along the song's sections, as on the command line.
    config.detect_sections = config.detect_sections || config.export_sampler;
    config.target_sr = sample_rate(values.target_sr);
    config.quantize_grid = quantize_grid(values.quantize_grid);
    config.min_note_ms = min_note_length(values.min_note_ms);
    config.requantize_mode = values.requantize_mode;
    const std::string als_template = trim(values.als_template);
    if (!als_template.empty())
    {
        config.als_template = fs::path(als_template);
    }
    return config;
}

} // namespace ferrow::tui
