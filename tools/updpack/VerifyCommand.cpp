#include "ArchiveCheck.h"
#include "Commands.h"
#include "Options.h"
#include "ToolError.h"

namespace {

const char* const kVerifyHelp =
    R"(Usage: updpack verify [options] <update.dat>

Checks what the updater relies on: a sound header, every entry's data inside the file,
no data at offset 0, names the updater can write, and no two entries installing under
one name. Prints a summary and exits 0, or names each problem and exits 1.

Options:
  --code-page N   the code page the names were stored in (default 932)
  --help          this text
)";

} // namespace

void RunVerify(const std::vector<std::string>& args, CToolContext& context) {
    const COptions options(args, {"code-page"}, {"help"});
    if (options.Has("help")) {
        context.out << kVerifyHelp;
        return;
    }
    options.RequireOperands(1, "one update.dat");
    const CNameCodePage codePage(options);

    const std::string& path = options.Operands()[0];
    CArchiveFile archive;
    OpenArchiveForTool(archive, path);
    const std::vector<std::string> problems = FindEntryProblems(archive);
    if (!problems.empty()) {
        std::string text = path + " would fail the updater:";
        for (const std::string& problem : problems) {
            text += "\n  " + problem;
        }
        Fail(kExitRefused, text);
    }

    uint64_t dataBytes = 0;
    for (const auto& entry : archive.m_entries) {
        dataBytes += entry->size;
    }
    context.out << path << ": sound, " << archive.m_entries.size() << " entries, " << dataBytes
                << " bytes of data\n";
}
