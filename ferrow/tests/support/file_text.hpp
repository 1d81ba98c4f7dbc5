// The whole content of a file, for tests that check what was (or was not) written.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ferrow::test
{

inline std::string read_text(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace ferrow::test
