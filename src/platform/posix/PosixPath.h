// Windows paths (UTF-16 units, backslashes) as POSIX paths (UTF-8, slashes).
#pragma once

#include <string>

std::string ToPosixPath(const std::wstring& windowsPath);
