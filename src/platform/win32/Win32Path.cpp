#include "platform/win32/Win32Path.h"

#include "platform/LongPath.h"

#include <windows.h>

namespace {

// The process's current folder, which completes relative paths as the system would.
std::wstring CurrentFolder() {
    std::wstring folder(MAX_PATH, L'\0');
    DWORD length = GetCurrentDirectoryW(DWORD(folder.size()), folder.data());
    if (length >= folder.size()) {
        folder.resize(length);
        length = GetCurrentDirectoryW(DWORD(folder.size()), folder.data());
    }
    folder.resize(length < folder.size() ? length : 0);
    return folder;
}

} // namespace

std::wstring Win32Path(std::wstring_view path) {
    // The current folder is asked for only when the path leaves it to complete.
    return ExtendedLengthPath(path, IsFullyQualifiedPath(path) ? std::wstring() : CurrentFolder());
}

std::wstring Win32Path(const CStringUTF8& path) {
    CStringUTF8 copy(path);
    return Win32Path(std::wstring_view(copy.GetWideText()));
}
