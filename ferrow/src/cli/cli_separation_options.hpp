// What the separating commands share: the engine options and the list of stems they made.
#pragma once

#include "models/config.hpp"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace ferrow::cli
{

// `--separator` as text, "demucs" by default; the command turns it into the backend when it runs, so
// an unknown engine ends it with status 1 and its own message rather than as a usage error.
void add_separator_option(CLI::App& command, std::string& separator, const std::string& help);

// `--demucs-model`, "htdemucs" by default.
void add_demucs_model_option(CLI::App& command, std::string& model);

// A blank line, "Generated {count} stems:" in green and each file's name indented by two spaces.
void print_generated_stems(const std::vector<std::filesystem::path>& stems);

} // namespace ferrow::cli
