// The update run (UpdateRun.h). Every failure stops the run at once with one message
// shown from the run's thread; files written so far stay (there is no roll-back).
#include "patch/UpdateRun.h"

#include "patch/ArchiveFile.h"
#include "patch/ArchiveFormat.h"
#include "patch/CopyProgress.h"
#include "patch/InstallName.h"
#include "patch/UninstallList.h"
#include "patch/UpdateMessages.h"
#include "platform/FailureReport.h"
#include "platform/File.h"
#include "text/MultiString.h"
#include "json/ProfileJsonDocument.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace {

namespace msg = update_messages;

[[noreturn]] void Stop(CStringUTF8 text) {
    throw CMultiString(text.GetText());
}

// Windows would not make a plain file of the folder and such a name: a device (CON.txt),
// the folder itself or its parent, another stream of a file (a colon), or a name it
// refuses anyway. The same rule holds everywhere, so every build refuses the same
// archives. A trailing dot or space is let through: Windows drops it and writes a plain
// file of the shorter name.
bool IsPlainFileName(CStringUTF8& fileName) {
    const InstallNameProblem problem = CheckInstallName(fileName.ToStdString());
    return problem == InstallNameProblem::none || problem == InstallNameProblem::trailingDotOrSpace;
}

// One run, from the uninstall list to the last file. The members are destroyed in the
// reverse order of their declaration: the buffer, then the list, then the archive.
class CUpdateRun {
public:
    CUpdateRun(const CUpdateRunInput& input, IUpdateProgress& progress)
        : m_input(input), m_progress(progress) {}

    // The whole run; shows its failure, if any, before its files are closed. True when
    // every file is written and the list saved.
    bool Run() noexcept;

private:
    void Steps();
    void LoadUninstallList();
    void OpenUpdateArchive();
    void InstallEntry(const CArchiveEntry& entry);
    void CopyEntry(const CArchiveEntry& entry, CFile& destination, CStringUTF8& path);

    CUpdateRunInput m_input;
    IUpdateProgress& m_progress;
    CArchiveFile m_archive;
    CProfileJsonDocument m_uninstall;
    IProfileJson* m_records = nullptr;
    // Only for copies the system cannot make itself, so its pages are left untouched.
    std::unique_ptr<unsigned char[]> m_buffer;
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
    } catch (const CMultiString& failure) {
        ShowFailure(failure.m_strText);
    } catch (...) {
        ShowFailure(UnexpectedFailureText(std::current_exception()));
    }
    return false;
}

void CUpdateRun::Steps() {
    LoadUninstallList();
    OpenUpdateArchive();

    m_buffer = std::make_unique_for_overwrite<unsigned char[]>(kCopyChunkBytes);
    m_done = 0;
    m_total = 0;
    for (const auto& entry : m_archive.m_entries) {
        m_total += entry->size;
    }
    for (size_t i = 0; i < m_archive.m_entries.size(); ++i) {
        InstallEntry(*m_archive.m_entries[i]);
    }

    // A save that reports false still counts: the files are in place.
    m_uninstall.Save(*m_input.uninstallListPath);
    m_progress.ShowFinished();
}

// Everything that can refuse the list does so before a single file is written.
void CUpdateRun::LoadUninstallList() {
    if (!m_input.uninstallListPath) {
        Stop(msg::kNoUninstallList);
    }
    if (!m_uninstall.Load(*m_input.uninstallListPath)) {
        Stop(msg::kNoUninstallList);
    }
    m_records = UninstallRecords(m_uninstall);
    if (!m_records) {
        Stop(msg::kNoUninstallList);
    }
}

// Entry data must lie inside update.dat: a short read in the middle of the copy would
// leave a file half written, so every entry is measured before anything is written.
void CUpdateRun::OpenUpdateArchive() {
    if (!m_archive.OpenArchive(m_input.archivePath)) {
        Stop(msg::kNoUpdateData);
    }
    if (const CArchiveEntry* outside = m_archive.FindEntryOutside()) {
        CStringUTF8 name(outside->fileName);
        Stop(CStringUTF8(msg::kReadFailed, name.GetText()));
    }
    m_archivePosition = archive::kSizeWordBytes + uint64_t(m_archive.GetHeaderSize());
}

void CUpdateRun::InstallEntry(const CArchiveEntry& entry) {
    CStringUTF8 fileName(entry.fileName);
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
        Stop(CStringUTF8(msg::kReadFailed, fileName.GetText()));
    }

    // Built from the bytes alone: a copy of the folder would also copy its wide-text cache
    // (filled when the folder was split), an allocation per file for nothing.
    CStringUTF8 path(m_input.installFolder.ToStdString() + fileName.GetText());
    m_progress.ShowFile(path);

    if (!IsPlainFileName(fileName)) {
        Stop(CStringUTF8(msg::kCreateFailed, path.GetText()));
    }
    CFile destination;
    if (!destination.Open(path, CFile::modeCreate | CFile::modeWrite)) {
        Stop(CStringUTF8(msg::kCreateFailed, path.GetText()));
    }
    if (entry.size != 0) {
        CopyEntry(entry, destination, path);
    }
    try {
        if (static_cast<uint32_t>(destination.GetLength()) != entry.size) {
            Stop(CStringUTF8(msg::kWriteFailed, path.GetText()));
        }
        destination.Close();
    } catch (const CFileException&) {
        Stop(CStringUTF8(msg::kWriteFailed, path.GetText()));
    }
    AddUninstallRecord(*m_records, std::move(path));
}

void CUpdateRun::CopyEntry(const CArchiveEntry& entry, CFile& destination, CStringUTF8& path) {
    uint32_t written = 0;
    while (written < entry.size) {
        const uint32_t count = std::min(entry.size - written, kCopyChunkBytes);
        CFile::CopyFailure failure = CFile::CopyFailure::none;
        const uint32_t copied = m_archive.CopyTo(destination, count, m_buffer.get(), failure);
        if (failure == CFile::CopyFailure::writing) {
            Stop(CStringUTF8(msg::kWriteFailed, path.GetText()));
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
            Stop(CStringUTF8(msg::kReadFailed, fileName.GetText()));
        }
        written += count;
        m_done += count;
        m_archivePosition += count;
        m_progress.ShowPercent(PercentOf(written, entry.size), PercentOf(m_done, m_total));
    }
}

} // namespace

bool InstallUpdate(const CUpdateRunInput& input, IUpdateProgress& progress) noexcept {
    try {
        CUpdateRun run(input, progress);
        return run.Run();
    } catch (...) {
        // Setting up or tearing down the run failed (no memory).
        ShowFailure(UnexpectedFailureText(std::current_exception()));
        return false;
    }
}
