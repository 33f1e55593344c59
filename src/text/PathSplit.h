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
