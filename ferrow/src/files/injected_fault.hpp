// Plays a failing disk without needing one. While an InjectedWriteFault lives, every folder ferrow
// creates and every file it writes whose path `fault` answers with an error fails with that error,
// the way the disk itself would (a file only once its partial file has been written, so the clean-up
// is exercised too). Tests install one at a time, never while another thread starts a run.
#pragma once

#include <filesystem>
#include <functional>
#include <system_error>

namespace ferrow::files
{

class InjectedWriteFault
{
public:
    using Fault = std::function<std::error_code(const std::filesystem::path&)>;

    explicit InjectedWriteFault(Fault fault);
    ~InjectedWriteFault();
    InjectedWriteFault(const InjectedWriteFault&) = delete;
    InjectedWriteFault& operator=(const InjectedWriteFault&) = delete;
};

// The error an InjectedWriteFault gives for writing `path`; none when no fault is installed.
std::error_code injected_fault(const std::filesystem::path& path);

} // namespace ferrow::files
