/*
 * Runs updpack create. It parses the options, checks the update settings, and collects the source
 * files, either the whole folder or those a list names. With --since, it compares them with a
 * previous release and keeps only those that changed. It then plans update.dat. Every check that
 * needs only the plan is made before anything is staged, which lets --dry-run stop after printing.
 * The output is update.dat, update.sc, an optional updater copy and an optional update.sig. Each
 * is staged under a temporary name through CStagedFiles and renamed into place together by Commit.
 * The plan lines pair the full item list with the comparison's items index by index.
 */
#include "ArchiveCheck.h"
#include "ArchiveWriter.h"
#include "Commands.h"
#include "KeyFiles.h"
#include "Options.h"
#include "PackageInput.h"
#include "PackagePlan.h"
#include "PackageSigning.h"
#include "Paths.h"
#include "ReleaseComparison.h"
#include "StagedFiles.h"
#include "ToolError.h"
#include "UpdateScript.h"
#include "patch/InstallName.h"
#include "platform/File.h"

#include <algorithm>
#include <future>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace {

const char* const kCreateHelp =
    R"(Usage: updpack create [options] <source-folder> <package-folder>

Makes the package folder: update.dat holding the files, update.sc naming the game's
mutex, its title and the version, and optionally the updater itself. update.sc also
says how update.dat's entries can be checked (INTEGRITY=crc32c) and, when --code-page
is given, the code page of their names (CODEPAGE=N); an updater that does not know
these keys passes them over. The folder is made when missing; update.dat, update.sc
and the updater replace files of those names.

Options:
  --mutex NAME       the game's named mutex (MUTEX)                          required
  --title TITLE      the game's key in the Windows uninstall registry (TITLE) required
  --version VERSION  the version this package installs (VERSION)             required
  --list FILE        pack only the files FILE names, in its order: one path a line,
                     relative to the source folder, '/' or '\' between folders
  --since FOLDER     pack only what changed since the release in FOLDER (the previous
                     release's files, laid out as the source folder): the files that
                     are new or whose content differs (sizes compared first, then the
                     bytes); see "The plan" below
  --dry-run          print the plan (see below) and write nothing; every check that
                     does not need the package's files is made, so a refusal shows
  --code-page N      the players' Windows code page for stored names (default 932);
                     when given, update.sc declares it (CODEPAGE=N)
  --integrity KIND   crc32c (default): each record carries the CRC-32C of its
                     entry's data and update.sc declares INTEGRITY=crc32c; none: the
                     records carry 0 and update.sc has no INTEGRITY key
  --updater FILE     copy this updater executable into the package folder; with
                     --sign-key the publisher's public key is written into the copy
  --sign-key FILE    sign the package with this private key (see updpack keygen):
                     update.sig covers update.sc and update.dat, and an updater that
                     carries the key installs only packages signed with it
  --sync             have every file on the disk before the package takes its
                     place, so that not even a power failure leaves a damaged one
  --no-progress      no progress bar, even on a terminal
  --help             this text

Without --list every file under the source folder is packed, ordered byte-wise by its
path (folders joined by '\'). The updater installs each file directly into the game's
folder under its file name, so folders only keep the package tidy.

Links: a link to a file is packed as the file it points to. A link to a folder is
refused, and so is a broken link: updpack never leaves the source folder's own tree
through a link, and never passes over a name without a word. Copy the folder in, or
name its files with --list (a listed path may go through a linked folder).

The plan, printed with --since or --dry-run before the summary: one line a file,
separated by tabs, names escaped as updpack list escapes them:
  pack<TAB>name<TAB>why          new, N bytes | size differs: N bytes, previously M |
                                 content differs, N bytes | N bytes (without --since)
  leave-out<TAB>name<TAB>unchanged
  not-removed<TAB>name<TAB>only in the previous release; the updater never removes files
With --since, a release in which nothing changed is refused: there is nothing to pack.

Refused, with nothing written: a name the code page cannot hold exactly, a stored name
over 255 bytes, a name Windows would not keep (empty, "." or "..", < > : " / \ | ? *,
a device name such as CON or COM1, a trailing dot or space), two files that would
install under one name (data\a.txt and sound\A.TXT), a package of 4 GiB or more, a
missing or unreadable MUTEX, TITLE or VERSION, an updater that carries another
publisher's key or is Authenticode-signed already (fill in the key, then sign it), an
updater that carries a key for a package without --sign-key, an updater whose file name
is one of the package's own (update.dat, update.sc, update.sig, in any letter case), and
an unsigned package into a folder that holds an update.sig (it would no longer match).

The files are written under temporary names and renamed into place at the end, so a
refused or interrupted create leaves the package folder as it was.
)";

// Reads the whole --list file into memory.
std::string ReadSmallFile(const std::string& path) {
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        Fail(kExitIoError, "cannot read " + path + ": " + error.GetErrorMessage().GetText());
    }
    const uint64_t length = file.GetLength();
    // The limit is 64 MiB (67,108,864 bytes). Staying under it also keeps the 32-bit cast below
    // exact.
    if (length > (64u << 20)) {
        Fail(kExitRefused, path + " is too large for a list of files");
    }
    std::string text(static_cast<size_t>(length), '\0');
    // Trimmed to what Read returned, so a file that shrank after GetLength gives shorter text.
    text.resize(file.Read(text.data(), static_cast<uint32_t>(length)));
    return text;
}

