// Named mutexes between processes, as open-file-description locks on a file named after
// the mutex in the runtime folder. Two bytes of the file carry the two facts a Win32
// mutex has: byte 0 is read-locked by every open handle (the mutex exists while anyone
// has it open), byte 1 is write-locked by the owner. These locks belong to a descriptor,
// not to a process, so a second handle in the same process competes like another
// process would, and a process's end lets go of everything it held.
#include "platform/NativePlatform.h"

#include "text/Conversion.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

struct VarnelMutex {
    int fd;
};

namespace {

constexpr off_t kOpenByte = 0;
constexpr off_t kOwnerByte = 1;

// Every byte that is not a plain letter, digit, '-' or '_' is written as %XX, so any
// name (backslashes and slashes included) gives one file name of its own.
std::string LockFilePath(const std::wstring& name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string path = (runtime && *runtime) ? runtime : "/tmp";
    path += "/varnel-mutex-";
    for (unsigned char c : WideToUtf8(name)) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_') {
            path += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            path += escaped;
        }
    }
    return path;
}

// Sets (F_RDLCK, F_WRLCK) or clears (F_UNLCK) the lock on one byte without waiting.
bool LockByte(int fd, off_t byte, short type) {
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// A new handle on the mutex: the file opened and byte 0 read-locked.
MutexHandle OpenHandle(const std::wstring& name) {
    const int fd = ::open(LockFilePath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    if (!LockByte(fd, kOpenByte, F_RDLCK)) {
        ::close(fd);
        return nullptr;
    }
    return new VarnelMutex{fd};
}

} // namespace

MutexHandle CNativePlatform::OpenNamedMutex(const std::wstring& name) {
    const int fd = ::open(LockFilePath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    // Asks, without taking anything, whether some handle holds byte 0.
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kOpenByte;
    probe.l_len = 1;
    const bool exists = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    if (!exists || !LockByte(fd, kOpenByte, F_RDLCK)) {
        ::close(fd);
        return nullptr;
    }
    return new VarnelMutex{fd};
}

MutexHandle CNativePlatform::CreateNamedMutex(const std::wstring& name) {
    return OpenHandle(name);
}

MutexWait CNativePlatform::TryOwnNamedMutex(MutexHandle mutex) {
    if (!mutex) {
        return MutexWait::failed;
    }
    return LockByte(mutex->fd, kOwnerByte, F_WRLCK) ? MutexWait::owned : MutexWait::timeout;
}

void CNativePlatform::ReleaseNamedMutex(MutexHandle mutex) {
    if (mutex) {
        LockByte(mutex->fd, kOwnerByte, F_UNLCK);
    }
}

void CNativePlatform::CloseNamedMutex(MutexHandle mutex) {
    if (mutex) {
        ::close(mutex->fd);
        delete mutex;
    }
}
