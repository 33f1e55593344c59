// A release's files set against the previous release's folder, for a package of what
// changed: which files differ or are new (sizes first; the bytes only when the sizes are
// equal), which are unchanged, and which exist only in the previous release.
#pragma once

#include "PackageInput.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

enum class ReleaseChange {
    added,     // no file of that path in the previous release
    resized,   // its size differs
    modified,  // the same size, other bytes
    unchanged, // the same bytes
};

struct CComparedItem {
    ReleaseChange change = ReleaseChange::added;
    uint64_t previousSize = 0; // when not added
};

struct CReleaseComparison {
    std::vector<CComparedItem> items;        // one per item compared, in the same order
    std::vector<std::string> onlyInPrevious; // stored names, byte-wise order
};

// Compares each item with the previous release's file of the same relative path
// (`previous`, as CollectFolder gives the previous release's folder); where only letter
// case tells the paths apart, they are taken for the same file, as on Windows. The
// contents are compared on up to `threads` threads. Read failures are CToolError
// (kExitIoError).
CReleaseComparison CompareWithPrevious(const std::vector<CPackageItem>& items,
                                       const std::vector<CPackageItem>& previous, unsigned threads);

// Whether two files of `size` bytes hold the same bytes, read in large blocks into
// `buffers` (two blocks of kCompareBlockBytes). CToolError when either cannot be read or
// ends early.
inline constexpr uint32_t kCompareBlockBytes = 1u << 20;
bool SameContent(const std::filesystem::path& a, const std::filesystem::path& b, uint64_t size,
                 unsigned char* buffers);
