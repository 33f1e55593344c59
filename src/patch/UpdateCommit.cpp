// The commit and its undoing (UpdateCommit.h).
//
// The order of writes, flushes and moves, which is what makes every instant safe:
//  1. Staging (UpdateRun.cpp): every entry is written under a new name in the staging
//     folder and its data flushed (the whole volume at once where the system lets us,
//     else each file before it is closed). Nothing the game uses has changed.
//  2. The journal is written under a new name in the staging folder, flushed, moved to
//     its name in the installation folder and that folder flushed. From here a start finds
//     it and undoes the commit.
//  3. The uninstall list (beside the list) and SystemInfo.json (in the staging folder)
//     are written under new names and each flushed.
//  4. For each file: an existing target is moved to its backup in the staging folder,
//     then the staged file is moved to the target's name. Moves never replace a name.
//  5. Every folder touched is flushed, so all moves are on the disk.
//  6. The commit record is appended to the journal and flushed: the commit point. A
//     start after it finishes the commit instead of undoing it.
//  7. The backups, the staging folder and the journal are removed; the folder flushed.
// A failure before 6 undoes the moves in reverse order (backups moved back), which is
// also what a start does with a journal that has no commit record.
#include "patch/UpdateCommit.h"

#include "patch/RunFailure.h"
#include "patch/UpdateMessages.h"
#include "platform/SystemError.h"
#include "text/MultiString.h"

#include <algorithm>
#include <exception>
#include <new>
#include <set>
#include <string>

namespace {

namespace msg = update_messages;

std::string Text(const CStringUTF8& path) {
    return CStringUTF8(path).ToStdString();
}

CStringUTF8 FolderOf(const CStringUTF8& path) {
    const std::string text = Text(path);
    const size_t separator = text.find_last_of("\\/");
    return CStringUTF8(separator == std::string::npos ? std::string(".")
                                                      : text.substr(0, separator + 1));
}

bool Exists(CFileSystem& files, const CStringUTF8& path) {
    return files.Inspect(path) != FileKind::missing;
}

// Writes `write`'s bytes to a new file and flushes them; throws CFileException.
template <typename Write>
void WriteNewFile(CFileSystem& files, const CStringUTF8& path, Write write) {
    CFile file;
    CFileException error;
    if (!files.CreateNewFile(file, path, &error)) {
        throw error;
    }
    write(file);
    files.FlushFile(file);
    files.CloseFile(file);
}

std::set<std::string> FoldersOf(const CUpdateJournal& journal, const CStringUTF8& journalPath) {
    std::set<std::string> folders{Text(FolderOf(journalPath)), Text(journal.stagingFolder)};
    for (const CCommitMove& move : journal.moves) {
        folders.insert(Text(FolderOf(move.target)));
    }
    return folders;
}

bool FlushFolders(const CUpdateJournal& journal, const CStringUTF8& journalPath,
                  CFileSystem& files) {
    bool flushed = true;
    for (const std::string& folder : FoldersOf(journal, journalPath)) {
        flushed = files.FlushFolder(CStringUTF8(folder)) && flushed;
    }
    return flushed;
}

class CCommit {
public:
    CCommit(CStagedUpdate& update, const CSystemInfoSave& systemInfo, CFileSystem& files)
        : m_update(update), m_systemInfo(systemInfo), m_files(files),
          m_journalPath(JournalPath(update.installFolder)) {}

    void Run();
    // Every file put in place, once the commit is complete.
    void LogMoves(const CRunReport& report) noexcept;

private:
    void WriteJournal();
    void StageRecords();
    void MoveAll();
    void WriteCommitRecord();
    // `systemError` is the failed call's, taken before the undoing makes calls of its own.
    [[noreturn]] void Undo(const char* format, const CStringUTF8& path, uint32_t systemError = 0);

