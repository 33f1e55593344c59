/*
 * Run at start-up to settle what an earlier run left in the installation folder. With a journal,
 * its commit record decides whether the commit is finished or undone. Without one, a leftover
 * staging folder is removed. A failure throws the read or write message with the last system
 * error.
 */
#include "patch/UpdateRecovery.h"

#include "patch/RunFailure.h"
#include "patch/UpdateCommit.h"
#include "patch/UpdateJournal.h"
#include "patch/UpdateMessages.h"
#include "platform/SystemError.h"

RecoveryOutcome RecoverUpdate(const CStringUTF8& installFolder, CFileSystem& files) {
    namespace msg = update_messages;
    const CStringUTF8 journalPath = JournalPath(installFolder);
    if (files.Inspect(journalPath) != FileKind::missing) {
        const std::optional<CUpdateJournal> journal = ReadJournal(files, journalPath);
        if (!journal) {
            Fail(msg::kReadFailed, journalPath, LastSystemError());
        }
        if (journal->committed) {
            if (!FinishCommit(*journal, journalPath, files)) {
                Fail(msg::kWriteFailed, journalPath, LastSystemError());
            }
            return RecoveryOutcome::finished;
        }
        if (!UndoCommit(*journal, journalPath, files)) {
            Fail(msg::kWriteFailed, journalPath, LastSystemError());
        }
        return RecoveryOutcome::undone;
    }
    // A run that ended while staging wrote no journal: only its staging folder is left.
    const CStringUTF8 staging = StagingFolderPath(installFolder);
    const FileKind kind = files.Inspect(staging);
    // A redirect at the staging path counts as nothing to recover, so RemoveStagingFolder is not
    // called on it.
    if (kind == FileKind::missing || kind == FileKind::redirect) {
        return RecoveryOutcome::nothing;
    }
    if (!RemoveStagingFolder(staging, files)) {
        Fail(msg::kWriteFailed, staging, LastSystemError());
    }
    return RecoveryOutcome::undone;
}
