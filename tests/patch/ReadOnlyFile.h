// Makes an existing file impossible to open for writing for one test, also for root:
// without write permission (the read-only attribute on Windows) and, on Linux, immutable,
// since root ignores permissions. Everything is undone afterwards so the scratch folder
// can be removed.
#pragma once

#include <cstdio>
#include <filesystem>

#if defined(__linux__)
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

class CReadOnlyFile {
public:
    explicit CReadOnlyFile(std::filesystem::path path) : m_path(std::move(path)) {
        namespace fs = std::filesystem;
        fs::permissions(m_path,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        SetImmutable(true);
    }
    ~CReadOnlyFile() {
        SetImmutable(false);
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add, ignored);
    }
    // Whether the file really cannot be opened for writing now.
    bool Holds() const {
        std::FILE* file = std::fopen(m_path.string().c_str(), "r+b");
        if (file) {
            std::fclose(file);
        }
        return file == nullptr;
    }
    CReadOnlyFile(const CReadOnlyFile&) = delete;
    CReadOnlyFile& operator=(const CReadOnlyFile&) = delete;

private:
    void SetImmutable([[maybe_unused]] bool on) {
#if defined(__linux__)
        if (::geteuid() != 0) {
            return;
        }
        const int fd = ::open(m_path.c_str(), O_RDONLY);
        if (fd < 0) {
            return;
        }
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
#endif
    }

    std::filesystem::path m_path;
};
