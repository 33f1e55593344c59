// The update run (UpdateRun.h). Every failure stops the run at once, removes what was
// staged and shows one message from the run's thread; the game's files are untouched.
#include "patch/UpdateRun.h"

#include "patch/ArchiveDigest.h"
#include "patch/ArchiveFile.h"
#include "patch/ArchiveFormat.h"
#include "patch/CopyProgress.h"
#include "patch/Crc32c.h"
#include "patch/InstallName.h"
#include "patch/RunFailure.h"
#include "patch/UninstallList.h"
#include "patch/UpdateMessages.h"
#include "platform/File.h"
#include "platform/SystemError.h"
#include "text/MultiString.h"
#include "json/ProfileJsonDocument.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

namespace msg = update_messages;

// Windows would not make a plain file of the folder and such a name: a device (CON.txt),
// the folder itself or its parent, another stream of a file (a colon), or a name it
// refuses anyway. The same rule holds everywhere, so every build refuses the same
// archives. A trailing dot or space is let through: Windows drops it and writes a plain
// file of the shorter name.
bool IsPlainFileName(CStringUTF8& fileName) {
    const InstallNameProblem problem = CheckInstallName(fileName.ToStdString());
    return problem == InstallNameProblem::none || problem == InstallNameProblem::trailingDotOrSpace;
}

// The name Windows gives the file: a trailing dot or space is dropped.
std::wstring TargetKey(const std::string& fileName) {
    std::string name = fileName;
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        name.pop_back();
    }
    return InstallNameKey(name);
}

