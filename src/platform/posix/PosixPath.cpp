#include "platform/posix/PosixPath.h"

#include "text/Conversion.h"

#include <algorithm>

std::string ToPosixPath(const std::wstring& windowsPath) {
    return ToPosixPath(WideToUtf8(windowsPath));
}

std::string ToPosixPath(std::string windowsPath) {
    std::replace(windowsPath.begin(), windowsPath.end(), '\\', '/');
    return windowsPath;
}
