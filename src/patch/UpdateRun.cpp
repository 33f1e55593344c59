// The patch worker: on its own thread, writes every entry of update.dat into the
// installation folder in 2 MiB chunks, shows its progress in the dialog, and records each
// written file in the game's uninstall list, which it saves only when all went well.
//
// Every failure stops the run at once with one message shown from this thread; files
// written so far stay (there is no roll-back) and m_bRunFailed stays 1.
#include "ui/VarnelDlg.h"

#include "app/MultiString.h"
#include "app/UnexpectedFailure.h"
#include "app/VarnelApp.h"
#include "patch/ArchiveFile.h"
#include "patch/ArchiveFormat.h"
#include "patch/CopyProgress.h"
#include "patch/InstallName.h"
#include "patch/UninstallList.h"
#include "patch/UpdateMessages.h"
#include "platform/File.h"
#include "platform/WinApp.h"
#include "res/resource.h"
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
    explicit CUpdateRun(CVarnelDlg& dialog) : m_dialog(dialog), m_app(GetVarnelApp()) {}

    // The whole run; shows its failure, if any, before its files are closed.
    void Run() noexcept;

private:
    void Steps();
    void LoadUninstallList();
    void OpenUpdateArchive();
    void InstallEntry(const CArchiveEntry& entry);
    void CopyEntry(const CArchiveEntry& entry, CFile& destination, CStringUTF8& path);
    void ShowFileProgress(uint32_t written, uint32_t size);
    void DispatchOwnMessages();

    CVarnelDlg& m_dialog;
    CVarnelApp& m_app;
    CArchiveFile m_archive;
    CProfileJsonDocument m_uninstall;
    CStringUTF8 m_uninstallPath;
    IProfileJson* m_records = nullptr;
    // Only for copies the system cannot make itself, so its pages are left untouched.
    std::unique_ptr<unsigned char[]> m_buffer;
    uint32_t m_total = 0;
    uint32_t m_done = 0;
    // Where the archive stands: behind the header after opening, then behind each chunk.
    // Entries stored one after the other need no seek (one system call less per file).
    uint64_t m_archivePosition = 0;
};

void ShowFailure(CStringUTF8 text) noexcept {
    try {
        AfxMessageBox(text, MB_OK);
    } catch (...) {
        // No memory left even for the message: the run has failed all the same.
    }
}

void CUpdateRun::Run() noexcept {
    try {
        Steps();
    } catch (const CMultiString& failure) {
        ShowFailure(failure.m_strText);
    } catch (...) {
        ShowFailure(UnexpectedFailureText(std::current_exception()));
    }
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

    try {
        m_uninstall.Save(m_uninstallPath);
    } catch (const CFileException&) {
        // Like a save that reports false: the files are in place, the run still succeeds.
    }
    m_dialog.m_ctrlProgress.SetPos(100);
    m_dialog.m_bRunFailed = 0;
}

// Everything that can refuse the list does so before a single file is written.
void CUpdateRun::LoadUninstallList() {
    std::optional<CStringUTF8> path = UninstallListPath(m_app.m_systemInfo);
    if (!path) {
        Stop(msg::kNoUninstallList);
    }
    m_uninstallPath = *path;
    bool loaded = false;
    try {
        loaded = m_uninstall.Load(m_uninstallPath);
    } catch (const CFileException&) {
        loaded = false;
    }
    if (!loaded) {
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
    CStringUTF8 packageFolder(m_app.m_strPackageFolder);
    if (!m_archive.OpenArchive(AddTrailingBackslash(packageFolder) + "update.dat")) {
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
    CStringUTF8 path(m_app.m_strInstallFolder.ToStdString() + fileName.GetText());
    m_dialog.m_strFile = CString(path.ToUtf16());
    m_dialog.SetDlgItemText(IDC_CURRENT_FILE, m_dialog.m_strFile);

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
        ShowFileProgress(written, entry.size);
        DispatchOwnMessages();
    }
}

void CUpdateRun::ShowFileProgress(uint32_t written, uint32_t size) {
    m_dialog.m_strPercent.Format(L"%d%%", PercentOf(written, size));
    m_dialog.m_ctrlProgress.SetPos(PercentOf(m_done, m_total));
    m_dialog.SetDlgItemText(IDC_FILE_PERCENT, m_dialog.m_strPercent);
}

// Messages for this thread only (a message box's leftovers, say); the dialog's own
// messages are the dialog thread's to dispatch.
void CUpdateRun::DispatchOwnMessages() {
    CWinApp* app = AfxGetApp();
    while (AfxIsMessagePending()) {
        app->PumpMessage();
    }
}

} // namespace

unsigned CVarnelDlg::RunUpdate() {
    try {
        CUpdateRun run(*this);
        run.Run();
    } catch (...) {
        // Setting up or tearing down the run failed (no memory); nothing may leave the
        // thread, and m_bRunFailed is still 1.
        ShowFailure(UnexpectedFailureText(std::current_exception()));
    }
    return 0;
}

unsigned UpdateThreadProc(void* dialog) {
    return static_cast<CVarnelDlg*>(dialog)->RunUpdate();
}
