// The configuration the Process button runs with, built from what the main screen's widgets hold.
#pragma once

#include "models/config.hpp"

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

namespace ferrow::tui
{

// The widgets' values as text, and the identifiers of the checkboxes that are on.
struct FormValues
{
    std::string source_dir;
    std::string target_sr = "48000";
    std::string quantize_grid = "1/16";
    std::string min_note_ms = "40";
    std::string requantize_mode = "light";
    std::string als_template;
    std::set<std::string, std::less<>> checked;
};

// A field whose text cannot become its setting; the message names the field ("SR must be ...").
class FormError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The source text made absolute against `current_folder`, with links resolved where it exists.
std::filesystem::path absolute_source(const std::string& text, const std::filesystem::path& current_folder);

// Output goes to "processed" inside the source folder; every field the screen does not show keeps its
// default, and the sampler export turns section detection on. Throws FormError for an SR that is no whole
// number of Hz above 0, a grid that is no fraction above 0, or a minimum note length that is no number of
// milliseconds at or above 0.
config::TavrinPrepConfig build_config(const FormValues& values, const std::filesystem::path& current_folder);

} // namespace ferrow::tui
