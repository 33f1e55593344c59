// Splits a Windows path into drive, directory, file name and extension by the rules of
// the C runtime's _wsplitpath_s, on every platform:
//   drive      the first two units when the second is ':'
//   directory  after the drive, up to and including the last '\' or '/'
//   file name  the rest up to its last '.', or the whole rest
//   extension  from that last '.' to the end
// Each component has a buffer of `capacity` units including the terminator; a component
// that does not fit fails the whole split (all components empty, false returned), as the
// runtime does with ERANGE. The input is read up to its first NUL.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct CSplitPath {
    std::wstring drive;
    std::wstring directory;
    std::wstring fileName;
    std::wstring extension;
};

// capacity 0 for a component means "not asked for" (a null buffer in the runtime call).
struct CSplitPathLimits {
    size_t drive = 0;
    size_t directory = 0;
    size_t fileName = 0;
    size_t extension = 0;
};

bool SplitPath(const std::wstring& path, const CSplitPathLimits& limits, CSplitPath& out);

// The rules SplitPath follows, for narrow and wide text: the drive is the first two units
// when the second is ':'; the file name (with its extension) starts behind the drive and
// behind the last '\' or '/'.
template <typename Char> size_t DriveLength(std::basic_string_view<Char> path) {
    return path.size() >= 2 && path[1] == Char(':') ? 2 : 0;
}

template <typename Char> size_t FileNameStart(std::basic_string_view<Char> path) {
    const size_t drive = DriveLength(path);
    const Char separators[] = {Char('\\'), Char('/'), Char(0)};
    const size_t last = path.find_last_of(separators, std::basic_string_view<Char>::npos);
    return last == std::basic_string_view<Char>::npos || last < drive ? drive : last + 1;
}