// The file is staged under a temporary name and appears as finalName only when the staged files
// are committed.
void WriteSmallFile(CStagedFiles& output, const std::string& finalName, const std::string& bytes) {
    CFile file;
    output.Stage(finalName, file);
    file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file.Close();
}

// The names create writes into the package folder besides an updater.
const char* const kPackageNames[] = {"update.dat", "update.sc", "update.sig"};

// The updater's file name, refused when it is one of the package's own files, which the
// copy would silently replace.
std::string UpdaterNameOf(const std::string& updater) {
    std::error_code error;
    // The error_code overload makes a missing or unreadable path yield false instead of throwing.
    if (!fs::is_regular_file(PathFromUtf8(updater), error)) {
        Fail(kExitIoError, "the updater " + updater + " is not a file");
    }
    const std::string name = PathToUtf8(PathFromUtf8(updater).filename());
    for (const char* own : kPackageNames) {
        // Compared through InstallNameKey, so a letter-case variant such as UPDATE.SC is refused
        // as well.
        if (InstallNameKey(name) == InstallNameKey(own)) {
            Fail(kExitRefused, "the updater " + updater + " is named " + name +
                                   ", as one of the package's own files, which it would "
                                   "replace: give it another name (VarnelUpdate.exe)");
        }
    }
    return name;
}

std::string Plural(size_t count, const char* one, const char* many) {
    // Example: Plural(1, "file", "files") gives "1 file"; Plural(0, ...) gives "0 files".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Why a packed file is in the package, for the plan's third column.
std::string WhyPacked(const CPackageItem& item, const CComparedItem* compared) {
    const std::string size = std::to_string(item.size) + " bytes";
    if (!compared) {
        // Without --since, the only reason given is the size.
        return size;
    }
    switch (compared->change) {
    case ReleaseChange::added:
        return "new, " + size;
    case ReleaseChange::resized:
        return "size differs: " + size + ", previously " + std::to_string(compared->previousSize);
    case ReleaseChange::modified:
        return "content differs, " + size;
    // Unchanged items are printed as leave-out lines by PrintPlan, so they do not reach this
    // function there.
    case ReleaseChange::unchanged:
        break;
    }
    return "unchanged";
}

// The plan's lines: every file considered, in the source's order, then the previous
// release's files that the package leaves in place.
void PrintPlan(const std::vector<CPackageItem>& items,
               const std::optional<CReleaseComparison>& comparison, std::ostream& out) {
    for (size_t i = 0; i < items.size(); ++i) {
        // Relies on the comparison's items having the same order and count as `items`.
        const CComparedItem* compared = comparison ? &comparison->items[i] : nullptr;
        const std::string name = Printable(StoredNameOf(items[i]));
        // With --since, unchanged files are listed as left out; without it, every file is packed.
        if (compared && compared->change == ReleaseChange::unchanged) {
            out << "leave-out\t" << name << "\tunchanged\n";
        } else {
            out << "pack\t" << name << '\t' << WhyPacked(items[i], compared) << '\n';
        }
    }
    if (comparison) {
        // Files that exist only in the previous release are listed after all source files.
        for (const std::string& name : comparison->onlyInPrevious) {
            out << "not-removed\t" << Printable(name)
                << "\tonly in the previous release; the updater never removes files\n";
        }
    }
}

bool IsInside(const fs::path& inner, const fs::path& outer) {
    std::error_code error;
    const fs::path a = fs::weakly_canonical(inner, error);
    const fs::path b = fs::weakly_canonical(outer, error);
    // True when every component of the outer path begins the inner one. Example: outer C:\src and
    // inner C:\src\pkg give true. C:\srcpkg gives false, because components are compared whole,
    // not characters.
    auto [end, unused] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return end == b.end();
}

} // namespace

