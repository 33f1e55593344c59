// Named mutexes between processes, as flock locks on a file named after the mutex in
// the runtime folder. A process that has the mutex open holds a shared lock on its own
// descriptor, so the mutex "exists" while anyone has it open; owning it is holding the
// lock exclusively. A second descriptor in the same process competes like another
// process would.
#include "platform/NativePlatform.h"

#include "text/Conversion.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

struct VarnelMutex {
    int fd;
};

namespace {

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

int OpenLockFile(const std::wstring& name) {
    return ::open(LockFilePath(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

} // namespace

MutexHandle CNativePlatform::OpenNamedMutex(const std::wstring& name) {
    const int fd = OpenLockFile(name);
    if (fd < 0) {
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::close(fd); // nobody has it open: it does not exist
        return nullptr;
    }
    // Join the holders; refused while someone owns it, which leaves it existing all the same.
    ::flock(fd, LOCK_SH | LOCK_NB);
    return new VarnelMutex{fd};
}

MutexHandle CNativePlatform::CreateNamedMutex(const std::wstring& name) {
    const int fd = OpenLockFile(name);
    if (fd < 0) {
        return nullptr;
    }
    // Refused while someone owns it; owning it then fails as well, as it should.
    ::flock(fd, LOCK_SH | LOCK_NB);
    return new VarnelMutex{fd};
}

MutexWait CNativePlatform::TryOwnNamedMutex(MutexHandle mutex) {
    if (!mutex) {
        return MutexWait::failed;
    }
    return ::flock(mutex->fd, LOCK_EX | LOCK_NB) == 0 ? MutexWait::owned : MutexWait::timeout;
}

void CNativePlatform::ReleaseNamedMutex(MutexHandle mutex) {
    if (mutex) {
        ::flock(mutex->fd, LOCK_SH | LOCK_NB);
    }
}

void CNativePlatform::CloseNamedMutex(MutexHandle mutex) {
    if (mutex) {
        ::close(mutex->fd);
        delete mutex;
    }
}
