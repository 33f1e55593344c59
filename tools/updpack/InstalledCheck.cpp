/*
 * Compares an installed game's files with update.dat, one installed name at a time. InstalledNames
 * folds the entries into the names the updater installs, keeping each name at its first entry's
 * position and recording its last entry. CompareEntry checks the name, the entry's place in
 * update.dat and its CRC-32C, then CompareFile checks the installed file's size and CRC-32C
 * against the package data. Each result is printed as it comes, its Outcome is gathered for
 * Summary, and any outcome other than ok or merged then fails the command.
 */
#include "InstalledCheck.h"

#include "ArchiveCheck.h"
#include "Paths.h"
#include "ToolError.h"
#include "patch/InstallName.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Only ok and merged let CompareInstalled succeed, and merged is left out of the counted files.
enum class Outcome { ok, merged, missing, differs, packageDamaged, unusable };

struct CFinding {
    Outcome outcome;
    std::string text;
};

// Windows drops a trailing dot or space from a file name, so the updater's file of such a
// name is the one without it.
std::string WindowsFileName(std::string name) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        name.pop_back();
    }
    return name;
}

// The names the updater installs, each with the entry whose data ends up under it.
struct CInstalledName {
    // Index in m_entries of the last entry with this name, which is the one compared.
    size_t lastEntry;
    // How many entries share the name; above 1, the printed line says which of them is compared.
    size_t entries;
};

std::vector<CInstalledName> InstalledNames(const CArchiveFile& archive) {
    std::vector<CInstalledName> names;
    // Maps a key to its position in names, so a name keeps the place of its first entry. E.g.
    // entries 0 "a.txt", 1 "b.txt", 2 "a.txt." give two names: a.txt with lastEntry 2 and entries
    // 2, then b.txt.
    std::unordered_map<std::wstring, size_t> indexOfKey;
    for (size_t i = 0; i < archive.m_entries.size(); ++i) {
        CStringUTF8 fileName = archive.m_entries[i]->fileName;
        const std::wstring key = InstallNameKey(WindowsFileName(fileName.GetText()));
        // Inserts only when the key is new, storing names.size(), the index that the push_back
        // below gives it.
        auto [found, added] = indexOfKey.try_emplace(key, names.size());
        if (added) {
            names.push_back({i, 1});
        } else {
            names[found->second].lastEntry = i;
            ++names[found->second].entries;
        }
    }
    return names;
}

CFinding CompareFile(const fs::path& installed, uint32_t size, uint32_t packageCrc,
                     CChecksummer& checksummer) {
    std::error_code error;
    // The error_code form keeps status from throwing; a failed status does not count as existing,
    // so the file reads as missing.
    const fs::file_status status = fs::status(installed, error);
    if (!fs::exists(status)) {
        return {Outcome::missing, "missing"};
    }
    // A folder or other non-file of that name is a difference, not a read failure.
    if (!fs::is_regular_file(status)) {
        return {Outcome::differs, "differs: not a file"};
    }
    CFile file;
    CFileException failure;
    // shareDenyNone lets the read go ahead while other processes hold the file open.
    if (!file.Open(PathToUtf8(installed), CFile::modeRead | CFile::shareDenyNone, &failure)) {
        return {Outcome::unusable,
                "cannot be read: " + std::string(failure.GetErrorMessage().GetText())};
    }
    try {
        const uint64_t length = file.GetLength();
        // Size first: a different length settles the result without reading the file.
        if (length != size) {
            return {Outcome::differs, "differs: size " + std::to_string(length) + ", package " +
                                          std::to_string(size)};
        }
        // No value means reading ended before the length taken a moment earlier.
        const std::optional<uint32_t> crc = checksummer.Crc32cOf(file, 0, length);
        if (!crc) {
            return {Outcome::unusable, "cannot be read: it ended while being read"};
        }
        // Compared with the CRC computed from the package data, so the check works for packages
        // that store no CRCs.
        if (*crc != packageCrc) {
            return {Outcome::differs, "differs: content (crc32c " + Crc32cText(*crc) +
                                          ", package " + Crc32cText(packageCrc) + ")"};
        }
    } catch (CFileException& thrown) {
        return {Outcome::unusable,
                "cannot be read: " + std::string(thrown.GetErrorMessage().GetText())};
    }
    return {Outcome::ok, "ok"};
}

