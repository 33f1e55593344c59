// The text every Win32 file function of the platform is given for a path: the path as it
// is, or its extended-length form once it is too long for the plain one (LongPath.h).
#pragma once

#include "text/StringUTF8.h"

#include <string>
#include <string_view>

std::wstring Win32Path(std::wstring_view path);
std::wstring Win32Path(const CStringUTF8& path);
