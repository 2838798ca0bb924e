#pragma once

// A small file system of a test's own: a tmpfs of a given size mounted on a folder,
// in a mount namespace of the test process (entered the first time one is made), so
// that nothing outside the process sees it and it goes with the process. It gives a
// disk that really fills up (ENOSPC) or really refuses writes (EROFS, once remounted
// read-only), which file modes cannot give a test that runs as root. Mounting needs
// the right to (CAP_SYS_ADMIN): where it is missing, reason() says so and the test
// skips, or falls back on FailingWrites.h.

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

class SmallDisk {
public:
    SmallDisk(const std::string& folder, std::size_t bytes)
        : m_folder(folder)
        , m_options("size=" + std::to_string(bytes) + ",mode=0755")
    {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        if (!ownMountNamespace(m_reason))
            return;
        if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, m_options.c_str()) != 0) {
            m_reason = "cannot mount a tmpfs: " + std::string(std::strerror(errno));
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& reason() const { return m_reason; }
    const std::string& folder() const { return m_folder; }

    // Takes every byte left, with a file of its own grown until the disk refuses more.
    bool fill() const
    {
        std::FILE* filler = std::fopen((m_folder + "/filler").c_str(), "ab");
        if (!filler)
            return false;
        std::setvbuf(filler, nullptr, _IONBF, 0);
        static const char block[4096] = {};
        while (std::fwrite(block, 1, sizeof block, filler) == sizeof block) { }
        while (std::fwrite(block, 1, 1, filler) == 1) { }
        const bool full = errno == ENOSPC;
        std::fclose(filler);
        return full;
    }
    // Remounts it read-only; no file on it may be open for writing meanwhile.
    bool makeReadOnly() const
    {
        return ::mount(
                   nullptr, m_folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, m_options.c_str())
            == 0;
    }

private:
    static bool ownMountNamespace(std::string& reason)
    {
        static const std::string refusal = [] {
            if (::unshare(CLONE_NEWNS) != 0)
                return "cannot make a mount namespace of its own (needs CAP_SYS_ADMIN): "
                    + std::string(std::strerror(errno));
            // Mounts made from here on stay inside this process.
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return "cannot keep its mounts to itself: " + std::string(std::strerror(errno));
            return std::string();
        }();
        reason = refusal;
        return refusal.empty();
    }

    std::string m_folder;
    std::string m_options;
    std::string m_reason;
    bool m_mounted = false;
};

} // namespace testsupport