CFinding CompareEntry(CArchiveFile& archive, const CArchiveEntry& entry, bool storedCrcs,
                      const fs::path& gameFolder, CChecksummer& checksummer) {
    CStringUTF8 fileName = entry.fileName;
    const std::string name = fileName.GetText();
    // A trailing dot or space passes because WindowsFileName strips it before the file is looked
    // up; any other name problem makes the entry unusable.
    const InstallNameProblem problem = CheckInstallName(name);
    if (problem != InstallNameProblem::none && problem != InstallNameProblem::trailingDotOrSpace) {
        return {Outcome::unusable,
                std::string("not installable: ") + DescribeInstallNameProblem(problem)};
    }
    // Package checks run before the installed file is touched, so a damaged package is reported as
    // such, never as a differing installation.
    if (!archive.IsEntryInside(entry)) {
        return {Outcome::packageDamaged,
                "package damaged (its data runs past the end of update.dat)"};
    }
    const std::optional<uint32_t> packageCrc =
        checksummer.Crc32cOf(archive, entry.offset, entry.size);
    if (!packageCrc) {
        return {Outcome::packageDamaged, "package damaged (update.dat ends inside its data)"};
    }
    // The stored CRC is consulted only when the package declares CRCs; otherwise the computed one
    // stands for the package.
    if (storedCrcs && *packageCrc != entry.extra) {
        return {Outcome::packageDamaged, "package damaged (crc32c " + Crc32cText(*packageCrc) +
                                             ", stored " + Crc32cText(entry.extra) + ")"};
    }
    return CompareFile(gameFolder / PathFromUtf8(WindowsFileName(name)), entry.size, *packageCrc,
                       checksummer);
}

// Example: outcomes ok, ok, ok, missing, merged count 4 compared and 3 matching, giving "<folder>:
// 3 of 4 files match the package (1 missing); systemInfo.json is merged, not compared".
std::string Summary(const std::string& gameFolder, const std::vector<Outcome>& outcomes) {
    // The order of the detail counts; ok and merged never appear in them.
    static const struct {
        Outcome outcome;
        const char* one;
        const char* many;
    } kKinds[] = {
        {Outcome::missing, "missing", "missing"},
        {Outcome::differs, "differs", "differ"},
        {Outcome::packageDamaged, "damaged in the package", "damaged in the package"},
        {Outcome::unusable, "cannot be checked", "cannot be checked"},
    };
    size_t compared = 0;
    size_t matching = 0;
    bool merged = false;
    for (Outcome outcome : outcomes) {
        merged = merged || outcome == Outcome::merged;
        compared += outcome != Outcome::merged;
        matching += outcome == Outcome::ok;
    }
    std::string text = gameFolder + ": ";
    // Also true when nothing was compared, which prints "all 0 files".
    if (matching == compared) {
        text += "all " + std::to_string(compared) + " files match the package";
    } else {
        text += std::to_string(matching) + " of " + std::to_string(compared) +
                " files match the package";
        std::string details;
        for (const auto& kind : kKinds) {
            const auto count = std::count(outcomes.begin(), outcomes.end(), kind.outcome);
            if (count > 0) {
                details += (details.empty() ? "" : ", ") + std::to_string(count) + " " +
                           (count == 1 ? kind.one : kind.many);
            }
        }
        text += " (" + details + ")";
    }
    if (merged) {
        text += "; systemInfo.json is merged, not compared";
    }
    return text;
}

} // namespace

void CompareInstalled(CArchiveFile& archive, const CPackageFiles& package,
                      const std::string& gameFolder, CChecksummer& checksummer,
                      CToolContext& context) {
    std::error_code error;
    // Fails with kExitIoError before any line is printed.
    if (!fs::is_directory(PathFromUtf8(gameFolder), error)) {
        Fail(kExitIoError, "the game folder " + gameFolder + " is not a folder");
    }
    // Matched by install key after trailing dots and spaces are dropped, so every name with that
    // key is reported as merged without being compared.
    const std::wstring systemInfoKey = InstallNameKey("systemInfo.json");
    std::vector<Outcome> outcomes;
    for (const CInstalledName& installed : InstalledNames(archive)) {
        // The last entry of a name is compared, as its data is what the name ends up holding.
        const CArchiveEntry& entry = *archive.m_entries[installed.lastEntry];
        CStringUTF8 fileName = entry.fileName;
        const std::string name = fileName.GetText();
        CFinding finding = InstallNameKey(WindowsFileName(name)) == systemInfoKey
                               ? CFinding{Outcome::merged, "merged, not compared"}
                               : CompareEntry(archive, entry, package.HasCrc32c(),
                                              PathFromUtf8(gameFolder), checksummer);
        context.out << Printable(name);
        // Entry numbers are printed 1-based: lastEntry 4 of 2 entries prints "(entry 5, the last
        // of 2 with this name)".
        if (installed.entries > 1) {
            context.out << " (entry " << installed.lastEntry + 1 << ", the last of "
                        << installed.entries << " with this name)";
        }
        context.out << ": " << finding.text << "\n";
        outcomes.push_back(finding.outcome);
    }
    context.out << Summary(gameFolder, outcomes) << "\n";
    // The summary is printed before the failure, so the whole report is out even when the command
    // fails.
    if (std::find_if(outcomes.begin(), outcomes.end(), [](Outcome outcome) {
            return outcome != Outcome::ok && outcome != Outcome::merged;
        }) != outcomes.end()) {
        Fail(kExitRefused, "the files in " + gameFolder + " do not all match the package");
    }
}
