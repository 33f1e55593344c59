/*
 * Implements the list command, which prints the entries of an update.dat either as a tab-separated
 * table or as one JSON object. RunList resolves the operand to the archive and its optional
 * update.sc, sets up the code page for names, and opens the archive. It then hands that same open
 * archive to either WriteJson or the table loop. Both outputs number entries from 1 in header
 * order and show a CRC only when the package declares crc32c integrity; otherwise the JSON holds
 * null and the table a dash.
 */
#include "ArchiveCheck.h"
#include "Checksums.h"
#include "Commands.h"
#include "JsonReport.h"
#include "Options.h"
#include "PackageFiles.h"
#include "platform/CodePage.h"
#include "text/Conversion.h"

namespace {

const char* const kListHelp =
    R"(Usage: updpack list [options] <update.dat | package-folder>

Shows the entries in header order, one a line, separated by tabs:
  number, size in bytes, offset of the data, the CRC-32C stored for the data (8 hex
  digits; - when update.sc does not declare INTEGRITY=crc32c), stored name (folders
  included), the file name the updater writes.
Names are escaped so that each entry stays one line of six columns: a control character
shows as \xHH (\x09 a tab, \x0A a line feed, \x0D a carriage return, \x7F), a C1
control or a line or paragraph separator as \uHHHH (\u0085, \u2028, \u2029). A
backslash is shown as it is; for names exactly as stored, use --json.

The update.sc beside update.dat, when there is one, tells whether the records carry
CRCs (INTEGRITY) and the code page of the names (CODEPAGE).

Options:
  --code-page N   the code page the names were stored in (default: CODEPAGE in
                  update.sc, else 932)
  --json          one JSON object instead of the table (see the README):
                  {"package": ..., "codePage": N, "integrity": "crc32c" or null,
                   "entries": [{"number", "size", "offset", "crc32c" (or null),
                                "storedName", "installedAs"}, ...]}
  --help          this text
)";

} // namespace

namespace {

// Builds the report through the writer's start and end calls, so every StartObject or StartArray
// must be matched before WriteTo. Names are not escaped here: storedName is the raw bytes decoded
// through the ANSI code page, the one reported as codePage, and re-encoded as UTF-8.
void WriteJson(CArchiveFile& archive, const CPackageFiles& package, std::ostream& out) {
    CJsonReport report;
    auto& writer = report.Writer();
    writer.StartObject();
    report.Key("package");
    report.String(package.archivePath);
    report.Key("codePage");
    writer.Uint(GetAnsiCodePage());
    report.Key("integrity");
    report.StringOrNull(package.HasCrc32c() ? std::optional<std::string>(kIntegrityCrc32c)
                                            : std::nullopt);
    report.Key("entries");
    writer.StartArray();
    for (size_t i = 0; i < archive.m_entries.size(); ++i) {
        CArchiveEntry& entry = *archive.m_entries[i];
        writer.StartObject();
        report.Key("number");
        // i counts from zero, so the first entry is reported as number 1.
        writer.Uint64(i + 1);
        report.Key("size");
        writer.Uint(entry.size);
        report.Key("offset");
        writer.Uint(entry.offset);
        report.Key("crc32c");
        report.StringOrNull(package.HasCrc32c() ? std::optional(Crc32cText(entry.extra))
                                                : std::nullopt);
        report.Key("storedName");
        report.String(WideToUtf8(AnsiToWide(entry.rawName)));
        report.Key("installedAs");
        report.String(entry.fileName.GetText());
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    report.WriteTo(out);
}

} // namespace

void RunList(const std::vector<std::string>& args, CToolContext& context) {
    const COptions options(args, {"code-page"}, {"json", "help"});
    if (options.Has("help")) {
        context.out << kListHelp;
        return;
    }
    options.RequireOperands(1, "one update.dat or package folder");
    const CPackageFiles package = FindPackageFiles(options.Operands()[0]);
    // Set from --code-page, else from update.sc's CODEPAGE, else from the default. It stays in
    // scope for the rest of the function, while the names below are decoded.
    const CNameCodePage codePage(options, package.DeclaredCodePage());

    CArchiveFile archive;
    // The archive is opened before the output form is chosen, so a damaged archive fails the same
    // way for the table and for --json.
    OpenArchiveForTool(archive, package.archivePath);
    if (options.Has("json")) {
        WriteJson(archive, package, context.out);
        return;
    }
    context.out << "#\tsize\toffset\tcrc32c\tstored name\tinstalled as\n";
    for (size_t i = 0; i < archive.m_entries.size(); ++i) {
        CArchiveEntry& entry = *archive.m_entries[i];
        // DisplayName and Printable escape control characters and line separators, so each row
        // keeps its six tab-separated columns even for odd names.
        context.out << i + 1 << '\t' << entry.size << '\t' << entry.offset << '\t'
                    << (package.HasCrc32c() ? Crc32cText(entry.extra) : "-") << '\t'
                    << DisplayName(entry) << '\t' << Printable(entry.fileName.GetText()) << '\n';
    }
}
