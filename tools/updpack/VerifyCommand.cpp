/*
 * Implements verify. A package's update.dat is checked for what the updater relies on, for its
 * checksums and for its signature. The results are gathered in one CVerifyFindings, then reported
 * either as a JSON object or as a text summary or refusal. RunVerify reads the options, locates
 * the package files, and checks the signature before CheckArchive opens update.dat and adds
 * header, updater and damage findings. The INTEGRITY declaration in update.sc decides the
 * checksums word. With --installed the command skips all of this and hands the opened archive to
 * CompareInstalled.
 */
#include "ArchiveCheck.h"
#include "Commands.h"
#include "DamageCheck.h"
#include "InstalledCheck.h"
#include "JsonReport.h"
#include "KeyFiles.h"
#include "Options.h"
#include "PackageFiles.h"
#include "PackageSigning.h"
#include "Paths.h"
#include "ToolError.h"

#include <algorithm>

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
  --json                the finding as one JSON object on standard output, sound or
                        not (see the README); the exit code stays the same. Not with
                        --installed.
                        {"package": ..., "sound": true or false, "entries": N,
                         "dataBytes": N, "checksums": "checked", "none declared",
                         "no update.sc" or "unknown scheme", "signed": bool,
                         "keyId": hex or null, "problems": [{"kind", "text"}, ...]}
                        kind: header, updater, damaged, integrity or signature
  --help                this text
)";

// A group of problems of one kind: a heading and a line for each, or a heading alone for
// a single problem.
struct CFailure {
    // The JSON "kind" word: header, updater, damaged, integrity or signature.
    const char* kind;
    std::string heading;
    // When this is empty, the heading itself is the single problem. Otherwise each line is a
    // problem and the heading only introduces them.
    std::vector<std::string> lines;
};

// Failures are separated by newlines and their lines indented two spaces. For example, {"damaged",
// "p holds damaged data:", {"a", "b"}} gives "p holds damaged data:\n  a\n  b".
std::string TextOf(const std::vector<CFailure>& failures) {
    std::string text;
    for (const CFailure& failure : failures) {
        if (!text.empty()) {
            text += "\n";
        }
        text += failure.heading;
        for (const std::string& line : failure.lines) {
            text += "\n  " + line;
        }
    }
    return text;
}

// What verify found, whole: the text summary and the JSON report are made from it.
struct CVerifyFindings {
    std::string path;
    // Both this and dataBytes are set only at the end of CheckArchive. They are filled even when
    // problems were found, as long as the header could be read.
    std::optional<size_t> entries; // absent when the header could not be read
    std::optional<uint64_t> dataBytes;
    const char* checksums = ""; // the JSON word
    // Left empty for an unknown INTEGRITY scheme. That case always adds a failure, so the summary
    // that prints this text is never reached.
    std::string checksumsText;  // the summary's words
    CSignatureFindings signature;
    std::vector<CFailure> failures;
};

// "sound" is true exactly when there are no failures. "entries" and "dataBytes" are null when the
// header was refused, and "keyId" is null unless the package is signed.
void WriteJson(const CVerifyFindings& findings, std::ostream& out) {
    CJsonReport report;
    auto& writer = report.Writer();
    writer.StartObject();
    report.Key("package");
    report.String(findings.path);
    report.Key("sound");
    writer.Bool(findings.failures.empty());
    report.Key("entries");
    findings.entries ? writer.Uint64(*findings.entries) : writer.Null();
    report.Key("dataBytes");
    findings.dataBytes ? writer.Uint64(*findings.dataBytes) : writer.Null();
    report.Key("checksums");
    report.String(findings.checksums);
    report.Key("signed");
    writer.Bool(findings.signature.isSigned);
    report.Key("keyId");
    report.StringOrNull(findings.signature.isSigned ? std::optional(findings.signature.keyId)
                                                    : std::nullopt);
    report.Key("problems");
    writer.StartArray();
    for (const CFailure& failure : findings.failures) {
        // A failure without lines yields one problem, its heading. A failure with lines yields one
        // problem per line, and the heading is dropped. This matches the count RunVerify reports.
        const std::vector<std::string> alone = {failure.heading};
        for (const std::string& line : failure.lines.empty() ? alone : failure.lines) {
            writer.StartObject();
            report.Key("kind");
            report.String(failure.kind);
            report.Key("text");
            report.String(line);
            writer.EndObject();
        }
    }
    writer.EndArray();
    writer.EndObject();
    report.WriteTo(out);
}

