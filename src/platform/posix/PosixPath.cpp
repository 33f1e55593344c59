/*
 * Turns Windows-style paths into POSIX ones by converting to UTF-8 and swapping each backslash for
 * a slash, e.g. C:\a becomes C:/a, and flushes a named file or its whole file system.
 */
#include "platform/posix/PosixPath.h"

#include "text/Conversion.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

std::string ToPosixPath(const std::wstring& windowsPath) {
    return ToPosixPath(WideToUtf8(windowsPath));
}

std::string ToPosixPath(std::string windowsPath) {
    std::replace(windowsPath.begin(), windowsPath.end(), '\\', '/');
    return windowsPath;
}

bool SyncPath(const std::string& path, int flags, bool wholeVolume) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = (wholeVolume ? ::syncfs(fd) : ::fsync(fd)) == 0;
    ::close(fd);
    return synced;
}