bool IsAbsolute(const std::string& path) {
    return (path.size() >= 2 && path[1] == ':') ||
           (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

// A path as Windows compares it: one kind of separator, letter case folded.
std::wstring PathKey(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return InstallNameKey(path);
}

std::string Megabytes(uint64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

// Growing pauses, about five seconds in all, for a file that another program holds for a
// moment (an anti-virus scan, a search indexer).
constexpr unsigned kHeldFilePauses[] = {250, 500, 1000, 1500, 2000};
// A file takes whole clusters (4 KiB on a default NTFS volume); the list, SystemInfo.json,
// the journal and the folders' own entries take the rest of the margin.
constexpr uint64_t kClusterBytes = 4096;
constexpr uint64_t kSpaceMargin = 1u << 20;
// What a record adds to the uninstall list beyond its path.
constexpr uint64_t kRecordBytes = 64;

uint64_t Clusters(uint64_t bytes) {
    return (bytes + kClusterBytes - 1) / kClusterBytes * kClusterBytes;
}

// One run, from the uninstall list to the last staged entry. The uninstall list it loads and
// the moves it plans go to the caller's CStagedUpdate, for the commit.
class CUpdateRun {
public:
    CUpdateRun(const CUpdateRunInput& input, IUpdateProgress& progress, CStagedUpdate& staged)
        : m_input(input), m_progress(progress), m_staged(staged), m_files(*input.files) {}

    // The whole run; on a failure removes what it staged and shows the failure. True when
    // every entry is staged.
    bool Run() noexcept;

private:
    void Steps();
    void LoadUninstallList();
    void OpenUpdateArchive();
    void PlanMoves();
    void CheckTargets();
    void WaitForHeldFiles();
    void CheckFreeSpace();
    void BeginStaging();
    void StageEntry(size_t index, const CArchiveEntry& entry);
    void CopyEntry(const CArchiveEntry& entry, CFile& destination, CStringUTF8& path);
    void FlushStagedData();
    void SeekArchive(uint64_t position);
    // Hashes the bytes up to `end` that no entry's copy passes through.
    void HashUpTo(uint64_t end);
    void CheckSignedDigest();
    // A staging folder that was there before the run is not ours to remove.
    void Abandon() noexcept {
        if (!m_stagingCreated) {
            m_staged.stagingFolder = CStringUTF8();
        }
        AbandonUpdate(m_staged, m_files);
    }

    CUpdateRunInput m_input;
    IUpdateProgress& m_progress;
    CStagedUpdate& m_staged;
    CFileSystem& m_files;
    CArchiveFile m_archive;
    IProfileJson* m_records = nullptr;
    // Per entry: where Windows puts it, and its staged name.
    std::vector<CStringUTF8> m_targets;
    std::vector<CStringUTF8> m_stagedNames;
    bool m_stagingCreated = false;
    // The whole volume is flushed once at the end; else each staged file before it closes.
    bool m_flushVolume = false;
    // Only for copies the system cannot make itself, so its pages are left untouched.
    std::unique_ptr<unsigned char[]> m_buffer;
    // For a signed package: the digest of update.dat and the buffers the copy goes through.
    std::unique_ptr<CArchiveDigest> m_digest;
    uint32_t m_total = 0;
    uint32_t m_done = 0;
    // Where the archive stands: behind the header after opening, then behind each chunk.
    // Entries stored one after the other need no seek (one system call less per file).
    uint64_t m_archivePosition = 0;
};

bool CUpdateRun::Run() noexcept {
    try {
        Steps();
        return true;
    } catch (...) {
        Abandon();
        m_staged.outcome = m_input.report.Failure(std::current_exception());
        m_input.report.Note("staging removed: the game's files are as before");
        m_input.report.Flush();
    }
    return false;
}

void CUpdateRun::Steps() {
    const CRunReport& report = m_input.report;
    report.Note("run: package " + CStringUTF8(m_input.archivePath).ToStdString() + " into " +
                CStringUTF8(m_input.installFolder).ToStdString());
    LoadUninstallList();
    OpenUpdateArchive();
    report.Note("run: " + std::to_string(m_archive.m_entries.size()) + " entries in update.dat");
    PlanMoves();
    CheckTargets();
    WaitForHeldFiles();
    CheckFreeSpace();
    BeginStaging();
    report.Note("run: checks passed, staging in " +
                CStringUTF8(m_staged.stagingFolder).ToStdString());
    report.Flush();

    if (m_input.checks.signedArchive) {
        m_digest = std::make_unique<CArchiveDigest>(kCopyChunkBytes);
    } else {
        m_buffer = std::make_unique_for_overwrite<unsigned char[]>(kCopyChunkBytes);
    }
    m_done = 0;
    m_total = 0;
    for (const auto& entry : m_archive.m_entries) {
        m_total += entry->size;
    }
    for (size_t i = 0; i < m_archive.m_entries.size(); ++i) {
        StageEntry(i, *m_archive.m_entries[i]);
    }
    CheckSignedDigest();
    FlushStagedData();
    report.Note("run: every entry staged (" + std::to_string(m_total) + " bytes)");
    report.Flush();
    m_progress.ShowFinished();
}

// Everything that can refuse the list does so before a single file is written.
void CUpdateRun::LoadUninstallList() {
    if (!m_input.uninstallListPath) {
        Fail(msg::kNoUninstallList);
    }
    m_staged.uninstallListPath = *m_input.uninstallListPath;
    if (!m_staged.uninstallList.Load(m_staged.uninstallListPath)) {
        Fail(msg::kNoUninstallList);
    }
    m_records = UninstallRecords(m_staged.uninstallList);
    if (!m_records) {
        Fail(msg::kNoUninstallList);
    }
}

// Entry data must lie inside update.dat: a short read in the middle of the copy would
// leave a file half written, so every entry is measured before anything is written.
void CUpdateRun::OpenUpdateArchive() {
    m_archive.SetNameCodePage(m_input.checks.nameCodePage);
    try {
        if (!m_archive.OpenArchive(m_input.archivePath)) {
            Fail(msg::kNoUpdateData, LastSystemError());
        }
    } catch (const CRunFailure&) {
        throw;
    } catch (const CMultiString& unreadable) {
        // The index's own messages: a header that does not parse is a damaged package.
        throw CRunFailure(CStringUTF8(unreadable.m_strText).GetText(), RunOutcome::package);
    }
    for (const CArchiveEntry* entry : m_archive.m_entries) {
        if (!entry->nameExact) {
            CStringUTF8 name(entry->fileName);
            Fail(msg::kDamaged, name);
        }
    }
    if (const CArchiveEntry* outside = m_archive.FindEntryOutside()) {
        // update.dat is shorter than its index says: cut off, not unreadable.
        CStringUTF8 name(outside->fileName);
        throw CRunFailure(CStringUTF8(msg::kReadFailed, name.GetText()).GetText(),
                          RunOutcome::package);
    }
    m_archivePosition = archive::kSizeWordBytes + uint64_t(m_archive.GetHeaderSize());
    // A package of another length cannot be the signed one: refused before staging.
    if (m_input.checks.signedArchive &&
        m_input.checks.signedArchive->length != m_archive.GetArchiveLength()) {
        Fail(msg::kSignatureNotVerified);
    }
}

// Every entry's target and staged name; one move per install name, the last entry of a
// name winning as it would by writing over the earlier one. The package's systemInfo.json
// is the completion's merge source, not a file to put in place: the commit saves
// SystemInfo.json itself under that name.
void CUpdateRun::PlanMoves() {
    const std::string folder = m_input.installFolder.ToStdString();
    m_staged.installFolder = m_input.installFolder;
    m_staged.stagingFolder = StagingFolderPath(m_input.installFolder);
    const std::string staging = m_staged.stagingFolder.ToStdString() + "\\";

    std::string list = m_staged.uninstallListPath.ToStdString();
    if (!IsAbsolute(list)) {
        const std::string archive = m_input.archivePath.ToStdString();
        list = archive.substr(0, archive.find_last_of("\\/") + 1) + list;
    }
    const std::wstring listKey = PathKey(list);
    const std::wstring systemInfoKey = TargetKey("SystemInfo.json");

    std::unordered_map<std::wstring, size_t> moveOfName;
    for (size_t i = 0; i < m_archive.m_entries.size(); ++i) {
        CStringUTF8 fileName(m_archive.m_entries[i]->fileName);
        CStringUTF8 target(folder + fileName.GetText());
        if (!IsPlainFileName(fileName) || PathKey(target.ToStdString()) == listKey) {
            Fail(msg::kCreateFailed, target);
        }
        CStringUTF8 staged(staging + "e" + std::to_string(i));
        const std::wstring key = TargetKey(fileName.ToStdString());
        if (key == systemInfoKey) {
            m_staged.stagedSystemInfo = staged;
        } else if (auto [found, added] = moveOfName.try_emplace(key, m_staged.moves.size());
                   !added) {
            m_staged.moves[found->second].staged = staged;
        } else {
            m_staged.moves.push_back(
                {staged, target, CStringUTF8(staging + "b" + std::to_string(i)), false});
        }
        m_targets.push_back(std::move(target));
        m_stagedNames.push_back(std::move(staged));
    }
}

// A target the commit could not replace safely is refused now, before anything is staged:
// a link, a junction or a folder would send the move elsewhere, and a read-only file is
// one the player or the game wants kept.
void CUpdateRun::CheckTargets() {
    for (CCommitMove& move : m_staged.moves) {
        const FileKind kind = m_files.Inspect(move.target);
        if (kind != FileKind::missing && kind != FileKind::regular) {
            Fail(msg::kCreateFailed, move.target);
        }
        move.existed = kind == FileKind::regular;
    }
}

void CUpdateRun::WaitForHeldFiles() {
    std::vector<CStringUTF8> held;
    for (const CCommitMove& move : m_staged.moves) {
        if (move.existed) {
            held.push_back(move.target);
        }
    }
    held.push_back(m_staged.uninstallListPath);
    held.push_back(m_input.systemInfoPath);
    for (size_t pause = 0;; ++pause) {
        std::erase_if(held,
                      [this](const CStringUTF8& path) { return !m_files.IsHeldByOther(path); });
        if (held.empty()) {
            return;
        }
        if (pause == std::size(kHeldFilePauses)) {
            break;
        }
        m_files.Pause(kHeldFilePauses[pause]);
    }
    std::string holders;
    for (const std::wstring& holder : m_files.HoldersOf(held.front())) {
        holders += (holders.empty() ? "" : "、") + CStringUTF8(holder.c_str()).ToStdString();
    }
    if (holders.empty()) {
        holders = msg::kUnknownProgram;
    }
    throw CRunFailure(CStringUTF8(msg::kInUse, held.front().GetText(), holders.c_str()).GetText(),
                      RunOutcome::fileInUse);
}

void CUpdateRun::CheckFreeSpace() {
    const std::optional<uint64_t> free = m_files.FreeBytes(m_input.installFolder);
    if (!free) {
        return;
    }
    uint64_t needed = kSpaceMargin;
    uint64_t listGrowth = 0;
    for (size_t i = 0; i < m_archive.m_entries.size(); ++i) {
        needed += Clusters(m_archive.m_entries[i]->size);
        listGrowth += m_targets[i].ToStdString().size() + kRecordBytes;
    }
    needed += Clusters(m_files.FileSize(m_staged.uninstallListPath) + listGrowth);
    needed += Clusters(m_files.FileSize(m_input.systemInfoPath));
    if (needed > *free) {
        throw CRunFailure(
            CStringUTF8(msg::kNoSpace, Megabytes(needed).c_str(), Megabytes(*free).c_str())
                .GetText(),
            RunOutcome::noSpace);
    }
}

// The staging folder is ours alone: created here, it cannot hold a name planted before.
void CUpdateRun::BeginStaging() {
    if (!m_files.CreateFolder(m_staged.stagingFolder)) {
        Fail(msg::kCreateFailed, m_staged.stagingFolder, LastSystemError());
    }
    m_stagingCreated = true;
    m_flushVolume = m_files.CanFlushVolume(m_input.installFolder);
}

void CUpdateRun::StageEntry(size_t index, const CArchiveEntry& entry) {
    CStringUTF8 fileName(entry.fileName);
    if (m_digest && entry.offset > m_digest->HashedUpTo()) {
        HashUpTo(entry.offset);
    }
    // Each entry's own offset: a later entry of a repeated name has data of its own.
    uint64_t position = entry.offset;
    if (position != m_archivePosition) {
        try {
            position = m_archive.Seek(entry.offset, CFile::begin);
        } catch (const CFileException&) {
            position = 0;
        }
        m_archivePosition = position;
    }
    // Position 0 holds the header's size word, never an entry's data.
    if (position == 0) {
        Fail(msg::kReadFailed, fileName);
    }

    CStringUTF8& path = m_targets[index];
    m_progress.ShowFile(path);

    CFile destination;
    CFileException created;
    if (!m_files.CreateNewFile(destination, m_stagedNames[index], &created)) {
        Fail(msg::kCreateFailed, path, created.m_lOsError);
    }
    CopyEntry(entry, destination, path);
    try {
        if (static_cast<uint32_t>(destination.GetLength()) != entry.size) {
            Fail(msg::kWriteFailed, path);
        }
        if (!m_flushVolume) {
            m_files.FlushFile(destination);
        }
        m_files.CloseFile(destination);
    } catch (const CFileException& error) {
        Fail(msg::kWriteFailed, path, error.m_lOsError);
    }
    AddUninstallRecord(*m_records, path);
    if (CLogFile* log = m_input.report.Log()) {
        log->Add("staged " + path.ToStdString() + " (" + std::to_string(entry.size) + " bytes)");
    }
}

void CUpdateRun::CopyEntry(const CArchiveEntry& entry, CFile& destination, CStringUTF8& path) {
    const bool checksum = m_input.checks.entryChecksums;
    // The bytes pass through the process only when something looks at them.
    const bool throughBuffer = checksum || m_digest;
    uint32_t crc = 0;
    uint32_t written = 0;
    while (written < entry.size) {
        const uint32_t count = std::min(entry.size - written, kCopyChunkBytes);
        CFile::CopyFailure failure = CFile::CopyFailure::none;
        CFileException error;
        uint32_t copied = 0;
        unsigned char* buffer = m_digest ? m_digest->NextBuffer() : m_buffer.get();
        if (throughBuffer) {
            copied = m_archive.CopyThroughBuffer(destination, count, buffer, failure, &error);
            if (checksum) {
                crc = ExtendCrc32c(crc, buffer, copied);
            }
        } else {
            copied = m_archive.CopyTo(destination, count, m_buffer.get(), failure, &error);
        }
        if (failure == CFile::CopyFailure::writing) {
            Fail(msg::kWriteFailed, path, error.m_lOsError);
        }
        // update.dat changed since it was measured: never a file short of its data (or
        // padded with stale bytes) reported as written.
        if (failure == CFile::CopyFailure::reading || copied != count) {
            // Whole chunks only: what arrived of the short one goes again.
            try {
                destination.SetLength(written);
            } catch (const CFileException&) {
                // The run stops with the read failure all the same.
            }
            CStringUTF8 fileName(entry.fileName);
            Fail(msg::kReadFailed, fileName, error.m_lOsError);
        }
        if (m_digest) {
            m_digest->Add(m_archivePosition, count);
        }
        written += count;
        m_done += count;
        m_archivePosition += count;
        m_progress.ShowPercent(PercentOf(written, entry.size), PercentOf(m_done, m_total));
    }
    if (checksum && crc != entry.extra) {
        CStringUTF8 fileName(entry.fileName);
        Fail(msg::kDamaged, fileName);
    }
}

void CUpdateRun::SeekArchive(uint64_t position) {
    if (position == m_archivePosition) {
        return;
    }
    try {
        m_archivePosition = m_archive.Seek(static_cast<int64_t>(position), CFile::begin);
    } catch (const CFileException& error) {
        Fail(msg::kReadFailed, "update.dat", error.m_lOsError);
    }
}

void CUpdateRun::HashUpTo(uint64_t end) {
    SeekArchive(m_digest->HashedUpTo());
    while (m_archivePosition < end) {
        const auto count =
            static_cast<uint32_t>(std::min<uint64_t>(end - m_archivePosition, kCopyChunkBytes));
        unsigned char* buffer = m_digest->NextBuffer();
        uint32_t read = 0;
        try {
            read = m_archive.Read(buffer, count);
        } catch (const CFileException&) {
            read = 0;
        }
        if (read != count) {
            Fail(msg::kReadFailed, "update.dat");
        }
        m_digest->Add(m_archivePosition, count);
        m_archivePosition += count;
    }
}

// The bytes staged are the bytes hashed: a package changed anywhere since it was signed
// stops here, before the commit.
void CUpdateRun::CheckSignedDigest() {
    if (!m_digest) {
        return;
    }
    HashUpTo(m_archive.GetArchiveLength());
    if (m_digest->Finish() != m_input.checks.signedArchive->digest) {
        Fail(msg::kSignatureNotVerified);
    }
}

// Many small files cost one flush each when flushed one by one; the volume's flush writes
// them all in one go (see UpdateCommit.cpp for the order this is part of).
// Should the volume's flush fail after all, each staged file is opened again and flushed.
void CUpdateRun::FlushStagedData() {
    if (!m_flushVolume || m_files.FlushVolume(m_input.installFolder)) {
        return;
    }
    for (size_t i = 0; i < m_stagedNames.size(); ++i) {
        CFile staged;
        try {
            if (!m_files.OpenForAppending(staged, m_stagedNames[i])) {
                Fail(msg::kWriteFailed, m_targets[i], LastSystemError());
            }
            m_files.FlushFile(staged);
            m_files.CloseFile(staged);
        } catch (const CFileException& error) {
            Fail(msg::kWriteFailed, m_targets[i], error.m_lOsError);
        }
    }
}

} // namespace

bool StageUpdate(const CUpdateRunInput& input, IUpdateProgress& progress,
                 CStagedUpdate& staged) noexcept {
    try {
        CUpdateRun run(input, progress, staged);
        return run.Run();
    } catch (...) {
        // Setting up or tearing down the run failed (no memory).
        staged.outcome = input.report.Failure(std::current_exception());
        return false;
    }
}
