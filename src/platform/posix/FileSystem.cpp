// The transaction's file operations on POSIX systems. Windows paths arrive here: a
// backslash is the folder separator.
#include "platform/FileSystem.h"

#include "platform/posix/PosixPath.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

namespace {

// Every method below passes its path through this before the system call.
std::string Posix(const CStringUTF8& path) {
    CStringUTF8 copy(path);
    return ToPosixPath(copy.ToStdString());
}

} // namespace

bool CFileSystem::CanFlushVolume(const CStringUTF8&) {
    return true;
}

bool CFileSystem::FlushVolume(const CStringUTF8& folder) {
    return SyncPath(Posix(folder), O_RDONLY | O_DIRECTORY, true);
}

bool CFileSystem::FlushFolder(const CStringUTF8& folder) {
    return SyncPath(Posix(folder), O_RDONLY | O_DIRECTORY);
}

bool CFileSystem::MoveNoReplace(const CStringUTF8& from, const CStringUTF8& to) {
    // RENAME_NOREPLACE makes the rename fail with EEXIST when `to` exists, checked atomically.
    // renameat2 is specific to Linux. With AT_FDCWD, relative paths resolve from the current
    // folder.
    return ::renameat2(AT_FDCWD, Posix(from).c_str(), AT_FDCWD, Posix(to).c_str(),
                       RENAME_NOREPLACE) == 0;
}

bool CFileSystem::RemoveFile(const CStringUTF8& path) {
    return ::unlink(Posix(path).c_str()) == 0;
}

bool CFileSystem::CreateFolder(const CStringUTF8& path) {
    // Mode 0700 gives the owner alone access, and the umask can narrow it further.
    return ::mkdir(Posix(path).c_str(), 0700) == 0;
}

bool CFileSystem::RemoveFolder(const CStringUTF8& path) {
    // rmdir removes only an empty folder; otherwise it fails.
    return ::rmdir(Posix(path).c_str()) == 0;
}

std::vector<CStringUTF8> CFileSystem::ListFolder(const CStringUTF8& path) {
    std::vector<CStringUTF8> names;
    // A folder that cannot be opened yields the same empty list as an empty folder. Names come in
    // readdir's order, unsorted.
    DIR* folder = ::opendir(Posix(path).c_str());
    if (!folder) {
        return names;
    }
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    ::closedir(folder);
    return names;
}

FileKind CFileSystem::Inspect(const CStringUTF8& path) {
    struct stat info;
    // lstat reports a symbolic link itself instead of following it. Any error other than ENOENT,
    // such as EACCES, yields `other`.
    if (::lstat(Posix(path).c_str(), &info) != 0) {
        return errno == ENOENT ? FileKind::missing : FileKind::other;
    }
    if (S_ISLNK(info.st_mode)) {
        return FileKind::redirect;
    }
    if (!S_ISREG(info.st_mode)) {
        return FileKind::other;
    }
    // No write permission for anyone is how a read-only file looks here (root could
    // write it all the same, so the mode is what counts, not access()).
    return (info.st_mode & 0222) == 0 ? FileKind::readOnly : FileKind::regular;
}

uint64_t CFileSystem::FileSize(const CStringUTF8& path) {
    struct stat info;
    // A missing file and an empty one both give 0. For a link, this is the link's own size.
    if (::lstat(Posix(path).c_str(), &info) != 0) {
        return 0;
    }
    return static_cast<uint64_t>(info.st_size);
}

std::optional<uint64_t> CFileSystem::FreeBytes(const CStringUTF8& folder) {
    struct statvfs info;
    if (::statvfs(Posix(folder).c_str(), &info) != 0) {
        return std::nullopt;
    }
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. For example,
    // 1000 blocks of 4096 bytes give 4096000.
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
}

// POSIX has no share modes: nothing holds a file against being replaced.
bool CFileSystem::IsHeldByOther(const CStringUTF8&) {
    return false;
}

std::vector<std::wstring> CFileSystem::HoldersOf(const CStringUTF8&) {
    return {};
}

// For example, 1500 ms becomes 1 s plus 500000000 ns. nanosleep writes the time left back into
// `delay`, so after a signal the loop sleeps only the rest.
void CFileSystem::Pause(unsigned milliseconds) {
    timespec delay{static_cast<time_t>(milliseconds / 1000),
                   static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
}