    CStagedUpdate& m_update;
    const CSystemInfoSave& m_systemInfo;
    CFileSystem& m_files;
    CStringUTF8 m_journalPath;
    CUpdateJournal m_journal;
};

void CCommit::Run() {
    const std::string staging = Text(m_update.stagingFolder) + "\\";
    m_journal.stagingFolder = m_update.stagingFolder;
    m_journal.moves = m_update.moves;
    const std::string list = Text(m_update.uninstallListPath);
    m_journal.moves.push_back({CStringUTF8(list + ".VarnelUpdate-new"), m_update.uninstallListPath,
                               CStringUTF8(list + ".VarnelUpdate-old"), true});
    m_journal.moves.push_back({CStringUTF8(staging + "SystemInfo.json"), m_systemInfo.path,
                               CStringUTF8(staging + "SystemInfo.json.old"), true});
    WriteJournal();
    StageRecords();
    MoveAll();
    if (!FlushFolders(m_journal, m_journalPath, m_files)) {
        Undo(msg::kWriteFailed, m_update.installFolder);
    }
    WriteCommitRecord();
    // The update is in place; what is left is tidying up, which the next start finishes
    // should it fail now.
    FinishCommit(m_journal, m_journalPath, m_files);
}

void CCommit::WriteJournal() {
    const CStringUTF8 fresh(Text(m_update.stagingFolder) + "\\journal");
    const std::string text = JournalText(m_journal);
    try {
        WriteNewFile(m_files, fresh, [&](CFile& file) {
            file.Write(text.data(), static_cast<uint32_t>(text.size()));
        });
    } catch (const CFileException& error) {
        AbandonUpdate(m_update, m_files);
        Fail(msg::kWriteFailed, m_journalPath, error.m_lOsError);
    }
    // A journal already there belongs to no run of ours that is still undone: recovery
    // ran at start-up. It stays for whoever left it.
    if (!m_files.MoveNoReplace(fresh, m_journalPath) ||
        !m_files.FlushFolder(FolderOf(m_journalPath))) {
        const uint32_t systemError = LastSystemError();
        if (!Exists(m_files, fresh)) {
            UndoCommit(m_journal, m_journalPath, m_files);
        } else {
            AbandonUpdate(m_update, m_files);
        }
        Fail(msg::kWriteFailed, m_journalPath, systemError);
    }
}

void CCommit::StageRecords() {
    const CCommitMove& list = m_journal.moves[m_journal.moves.size() - 2];
    const CCommitMove& systemInfo = m_journal.moves.back();
    try {
        WriteNewFile(m_files, list.staged,
                     [&](CFile& file) { m_update.uninstallList.WriteText(file); });
    } catch (const CFileException& error) {
        Undo(msg::kWriteFailed, list.target, error.m_lOsError);
    }
    try {
        WriteNewFile(m_files, systemInfo.staged,
                     [&](CFile& file) { m_systemInfo.document.WriteText(file); });
    } catch (const CFileException& error) {
        Undo(msg::kWriteFailed, systemInfo.target, error.m_lOsError);
    }
}

void CCommit::MoveAll() {
    for (const CCommitMove& move : m_journal.moves) {
        if (move.existed && !m_files.MoveNoReplace(move.target, move.backup)) {
            Undo(msg::kWriteFailed, move.target, LastSystemError());
        }
        if (!m_files.MoveNoReplace(move.staged, move.target)) {
            Undo(msg::kWriteFailed, move.target, LastSystemError());
        }
    }
}

void CCommit::WriteCommitRecord() {
    try {
        CFile file;
        if (!m_files.OpenForAppending(file, m_journalPath)) {
            Undo(msg::kWriteFailed, m_journalPath, LastSystemError());
        }
        const std::string record = kJournalCommitRecord;
        file.Write(record.data(), static_cast<uint32_t>(record.size()));
        m_files.FlushFile(file);
        m_files.CloseFile(file);
    } catch (const CFileException& error) {
        Undo(msg::kWriteFailed, m_journalPath, error.m_lOsError);
    }
}

void CCommit::Undo(const char* format, const CStringUTF8& path, uint32_t systemError) {
    UndoCommit(m_journal, m_journalPath, m_files);
    Fail(format, path, systemError);
}

// The update is in place whatever happens here: a line that finds no memory is left out.
void CCommit::LogMoves(const CRunReport& report) noexcept {
    CLogFile* log = report.Log();
    if (!log) {
        return;
    }
    try {
        for (const CCommitMove& move : m_journal.moves) {
            log->Add("committed " + CStringUTF8(move.target).ToStdString());
        }
        log->Add("commit complete: " + std::to_string(m_journal.moves.size()) + " files in place");
    } catch (const std::bad_alloc&) {
        log->Add("commit complete");
    }
    log->Flush();
}

} // namespace

