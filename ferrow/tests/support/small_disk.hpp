// Disks that fail for real, for the tests of output faults.
#pragma once

#include "fixtures/temp_dir.hpp"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace ferrow::test
{

// A tmpfs of `bytes` mounted on a fresh folder, so that writing past it fails with "No space left on
// device" as a full disk does. Mounting needs root in a system (or container) that allows it; when
// it fails, mounted() is false and skip_reason() says why. Unmounted on destruction.
class SmallDisk
{
public:
    explicit SmallDisk(std::size_t bytes)
    {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
            mounted_ = true;
        else
            skip_reason_ = std::string("cannot mount a small tmpfs to fill up: ") + std::strerror(errno);
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(path().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& skip_reason() const { return skip_reason_; }
    const std::filesystem::path& path() const { return mount_point_.path(); }

private:
    fixtures::TempDir mount_point_;
    bool mounted_ = false;
    std::string skip_reason_;
};

// Folder permissions only hold back users other than root.
inline bool permissions_are_enforced()
{
    return ::geteuid() != 0;
}

} // namespace ferrow::test
