// One run of a separation engine, the same for every engine: run it into a scratch folder, then move
// the files it finished into the output folder.
#pragma once

#include "separation/scratch_folder.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrow::separation
{

// What differs between engines.
struct EngineCall
{
    std::string_view engine; // the name errors give it, e.g. "demucs"
    std::function<std::vector<std::string>(const std::filesystem::path& scratch)> arguments;
    std::function<std::vector<NamedFile>(const std::filesystem::path& scratch)> finished_files;
};

// Runs the engine on `input` (progress shown as "Separating {input name}...") and returns the
// paths of its files in the output folder. An engine that fails, or ends without writing a stem,
// throws std::runtime_error and leaves the output folder as it was.
std::vector<std::filesystem::path> separate_through_scratch(const EngineCall& call,
                                                            const std::filesystem::path& input,
                                                            const std::filesystem::path& output_folder,
                                                            bool verbose);

} // namespace ferrow::separation
