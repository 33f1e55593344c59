#include "ArchiveCheck.h"
#include "Checksums.h"
#include "Commands.h"
#include "Options.h"
#include "PackageFiles.h"

namespace {

const char* const kListHelp =
    R"(Usage: updpack list [options] <update.dat | package-folder>

Shows the entries in header order, one a line, separated by tabs:
  number, size in bytes, offset of the data, the CRC-32C stored for the data (8 hex
  digits; - when update.sc does not declare INTEGRITY=crc32c), stored name (folders
  included), the file name the updater writes.

The update.sc beside update.dat, when there is one, tells whether the records carry
CRCs (INTEGRITY) and the code page of the names (CODEPAGE).

Options:
  --code-page N   the code page the names were stored in (default: CODEPAGE in
                  update.sc, else 932)
  --help          this text
)";

} // namespace

void RunList(const std::vector<std::string>& args, CToolContext& context) {
    const COptions options(args, {"code-page"}, {"help"});
    if (options.Has("help")) {
        context.out << kListHelp;
        return;
    }
    options.RequireOperands(1, "one update.dat or package folder");
    const CPackageFiles package = FindPackageFiles(options.Operands()[0]);
    const CNameCodePage codePage(options, package.DeclaredCodePage());

    CArchiveFile archive;
    OpenArchiveForTool(archive, package.archivePath);
    context.out << "#\tsize\toffset\tcrc32c\tstored name\tinstalled as\n";
    for (size_t i = 0; i < archive.m_entries.size(); ++i) {
        CArchiveEntry& entry = *archive.m_entries[i];
        context.out << i + 1 << '\t' << entry.size << '\t' << entry.offset << '\t'
                    << (package.HasCrc32c() ? Crc32cText(entry.extra) : "-") << '\t'
                    << DisplayName(entry) << '\t' << entry.fileName.GetText() << '\n';
    }
}
