#include "ArchiveCheck.h"
#include "Commands.h"
#include "DamageCheck.h"
#include "InstalledCheck.h"
#include "KeyFiles.h"
#include "Options.h"
#include "PackageFiles.h"
#include "PackageSigning.h"
#include "Paths.h"
#include "ToolError.h"

namespace {

const char* const kVerifyHelp =
    R"(Usage: updpack verify [options] <update.dat | package-folder>
       updpack verify [options] --installed <game-folder> <update.dat | package-folder>

Checks what the updater relies on: a sound header, every entry's data inside the file,
no data at offset 0, names the updater can write, and no two entries installing under
one name. When the update.sc beside update.dat declares INTEGRITY=crc32c, each entry's
data is also checked against the CRC-32C its record holds, and every damaged entry is
named. Prints a summary and exits 0, or names each problem and exits 1; an INTEGRITY
that updpack does not know is a problem too. When update.sig lies beside update.dat,
it must match update.sc and update.dat, and with --key be made with that key; with
--key, a package without update.sig is a problem.

With --installed, compares a game's folder with the package instead, file by file in
header order, one line for each name the updater installs (of entries sharing a name,
the last, which the updater leaves in place):
  ok                                   the installed file matches the entry
  missing                              there is no such file
  differs: size N, package M           N bytes installed, M in the package
  differs: content (crc32c X, package Y)
  package damaged (...)                the entry's data does not match its stored CRC:
                                       the package is at fault, not the installation
  merged, not compared                 systemInfo.json, which the updater merges
  not installable: ... / cannot be read: ...
                                       no comparison was possible
Exits 0 when every file matches, 1 otherwise, after a summary line. Works for packages
without CRCs too: the package's side is computed from update.dat.

Options:
  --code-page N         the code page the names were stored in (default: CODEPAGE in
                        update.sc, else 932)
  --installed FOLDER    compare the game installed in FOLDER with the package
  --key FILE            the publisher's public key: the package must be signed with it
  --help                this text
)";

std::string Lines(const std::string& heading, const std::vector<std::string>& lines) {
    std::string text = heading;
    for (const std::string& line : lines) {
        text += "\n  " + line;
    }
    return text;
}

} // namespace

void RunVerify(const std::vector<std::string>& args, CToolContext& context) {
    const COptions options(args, {"code-page", "installed", "key"}, {"help"});
    if (options.Has("help")) {
        context.out << kVerifyHelp;
        return;
    }
    options.RequireOperands(1, "one update.dat or package folder");
    const CPackageFiles package = FindPackageFiles(options.Operands()[0]);
    const CNameCodePage codePage(options, package.DeclaredCodePage());

    const std::string& path = package.archivePath;
    std::optional<CP256PublicKey> key;
    if (auto keyFile = options.Value("key")) {
        key = ReadPublicKeyFile(*keyFile);
    }
    // Before update.dat is opened for its entries: the reader holds it without sharing.
    const CSignatureFindings signature =
        options.Has("installed")
            ? CSignatureFindings{}
            : CheckSignature(PathToUtf8(PathFromUtf8(path).parent_path()), key);
    CArchiveFile archive;
    OpenArchiveForTool(archive, path);
    CChecksummer checksummer;
    if (auto gameFolder = options.Value("installed")) {
        CompareInstalled(archive, package, *gameFolder, checksummer, context);
        return;
    }

    std::vector<std::string> failures;
    if (const std::vector<std::string> problems = FindEntryProblems(archive); !problems.empty()) {
        failures.push_back(Lines(path + " would fail the updater:", problems));
    }
    if (package.HasCrc32c()) {
        if (const std::vector<std::string> damaged = FindDamagedEntries(archive, checksummer);
            !damaged.empty()) {
            failures.push_back(Lines(path + " holds damaged data:", damaged));
        }
    } else if (package.settings && package.settings->integrity) {
        failures.push_back("update.sc declares INTEGRITY=" + *package.settings->integrity +
                           ", which updpack does not know (it knows " + kIntegrityCrc32c +
                           "); no checksums were checked");
    }
    if (!signature.problems.empty()) {
        failures.push_back(Lines("the signature does not hold:", signature.problems));
    }
    if (!failures.empty()) {
        std::string text = failures.front();
        for (size_t i = 1; i < failures.size(); ++i) {
            text += "\n" + failures[i];
        }
        Fail(kExitRefused, text);
    }

    uint64_t dataBytes = 0;
    for (const auto& entry : archive.m_entries) {
        dataBytes += entry->size;
    }
    context.out << path << ": sound, " << archive.m_entries.size() << " entries, " << dataBytes
                << " bytes of data, "
                << (package.HasCrc32c() ? "CRC-32C of every entry checked"
                    : package.settings  ? "no checksums to check (update.sc declares no INTEGRITY)"
                                        : "no checksums to check (no update.sc beside it)")
                << (signature.isSigned ? ", signed (key id " + signature.keyId + ")" +
                                             (key ? ", the given key's" : "")
                                       : std::string(", not signed"))
                << "\n";
}
