#include "platform/LongPath.h"

#include <algorithm>
#include <cwctype>
#include <vector>

namespace {

// CreateDirectoryW's limit (MAX_PATH minus room for an 8.3 file name); the file
// functions take up to 259.
constexpr size_t kPlainLimit = 248;

constexpr std::wstring_view kExtended = L"\\\\?\\";
constexpr std::wstring_view kDevice = L"\\\\.\\";
constexpr std::wstring_view kExtendedUnc = L"\\\\?\\UNC\\";

bool IsSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool IsDriveLetter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

bool HasDrive(std::wstring_view path) {
    return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == L':';
}

bool IsUnc(std::wstring_view path) {
    return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

// A full path split into its root ("C:" or "\\server\share", without a final separator)
// and what follows it.
struct CFullPath {
    std::wstring root;
    std::wstring rest;
};

// "\\server\share" and the rest of a UNC path.
CFullPath SplitUnc(std::wstring_view path) {
    size_t at = 2;
    for (int part = 0; part < 2; ++part) {
        while (at < path.size() && !IsSeparator(path[at])) {
            ++at;
        }
        if (part == 0 && at < path.size()) {
            ++at;
        }
    }
    return {std::wstring(path.substr(0, at)), std::wstring(path.substr(at))};
}

CFullPath SplitFull(std::wstring_view path) {
    if (IsUnc(path)) {
        return SplitUnc(path);
    }
    if (HasDrive(path)) {
        return {std::wstring(path.substr(0, 2)), std::wstring(path.substr(2))};
    }
    return {std::wstring(), std::wstring(path)};
}

// The full path `path` names, `currentFolder` completing what it leaves out.
CFullPath Complete(std::wstring_view path, std::wstring_view currentFolder) {
    const CFullPath current = SplitFull(currentFolder);
    if (IsUnc(path)) {
        return SplitUnc(path);
    }
    if (HasDrive(path)) {
        const std::wstring drive(path.substr(0, 2));
        const std::wstring_view after = path.substr(2);
        if (!after.empty() && IsSeparator(after.front())) {
            return {drive, std::wstring(after)};
        }
        // "C:name" is relative to the current folder of drive C:, which is known only
        // when it is the current drive; otherwise it counts from the drive's root.
        const bool sameDrive =
            current.root.size() == 2 && towupper(current.root[0]) == towupper(drive[0]);
        return {drive, (sameDrive ? current.rest : std::wstring()) + L"\\" + std::wstring(after)};
    }
    if (!path.empty() && IsSeparator(path.front())) {
        return {current.root, std::wstring(path)};
    }
    return {current.root, current.rest + L"\\" + std::wstring(path)};
}

// The components of `rest` with "." and ".." applied and empty ones dropped, joined by
// single backslashes, with a leading one; a final separator is kept. The last name loses
// trailing dots and spaces, as the system's own resolution takes them off.
std::wstring Clean(const std::wstring& rest) {
    std::vector<std::wstring> names;
    std::wstring name;
    auto close = [&] {
        if (name == L"..") {
            if (!names.empty()) {
                names.pop_back();
            }
        } else if (!name.empty() && name != L".") {
            names.push_back(name);
        }
        name.clear();
    };
    for (wchar_t c : rest) {
        if (IsSeparator(c)) {
            close();
        } else {
            name.push_back(c);
        }
    }
    const bool finalSeparator = !rest.empty() && IsSeparator(rest.back());
    if (!finalSeparator && !name.empty() && name != L"." && name != L"..") {
        while (!name.empty() && (name.back() == L'.' || name.back() == L' ')) {
            name.pop_back();
        }
    }
    close();
    std::wstring clean;
    for (const std::wstring& each : names) {
        clean += L"\\" + each;
    }
    if (clean.empty() || finalSeparator) {
        clean += L"\\";
    }
    return clean;
}

} // namespace

bool IsFullyQualifiedPath(std::wstring_view path) {
    return IsUnc(path) || (HasDrive(path) && path.size() > 2 && IsSeparator(path[2]));
}

std::wstring ExtendedLengthPath(std::wstring_view path, std::wstring_view currentFolder) {
    if (path.substr(0, kExtended.size()) == kExtended ||
        path.substr(0, kDevice.size()) == kDevice) {
        return std::wstring(path);
    }
    // Cleaning a full path only shortens it, but for the separator a bare
    // "\\server\share" gains: one that is short already stays as it is, and the paths
    // of every file call take this way without being taken apart.
    if (IsFullyQualifiedPath(path) && path.size() + 1 < kPlainLimit) {
        return std::wstring(path);
    }
    const CFullPath full = Complete(path, currentFolder);
    const std::wstring clean = Clean(full.rest);
    if (full.root.size() + clean.size() < kPlainLimit) {
        return std::wstring(path);
    }
    if (IsUnc(full.root)) {
        std::wstring server = full.root.substr(2);
        std::replace(server.begin(), server.end(), L'/', L'\\');
        return std::wstring(kExtendedUnc) + server + clean;
    }
    return std::wstring(kExtended) + full.root + clean;
}
