#include "files/injected_fault.hpp"

#include <mutex>

namespace ferrow::files
{
namespace
{

// Files are written from several threads at once (the audio step runs ffmpeg in parallel).
std::mutex installed_mutex;
InjectedWriteFault::Fault installed;

} // namespace

InjectedWriteFault::InjectedWriteFault(Fault fault)
{
    const std::lock_guard lock(installed_mutex);
    installed = std::move(fault);
}

InjectedWriteFault::~InjectedWriteFault()
{
    const std::lock_guard lock(installed_mutex);
    installed = nullptr;
}

std::error_code injected_fault(const std::filesystem::path& path)
{
    const std::lock_guard lock(installed_mutex);
    return installed ? installed(path) : std::error_code{};
}

} // namespace ferrow::files
