// What update.dat will hold, decided before a byte is written: each entry's stored name in
// the players' code page, the name the updater will install it under, and its offset.
// Every rule is checked here, so a refused package leaves nothing behind.
#pragma once

#include "PackageInput.h"

#include <cstdint>
#include <string>
#include <vector>

struct CPlannedEntry {
    std::filesystem::path source;
    std::string storedName;  // UTF-8, folders joined by '\'
    std::string encodedName; // storedName in the target code page, unscrambled
    std::string fileName;    // the name the updater writes (UTF-8)
    uint32_t size = 0;
    uint32_t offset = 0;
};

struct CPackagePlan {
    std::vector<CPlannedEntry> entries;
    std::string headerBlock; // the records, without the size word
    uint64_t archiveBytes = 0;
};

// The page size the planner aligns entry data to; the writer fills the gaps with zeros.
inline constexpr uint64_t kDataAlignment = 4096;

// Refuses (CToolError, kExitRefused, one line per problem) names the code page cannot
// hold exactly, stored names over 255 bytes, names the updater would not write, two
// files that would install under the same name, and a package over the format's limit.
CPackagePlan PlanPackage(const std::vector<CPackageItem>& items, unsigned codePage);

// The plan's header block with each entry's extra word taken from `extras` (one per entry,
// in order); of the same length as plan.headerBlock, so it can replace it in place.
std::string HeaderBlockWithExtras(const CPackagePlan& plan, const std::vector<uint32_t>& extras);
