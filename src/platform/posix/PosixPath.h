// Windows paths (UTF-16 units, backslashes) as POSIX paths (UTF-8, slashes), and the flush
// of what a path names.
#pragma once

#include <string>

std::string ToPosixPath(const std::wstring& windowsPath);
// The same for a path already in UTF-8.
std::string ToPosixPath(std::string windowsPath);

// Opens `path` (open() flags, O_CLOEXEC added) and pushes its written data to the disk:
// fsync, or with `wholeVolume` syncfs for everything on its file system. False when it
// cannot be opened or flushed.
bool SyncPath(const std::string& path, int flags, bool wholeVolume = false);