// The checks on the archive itself; a header the reader refuses is a finding too.
void CheckArchive(const CPackageFiles& package, CVerifyFindings& findings) {
    CArchiveFile archive;
    try {
        OpenArchiveForTool(archive, findings.path);
    } catch (const CToolError& error) {
        // Only a refusal becomes a "header" finding, and it ends the archive checks. Read errors
        // and other codes propagate out of verify.
        if (error.exitCode != kExitRefused) {
            throw;
        }
        findings.failures.push_back({"header", error.message, {}});
        return;
    }
    if (const std::vector<std::string> problems = FindEntryProblems(archive); !problems.empty()) {
        findings.failures.push_back(
            {"updater", findings.path + " would fail the updater:", problems});
    }
    // Entry data is checked only when update.sc declares crc32c. An unknown scheme leaves the data
    // unchecked and is reported by RunVerify.
    if (package.HasCrc32c()) {
        CChecksummer checksummer;
        if (const std::vector<std::string> damaged = FindDamagedEntries(archive, checksummer);
            !damaged.empty()) {
            findings.failures.push_back(
                {"damaged", findings.path + " holds damaged data:", damaged});
        }
    }
    // The sum of all entry sizes, for example 10 + 20 = 30 bytes for two entries.
    uint64_t dataBytes = 0;
    for (const auto& entry : archive.m_entries) {
        dataBytes += entry->size;
    }
    findings.entries = archive.m_entries.size();
    findings.dataBytes = dataBytes;
}

} // namespace

void RunVerify(const std::vector<std::string>& args, CToolContext& context) {
    // The first list holds options that take a value, the second plain flags.
    const COptions options(args, {"code-page", "installed", "key"}, {"json", "help"});
    if (options.Has("help")) {
        context.out << kVerifyHelp;
        return;
    }
    options.RequireOperands(1, "one update.dat or package folder");
    // Checked before any file is opened, so the wrong combination fails without touching the
    // package.
    if (options.Has("json") && options.Has("installed")) {
        Fail(kExitUsage, "--json reports on the package; it does not go with --installed");
    }
    const CPackageFiles package = FindPackageFiles(options.Operands()[0]);
    const CNameCodePage codePage(options, package.DeclaredCodePage());

    const std::string& path = package.archivePath;
    std::optional<CP256PublicKey> key;
    // A bad key file fails here, before the package is read.
    if (auto keyFile = options.Value("key")) {
        key = ReadPublicKeyFile(*keyFile);
    }
    // The signature and archive checks are skipped on this path. A refused header is an error here
    // rather than a finding, and CompareInstalled reports the comparison itself.
    if (auto gameFolder = options.Value("installed")) {
        CArchiveFile archive;
        OpenArchiveForTool(archive, path);
        CChecksummer checksummer;
        CompareInstalled(archive, package, *gameFolder, checksummer, context);
        return;
    }

    CVerifyFindings findings;
    findings.path = path;
    // Before update.dat is opened for its entries: the reader holds it without sharing.
    findings.signature = CheckSignature(PathToUtf8(PathFromUtf8(path).parent_path()), key);
    CheckArchive(package, findings);
    // There are four cases: crc32c is declared and checked; an INTEGRITY value updpack does not
    // know is a problem; update.sc has no INTEGRITY; or there is no update.sc at all.
    if (package.HasCrc32c()) {
        findings.checksums = "checked";
        findings.checksumsText = "CRC-32C of every entry checked";
    } else if (package.settings && package.settings->integrity) {
        findings.checksums = "unknown scheme";
        findings.failures.push_back(
            {"integrity",
             "update.sc declares INTEGRITY=" + *package.settings->integrity +
                 ", which updpack does not know (it knows " + kIntegrityCrc32c +
                 "); no checksums were checked",
             {}});
    } else if (package.settings) {
        findings.checksums = "none declared";
        findings.checksumsText = "no checksums to check (update.sc declares no INTEGRITY)";
    } else {
        findings.checksums = "no update.sc";
        findings.checksumsText = "no checksums to check (no update.sc beside it)";
    }
    // All signature problems go under one heading, one line each.
    if (!findings.signature.problems.empty()) {
        findings.failures.push_back(
            {"signature", "the signature does not hold:", findings.signature.problems});
    }

    // The report is written whether or not the package is sound, and the refusal comes afterwards.
    // That way the exit code is 1 in both output modes.
    if (options.Has("json")) {
        WriteJson(findings, context.out);
        if (!findings.failures.empty()) {
            // For example, a header failure without lines plus an updater failure with 3 lines
            // gives 1 + 3 = 4 problems.
            size_t count = 0;
            for (const CFailure& failure : findings.failures) {
                count += std::max<size_t>(failure.lines.size(), 1);
            }
            Fail(kExitRefused, path + ": " + std::to_string(count) +
                                   (count == 1 ? " problem" : " problems") +
                                   " (in the JSON report on standard output)");
        }
        return;
    }
    if (!findings.failures.empty()) {
        // In text mode the full list of problems is the error message printed by RunUpdpack.
        Fail(kExitRefused, TextOf(findings.failures));
    }
    const CSignatureFindings& signature = findings.signature;
    // With no failures, CheckArchive ran to its end, so entries and dataBytes are set. A signed
    // line reads, for example, "p: sound, 3 entries, 30 bytes of data, ..., signed (key id K), the
    // given key's".
    context.out << path << ": sound, " << *findings.entries << " entries, " << *findings.dataBytes
                << " bytes of data, " << findings.checksumsText
                << (signature.isSigned ? ", signed (key id " + signature.keyId + ")" +
                                             (key ? ", the given key's" : "")
                                       : std::string(", not signed"))
                << "\n";
}
