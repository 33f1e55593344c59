#include "platform/posix/PosixPath.h"

#include "text/Conversion.h"

#include <algorithm>

std::string ToPosixPath(const std::wstring& windowsPath) {
    std::string path = WideToUtf8(windowsPath);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}