void RunCreate(const std::vector<std::string>& args, CToolContext& context) {
    // The first list holds the options that take a value; the second holds the flags.
    const COptions options(args,
                           {"mutex", "title", "version", "list", "code-page", "updater",
                            "integrity", "sign-key", "since"},
                           {"no-progress", "sync", "dry-run", "help"});
    if (options.Has("help")) {
        context.out << kCreateHelp;
        return;
    }
    options.RequireOperands(2, "a source folder and a package folder");
    const fs::path sourceFolder = PathFromUtf8(options.Operands()[0]);
    const fs::path packageFolder = PathFromUtf8(options.Operands()[1]);

    // Without --integrity the default is CRC-32C.
    const std::string integrity = options.Value("integrity").value_or(kIntegrityCrc32c);
    if (integrity != kIntegrityCrc32c && integrity != "none") {
        Fail(kExitUsage, "option --integrity takes crc32c or none, not \"" + integrity + "\"");
    }
    const EntryChecksum checksum =
        integrity == kIntegrityCrc32c ? EntryChecksum::crc32c : EntryChecksum::none;
    // Always read, so that the plan uses 932 by default. settings.codePage is set only when the
    // option was given, so update.sc declares CODEPAGE only then.
    const unsigned codePage = options.Number("code-page", 932);

    CUpdateSettings settings;
    settings.mutex = options.Value("mutex").value_or("");
    settings.title = options.Value("title").value_or("");
    settings.version = options.Value("version").value_or("");
    if (checksum == EntryChecksum::crc32c) {
        settings.integrity = kIntegrityCrc32c;
    }
    if (options.Has("code-page")) {
        settings.codePage = codePage;
    }
    // The settings are checked before any folder is read, so a missing MUTEX, TITLE or VERSION
    // fails fast.
    CheckUpdateSettings(settings);
    // A package folder inside the source folder would be collected into its own package.
    if (IsInside(packageFolder, sourceFolder)) {
        Fail(kExitUsage, "the package folder must not lie inside the source folder");
    }

    // The previous release's folder is read on a thread of its own while the source is.
    std::future<std::vector<CPackageItem>> previous;
    if (auto since = options.Value("since")) {
        // std::launch::async forces a separate thread. previous.get() below waits for it and
        // rethrows anything it threw.
        previous = std::async(std::launch::async, CollectFolder, PathFromUtf8(*since));
    }
    std::vector<CPackageItem> items;
    if (auto list = options.Value("list")) {
        items = CollectListed(sourceFolder, ReadSmallFile(*list));
    } else {
        items = CollectFolder(sourceFolder);
    }
    std::optional<CReleaseComparison> comparison;
    std::vector<CPackageItem> packed;
    if (auto since = options.Value("since")) {
        // hardware_concurrency may return 0, so at least one worker is asked for.
        comparison = CompareWithPrevious(items, previous.get(),
                                         std::max(1u, std::thread::hardware_concurrency()));
        for (size_t i = 0; i < items.size(); ++i) {
            if (comparison->items[i].change != ReleaseChange::unchanged) {
                packed.push_back(items[i]);
            }
        }
        // Refused only when files were compared; an empty source yields an empty plan instead.
        if (packed.empty() && !items.empty()) {
            Fail(kExitRefused, "no file differs from the release in " + *since + " (" +
                                   Plural(items.size(), "file", "files") +
                                   " compared): there is nothing to pack");
        }
    } else {
        // Without --since, every collected file is packed.
        packed = items;
    }
    // Planned from the packed files only, with the code page the names are stored in.
    const CPackagePlan plan = PlanPackage(packed, codePage);

    std::optional<CP256PrivateKey> signKey;
    if (auto keyFile = options.Value("sign-key")) {
        // The key file is read before anything is written, so a bad key fails with the package
        // folder untouched.
        signKey.emplace(ReadPrivateKeyFile(*keyFile));
    } else if (std::error_code error; fs::exists(packageFolder / "update.sig", error)) {
        Fail(kExitRefused, "the package folder holds an update.sig, which an unsigned package "
                           "would no longer match: remove it, or sign with --sign-key");
    }

    std::string updaterName;
    if (auto updater = options.Value("updater")) {
        // The updater's name is checked here, before staging, so a clash refuses with nothing
        // written.
        updaterName = UpdaterNameOf(*updater);
    }

    const std::string summary = Plural(plan.entries.size(), "file", "files") + " into " +
                                PathToUtf8(packageFolder / "update.dat") + " (" +
                                std::to_string(plan.archiveBytes) + " bytes)";
    std::string leftOut;
    if (comparison) {
        // Items minus packed gives the unchanged count, since only unchanged files were dropped.
        leftOut = "; left out " +
                  Plural(items.size() - packed.size(), "unchanged file", "unchanged files") + "; " +
                  Plural(comparison->onlyInPrevious.size(), "file", "files") +
                  " only in the previous release, which the updater does not remove";
    }
    // Returns before CStagedFiles is made, so the package folder is not touched at all.
    if (options.Has("dry-run")) {
        PrintPlan(items, comparison, context.out);
        context.out << "would pack " << summary << leftOut << "; nothing was written\n";
        return;
    }

    // All names the package may write; update.sig is among them even when the package is unsigned.
    std::vector<std::string> finalNames(std::begin(kPackageNames), std::end(kPackageNames));
    if (!updaterName.empty()) {
        finalNames.push_back(updaterName);
    }
    CStagedFiles output(packageFolder, finalNames);
    CStreamer streamer;
    std::string archivePath;
    {
        CFile archive;
        archivePath = output.Stage("update.dat", archive);
        // The bar is drawn only on a terminal and without --no-progress.
        CProgress progress(context.err, context.terminal && !options.Has("no-progress"),
                           "update.dat", plan.archiveBytes);
        WriteArchive(plan, archive, streamer, progress, checksum);
    }
    // Encoded once: the same bytes go into update.sc and into the signature.
    const std::string script = EncodeUpdateScript(settings);
    WriteSmallFile(output, "update.sc", script);
    if (!updaterName.empty()) {
        CFile from, to;
        CFileException error;
        // Value("updater") is present here, because updaterName is set only when --updater was
        // given.
        if (!from.Open(*options.Value("updater"), CFile::modeRead | CFile::shareDenyWrite,
                       &error)) {
            Fail(kExitIoError,
                 "cannot read the updater: " + std::string(error.GetErrorMessage().GetText()));
        }
        const std::string target = output.Stage(updaterName, to);
        // Progress that draws nothing, since the updater copy has no bar of its own.
        CProgress quiet(context.err, false, "", 0);
        streamer.Copy(from, to, from.GetLength(), quiet);
        to.Close();
        // Runs on the staged copy after it is closed, with the publisher's public key when signing
        // and without one otherwise.
        PrepareUpdaterKey(target, signKey ? std::optional(signKey->publicKey) : std::nullopt);
    }
    if (signKey) {
        // The signature covers the script text and the staged update.dat at archivePath, which was
        // fully written and closed above.
        WriteSmallFile(output, "update.sig", MakePackageSignature(*signKey, script, archivePath));
    }
    // Renames every staged file into place; with --sync, the files are first flushed to the disk.
    output.Commit(options.Has("sync"));

    if (comparison) {
        // The plan is printed only with --since, and only after the package is in place.
        PrintPlan(items, comparison, context.out);
    }
    context.out << "packed " << summary << leftOut << "\n";
}
