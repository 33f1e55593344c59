/*
 * Applies the header's rules to find the four components and checks every capacity before storing
 * any of them, so a failed split leaves out all empty.
 */
#include "text/PathSplit.h"

#include <string_view>

namespace {

// Capacity 0 means the caller did not ask for the component; otherwise the component and
// its terminator must fit.
bool Fits(std::wstring_view component, size_t capacity) {
    // A component of exactly `capacity` units fails, because the terminator needs the last unit:
    // capacity 5 takes at most 4.
    return capacity == 0 || component.size() < capacity;
}

void Store(std::wstring& target, std::wstring_view component, size_t capacity) {
    if (capacity != 0) {
        target.assign(component);
    }
}

} // namespace

bool SplitPath(const std::wstring& path, const CSplitPathLimits& limits, CSplitPath& out) {
    out = CSplitPath{};
    // Viewing through c_str stops the path at its first NUL.
    const std::wstring_view whole(path.c_str());
    const size_t nameStart = FileNameStart(whole);
    const std::wstring_view drive = whole.substr(0, DriveLength(whole));
    const std::wstring_view directory = whole.substr(drive.size(), nameStart - drive.size());
    const std::wstring_view name = whole.substr(nameStart);

    // Only the name part is searched, so a dot in a folder never starts an extension; "a.b.txt"
    // gives "a.b" and ".txt".
    const size_t dot = name.rfind(L'.');
    const std::wstring_view fileName = dot == std::wstring_view::npos ? name : name.substr(0, dot);
    const std::wstring_view extension =
        dot == std::wstring_view::npos ? std::wstring_view() : name.substr(dot);

    if (!Fits(drive, limits.drive) || !Fits(directory, limits.directory) ||
        !Fits(fileName, limits.fileName) || !Fits(extension, limits.extension)) {
        return false;
    }
    Store(out.drive, drive, limits.drive);
    Store(out.directory, directory, limits.directory);
    Store(out.fileName, fileName, limits.fileName);
    Store(out.extension, extension, limits.extension);
    return true;
}
