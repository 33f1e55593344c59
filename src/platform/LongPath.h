// Paths for the Win32 file functions beyond MAX_PATH. Those functions refuse a path of
// 260 units or more (a folder from 248) unless it is in the extended-length form
// "\\?\C:\..." or "\\?\UNC\server\share\...", which the system takes as it is: no "." or
// ".." resolved, no "/" read as a separator, no relative path completed. The form is
// therefore built complete and clean here.
//
// Plain text work with no system call, so that both builds compile it and the rule is
// tested natively; platform/win32 applies it to every path it hands to the system.
#pragma once

#include <string>
#include <string_view>

// The path as the Win32 file functions should be given it: unchanged when its full form
// stays below the 248 units that every one of them accepts (the system then resolves
// it as usual), unchanged when it already is a "\\?\" or "\\.\" path; otherwise the
// extended-length form of its full path. `currentFolder` (an absolute folder) completes
// a relative path, a path rooted at "\" and a drive-relative "C:name".
std::wstring ExtendedLengthPath(std::wstring_view path, std::wstring_view currentFolder);

// Whether `path` names its drive and starts at its root ("C:\...", "\\server\share..."):
// then ExtendedLengthPath does not look at the current folder.
bool IsFullyQualifiedPath(std::wstring_view path);
