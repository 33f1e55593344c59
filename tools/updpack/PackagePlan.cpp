#include "PackagePlan.h"

#include "ToolError.h"
#include "patch/ArchiveFormat.h"
#include "patch/InstallName.h"
#include "platform/CodePage.h"
#include "text/Conversion.h"

#include <algorithm>
#include <map>

namespace {

bool HasForbiddenCharacter(const std::string& folder) {
    return CheckInstallName(folder) == InstallNameProblem::forbiddenCharacter;
}

constexpr uint64_t kAlignedEntryBytes = 64 * 1024;

uint64_t AlignUp(uint64_t position) {
    return (position + kDataAlignment - 1) / kDataAlignment * kDataAlignment;
}

// Sets each entry's offset, in order, from `dataStart` (the first byte behind the header)
// and returns the archive's length. The format lets data lie anywhere; page-aligned data
// is copied page for page, into update.dat and out of it into the game's folder, which is
// markedly faster than data straddling pages (every page written in two parts). So the
// data starts on a page boundary when an entry fills a page, and each entry of
// kAlignedEntryBytes or more starts on one: the padding costs at most a page once and
// under 1/16 of each such entry.
uint64_t PlaceEntryData(std::vector<CPlannedEntry>& entries, uint64_t dataStart) {
    const bool anyPage = std::any_of(entries.begin(), entries.end(), [](const auto& entry) {
        return entry.size >= kDataAlignment;
    });
    uint64_t position = anyPage ? AlignUp(dataStart) : dataStart;
    for (CPlannedEntry& entry : entries) {
        if (entry.size >= kAlignedEntryBytes) {
            position = AlignUp(position);
        }
        // Past the format's limit the plan is refused before any offset is used.
        entry.offset = static_cast<uint32_t>(position);
        position += entry.size;
    }
    return position;
}

// Why `item` cannot go into the package, or an empty text when it can. The first problem
// found is the one told, so the checks keep their order. On the way the entry gets its
// encoded name, and claims its install name in `installedBy` (a later file of the same
// name is the one refused).
std::string EntryRefusal(const CPackageItem& item, unsigned codePage, CPlannedEntry& entry,
                         std::map<std::wstring, std::string>& installedBy) {
    const InstallNameProblem nameProblem = CheckInstallName(entry.fileName);
    if (nameProblem != InstallNameProblem::none) {
        return DescribeInstallNameProblem(nameProblem);
    }
    for (size_t i = 0; i + 1 < item.components.size(); ++i) {
        if (HasForbiddenCharacter(item.components[i])) {
            return "a folder name holds a character Windows does not allow";
        }
    }
    if (!WideToCodePageExactly(codePage, Utf8ToWide(entry.storedName), entry.encodedName) ||
        WideToUtf8(Utf8ToWide(entry.storedName)) != entry.storedName) {
        return "the name cannot be written exactly in code page " + std::to_string(codePage);
    }
    if (entry.encodedName.size() > archive::kMaxNameBytes) {
        return "the stored name takes " + std::to_string(entry.encodedName.size()) +
               " bytes; the format allows 255";
    }
    auto [previous, added] =
        installedBy.try_emplace(InstallNameKey(entry.fileName), entry.storedName);
    if (!added) {
        return "installs under the same name as " + previous->second +
               " (the updater drops folders; letter case does not tell files apart on Windows)";
    }
    if (item.size > archive::kMaxArchiveBytes) {
        return "the file is larger than the format's 4 GiB limit";
    }
    return std::string();
}

} // namespace

CPackagePlan PlanPackage(const std::vector<CPackageItem>& items, unsigned codePage) {
    if (!IsCodePageAvailable(codePage)) {
        Fail(kExitUsage, "code page " + std::to_string(codePage) + " is not available here");
    }
    if (items.empty()) {
        Fail(kExitRefused, "there are no files to pack");
    }

    CPackagePlan plan;
    std::string problems;
    auto refuse = [&](const std::string& name, const std::string& why) {
        problems += name + ": " + why + "\n";
    };
    std::map<std::wstring, std::string> installedBy;

    for (const CPackageItem& item : items) {
        CPlannedEntry entry;
        entry.source = item.source;
        entry.storedName = StoredNameOf(item);
        entry.fileName = item.components.back();
        const std::string refusal = EntryRefusal(item, codePage, entry, installedBy);
        if (!refusal.empty()) {
            refuse(entry.storedName, refusal);
            continue;
        }
        entry.size = static_cast<uint32_t>(item.size);
        plan.entries.push_back(std::move(entry));
    }

    uint64_t headerBytes = 0;
    for (const CPlannedEntry& entry : plan.entries) {
        headerBytes += archive::RecordBytes(entry.encodedName.size());
    }
    plan.archiveBytes = PlaceEntryData(plan.entries, archive::kSizeWordBytes + headerBytes);
    if (problems.empty() && plan.archiveBytes > archive::kMaxArchiveBytes) {
        refuse("update.dat", "the package would take " + std::to_string(plan.archiveBytes) +
                                 " bytes; the format's limit is " +
                                 std::to_string(archive::kMaxArchiveBytes));
    }
    if (!problems.empty()) {
        problems.pop_back();
        Fail(kExitRefused, problems);
    }

    plan.headerBlock = HeaderBlockWithExtras(plan, std::vector<uint32_t>(plan.entries.size(), 0));
    return plan;
}

std::string HeaderBlockWithExtras(const CPackagePlan& plan, const std::vector<uint32_t>& extras) {
    std::string block;
    for (size_t i = 0; i < plan.entries.size(); ++i) {
        const CPlannedEntry& entry = plan.entries[i];
        archive::AppendArchiveRecord(block,
                                     {entry.encodedName, extras.at(i), entry.size, entry.offset});
    }
    return block;
}
