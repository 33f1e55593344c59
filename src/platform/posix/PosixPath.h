// Windows paths (UTF-16 units, backslashes) as POSIX paths (UTF-8, slashes).
#pragma once

#include <string>

std::string ToPosixPath(const std::wstring& windowsPath);
// The same for a path already in UTF-8.
std::string ToPosixPath(std::string windowsPath);