bool CommitUpdate(CStagedUpdate& update, const CSystemInfoSave& systemInfo, CFileSystem& files,
                  const CRunReport& report) noexcept {
    try {
        CCommit commit(update, systemInfo, files);
        report.Note("commit: " + std::to_string(update.moves.size()) +
                    " files, the uninstall list and SystemInfo.json");
        commit.Run();
        commit.LogMoves(report);
        return true;
    } catch (...) {
        update.outcome = report.Failure(std::current_exception());
        report.Note("commit undone: the game's files are as before");
        report.Flush();
    }
    return false;
}

void AbandonUpdate(CStagedUpdate& update, CFileSystem& files) noexcept {
    if (!update.stagingFolder.IsEmpty()) {
        RemoveStagingFolder(update.stagingFolder, files);
    }
    update.moves.clear();
    update.stagedSystemInfo.reset();
}

bool UndoCommit(const CUpdateJournal& journal, const CStringUTF8& journalPath, CFileSystem& files) {
    bool undone = true;
    for (auto move = journal.moves.rbegin(); move != journal.moves.rend(); ++move) {
        if (Exists(files, move->backup)) {
            // The old file was moved aside, so the target, if there, is the new one.
            if (Exists(files, move->target) && !files.RemoveFile(move->target)) {
                undone = false;
                continue;
            }
            if (!files.MoveNoReplace(move->backup, move->target)) {
                undone = false;
                continue;
            }
        } else if (!move->existed && !Exists(files, move->staged) && Exists(files, move->target)) {
            // Staging was complete before the journal was written: a staged file that is
            // gone was moved to its target.
            if (!files.RemoveFile(move->target)) {
                undone = false;
                continue;
            }
        }
        if (Exists(files, move->staged) && !files.RemoveFile(move->staged)) {
            undone = false;
        }
    }
    if (!undone || !FlushFolders(journal, journalPath, files)) {
        return false;
    }
    RemoveStagingFolder(journal.stagingFolder, files);
    // The journal goes last: until then a start would undo again, which changes nothing.
    return files.RemoveFile(journalPath) && files.FlushFolder(FolderOf(journalPath));
}

bool FinishCommit(const CUpdateJournal& journal, const CStringUTF8& journalPath,
                  CFileSystem& files) {
    bool finished = true;
    for (const CCommitMove& move : journal.moves) {
        // Only a target that existed has a backup; asking about the others would cost a
        // look-up per new file.
        if (move.existed && Exists(files, move.backup) && !files.RemoveFile(move.backup)) {
            finished = false;
        }
    }
    if (!finished || !RemoveStagingFolder(journal.stagingFolder, files)) {
        return false;
    }
    return files.RemoveFile(journalPath) && files.FlushFolder(FolderOf(journalPath));
}

bool RemoveStagingFolder(const CStringUTF8& folder, CFileSystem& files) {
    if (!Exists(files, folder)) {
        return true;
    }
    bool removed = true;
    const std::string prefix = Text(folder) + "\\";
    for (const CStringUTF8& name : files.ListFolder(folder)) {
        removed = files.RemoveFile(CStringUTF8(prefix + Text(name))) && removed;
    }
    return files.RemoveFolder(folder) && removed;
}
