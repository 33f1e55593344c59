#include "ArchiveCheck.h"
#include "Commands.h"
#include "Options.h"

namespace {

const char* const kListHelp =
    R"(Usage: updpack list [options] <update.dat>

Shows the entries in header order, one a line, separated by tabs:
  number, size in bytes, offset of the data, stored name (folders included),
  the file name the updater writes.

Options:
  --code-page N   the code page the names were stored in (default 932)
  --help          this text
)";

} // namespace

void RunList(const std::vector<std::string>& args, CToolContext& context) {
    const COptions options(args, {"code-page"}, {"help"});
    if (options.Has("help")) {
        context.out << kListHelp;
        return;
    }
    options.RequireOperands(1, "one update.dat");
    const CNameCodePage codePage(options);

    CArchiveFile archive;
    OpenArchiveForTool(archive, options.Operands()[0]);
    context.out << "#\tsize\toffset\tstored name\tinstalled as\n";
    for (size_t i = 0; i < archive.m_entries.size(); ++i) {
        CArchiveEntry& entry = *archive.m_entries[i];
        context.out << i + 1 << '\t' << entry.size << '\t' << entry.offset << '\t'
                    << DisplayName(entry) << '\t' << entry.fileName.GetText() << '\n';
    }
}
