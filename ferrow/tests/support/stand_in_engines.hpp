// Separation engines for tests: the stand-in program (tests/separation/engine_stand_in.cpp) linked
// as "demucs" and "audio-separator" into a folder, and environment variables set for one test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ferrow::test
{

// Sets and unsets environment variables (which child processes inherit) until destroyed, then
// restores what they held.
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : saved_)
        {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    ScopedEnvironment& set(const std::string& name, const std::string& value)
    {
        save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
        return *this;
    }

    ScopedEnvironment& unset(const std::string& name)
    {
        save(name);
        ::unsetenv(name.c_str());
        return *this;
    }

    // The folder put in front of the executable search path.
    ScopedEnvironment& prepend_to_path(const std::filesystem::path& folder)
    {
        std::string search_path = folder.string();
        if (const char* path = std::getenv("PATH"))
        {
            search_path.append(":").append(path);
        }
        return set("PATH", search_path);
    }

private:
    void save(const std::string& name)
    {
        if (saved_.contains(name))
            return;
        const char* value = std::getenv(name.c_str());
        saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }

    std::map<std::string, std::optional<std::string>> saved_;
};

// The stand-in engines installed into `folder` (created) under their real names.
class StandInEngines
{
public:
    StandInEngines(const std::filesystem::path& folder, const std::filesystem::path& stand_in)
        : folder_(folder)
    {
        std::filesystem::create_directories(folder_);
        std::filesystem::create_symlink(stand_in, demucs());
        std::filesystem::create_symlink(stand_in, audio_separator());
    }

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path demucs() const { return folder_ / "demucs"; }
    std::filesystem::path audio_separator() const { return folder_ / "audio-separator"; }
    std::filesystem::path log() const { return folder_ / "runs.log"; }

    // Both engines found on the search path, logging their runs; neither variable overrides them.
    void install_on_path(ScopedEnvironment& environment) const
    {
        environment.prepend_to_path(folder_)
            .unset("FERROW_DEMUCS")
            .unset("FERROW_AUDIO_SEPARATOR")
            .unset("STAND_IN_FAIL")
            .unset("STAND_IN_HELP_STATUS")
            .set("STAND_IN_LOG", log().string());
    }

    // The argument lines of every separation run so far (help requests are not logged).
    std::vector<std::string> runs() const
    {
        std::vector<std::string> lines;
        std::ifstream in(log());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    std::filesystem::path folder_;
};

// Both engines made missing, wherever they may be installed on this machine: the variables point
// at a path that does not exist, which wins over the search path.
inline void make_engines_missing(ScopedEnvironment& environment)
{
    environment.set("FERROW_DEMUCS", "/nonexistent/demucs")
        .set("FERROW_AUDIO_SEPARATOR", "/nonexistent/audio-separator");
}

} // namespace ferrow::test
