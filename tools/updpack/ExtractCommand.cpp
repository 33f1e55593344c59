/*
 * Implements updpack extract: it parses the options, opens the archive and refuses it on any entry
 * problem, then copies each entry's bytes into the output folder under its file name. Files go
 * through CStagedFiles: every final name is given up front, each entry is staged and copied in
 * header order, and Commit runs only after every copy has succeeded. A failure part way therefore
 * exits before Commit is reached. A progress bar sized to the sum of the entry sizes follows the
 * copies.
 */
#include "ArchiveCheck.h"
#include "Commands.h"
#include "Options.h"
#include "Paths.h"
#include "StagedFiles.h"
#include "Streaming.h"
#include "ToolError.h"

namespace {

const char* const kExtractHelp =
    R"(Usage: updpack extract [options] <update.dat> <folder>

Writes every entry into the folder as the updater writes it into the game's folder:
under its file name, without the stored folders. The archive is verified first (see
updpack verify --help); a package that would fail the updater is refused and nothing is
written. The folder is made when missing; files of the same names are replaced.

Options:
  --code-page N   the code page the names were stored in (default 932)
  --no-progress   no progress bar, even on a terminal
  --help          this text
)";

} // namespace

void RunExtract(const std::vector<std::string>& args, CToolContext& context) {
    const COptions options(args, {"code-page"}, {"no-progress", "help"});
    if (options.Has("help")) {
        context.out << kExtractHelp;
        return;
    }
    options.RequireOperands(2, "an update.dat and a folder");
    const CNameCodePage codePage(options, std::nullopt);

    const std::string& path = options.Operands()[0];
    CArchiveFile archive;
    OpenArchiveForTool(archive, path);
    const std::vector<std::string> problems = FindEntryProblems(archive);
    // Only the first problem is quoted; verify lists them all.
    if (!problems.empty()) {
        Fail(kExitRefused, path + " would fail the updater: " + problems.front() +
                               (problems.size() > 1 ? " (and more; see updpack verify)" : ""));
    }

    // The sum of all entry sizes, which is the progress bar's full length.
    uint64_t total = 0;
    for (const auto& entry : archive.m_entries) {
        total += entry->size;
    }

    std::vector<std::string> finalNames;
    for (const auto& entry : archive.m_entries) {
        finalNames.push_back(entry->fileName.GetText());
    }
    CStagedFiles output(PathFromUtf8(options.Operands()[1]), finalNames);
    CStreamer streamer;
    {
        // Scoped so that the progress bar ends before Commit and before the closing message.
        CProgress progress(context.err, context.terminal && !options.Has("no-progress"), "extract",
                           total);
        for (const auto& entry : archive.m_entries) {
            CFile file;
            output.Stage(entry->fileName.GetText(), file);
            // Seeks to each entry's own offset, so header order decides the copy order, not
            // position in the file.
            archive.Seek(entry->offset, CFile::begin);
            // A copy shorter than the entry's size fails the tool with kExitIoError before Commit.
            if (streamer.Copy(archive, file, entry->size, progress) != entry->size) {
                Fail(kExitIoError, path + " ended inside the data of " + DisplayName(*entry));
            }
            file.Close();
        }
    }
    output.Commit(false);
    context.out << "extracted " << archive.m_entries.size()
                << (archive.m_entries.size() == 1 ? " file" : " files") << " into "
                << options.Operands()[1] << "\n";
}
