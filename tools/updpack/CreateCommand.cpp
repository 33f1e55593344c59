#include "ArchiveWriter.h"
#include "Commands.h"
#include "KeyFiles.h"
#include "Options.h"
#include "PackageInput.h"
#include "PackagePlan.h"
#include "PackageSigning.h"
#include "Paths.h"
#include "StagedFiles.h"
#include "ToolError.h"
#include "UpdateScript.h"
#include "platform/File.h"

#include <algorithm>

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

Refused, with nothing written: a name the code page cannot hold exactly, a stored name
over 255 bytes, a name Windows would not keep (empty, "." or "..", < > : " / \ | ? *,
a device name such as CON or COM1, a trailing dot or space), two files that would
install under one name (data\a.txt and sound\A.TXT), a package of 4 GiB or more, a
missing or unreadable MUTEX, TITLE or VERSION, an updater that carries another
publisher's key or is Authenticode-signed already (fill in the key, then sign it), an
updater that carries a key for a package without --sign-key, and an unsigned package
into a folder that holds an update.sig (it would no longer match).

The files are written under temporary names and renamed into place at the end, so a
refused or interrupted create leaves the package folder as it was.
)";

std::string ReadSmallFile(const std::string& path) {
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error)) {
        Fail(kExitIoError, "cannot read " + path + ": " + error.GetErrorMessage().GetText());
    }
    const uint64_t length = file.GetLength();
    if (length > (64u << 20)) {
        Fail(kExitRefused, path + " is too large for a list of files");
    }
    std::string text(static_cast<size_t>(length), '\0');
    text.resize(file.Read(text.data(), static_cast<uint32_t>(length)));
    return text;
}

void WriteSmallFile(const std::string& path, const std::string& bytes) {
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite, &error)) {
        Fail(kExitIoError, "cannot create " + path + ": " + error.GetErrorMessage().GetText());
    }
    file.Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file.Close();
}

bool IsInside(const fs::path& inner, const fs::path& outer) {
    std::error_code error;
    const fs::path a = fs::weakly_canonical(inner, error);
    const fs::path b = fs::weakly_canonical(outer, error);
    auto [end, unused] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return end == b.end();
}

} // namespace

void RunCreate(const std::vector<std::string>& args, CToolContext& context) {
    const COptions options(
        args,
        {"mutex", "title", "version", "list", "code-page", "updater", "integrity", "sign-key"},
        {"no-progress", "sync", "help"});
    if (options.Has("help")) {
        context.out << kCreateHelp;
        return;
    }
    options.RequireOperands(2, "a source folder and a package folder");
    const fs::path sourceFolder = PathFromUtf8(options.Operands()[0]);
    const fs::path packageFolder = PathFromUtf8(options.Operands()[1]);

    const std::string integrity = options.Value("integrity").value_or(kIntegrityCrc32c);
    if (integrity != kIntegrityCrc32c && integrity != "none") {
        Fail(kExitUsage, "option --integrity takes crc32c or none, not \"" + integrity + "\"");
    }
    const EntryChecksum checksum =
        integrity == kIntegrityCrc32c ? EntryChecksum::crc32c : EntryChecksum::none;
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
    CheckUpdateSettings(settings);
    if (IsInside(packageFolder, sourceFolder)) {
        Fail(kExitUsage, "the package folder must not lie inside the source folder");
    }

    std::vector<CPackageItem> items;
    if (auto list = options.Value("list")) {
        items = CollectListed(sourceFolder, ReadSmallFile(*list));
    } else {
        items = CollectFolder(sourceFolder);
    }
    const CPackagePlan plan = PlanPackage(items, codePage);

    std::optional<CP256PrivateKey> signKey;
    if (auto keyFile = options.Value("sign-key")) {
        signKey.emplace(ReadPrivateKeyFile(*keyFile));
    } else if (std::error_code error; fs::exists(packageFolder / "update.sig", error)) {
        Fail(kExitRefused, "the package folder holds an update.sig, which an unsigned package "
                           "would no longer match: remove it, or sign with --sign-key");
    }

    std::string updaterName;
    if (auto updater = options.Value("updater")) {
        std::error_code error;
        if (!fs::is_regular_file(PathFromUtf8(*updater), error)) {
            Fail(kExitIoError, "the updater " + *updater + " is not a file");
        }
        updaterName = PathToUtf8(PathFromUtf8(*updater).filename());
    }

    CStagedFiles output(packageFolder);
    const std::string archivePath = output.Stage("update.dat");
    CStreamer streamer;
    {
        CProgress progress(context.err, context.terminal && !options.Has("no-progress"),
                           "update.dat", plan.archiveBytes);
        WriteArchive(plan, archivePath, streamer, progress, checksum);
    }
    const std::string script = EncodeUpdateScript(settings);
    WriteSmallFile(output.Stage("update.sc"), script);
    if (!updaterName.empty()) {
        const std::string target = output.Stage(updaterName);
        CFile from, to;
        CFileException error;
        if (!from.Open(*options.Value("updater"), CFile::modeRead | CFile::shareDenyWrite,
                       &error)) {
            Fail(kExitIoError,
                 "cannot read the updater: " + std::string(error.GetErrorMessage().GetText()));
        }
        if (!to.Open(target, CFile::modeCreate | CFile::modeWrite, &error)) {
            Fail(kExitIoError,
                 "cannot create " + target + ": " + error.GetErrorMessage().GetText());
        }
        CProgress quiet(context.err, false, "", 0);
        streamer.Copy(from, to, from.GetLength(), quiet);
        to.Close();
        PrepareUpdaterKey(target, signKey ? std::optional(signKey->publicKey) : std::nullopt);
    }
    if (signKey) {
        WriteSmallFile(output.Stage("update.sig"),
                       MakePackageSignature(*signKey, script, archivePath));
    }
    output.Commit(options.Has("sync"));

    context.out << "packed " << plan.entries.size()
                << (plan.entries.size() == 1 ? " file" : " files") << " into "
                << PathToUtf8(packageFolder / "update.dat") << " (" << plan.archiveBytes
                << " bytes)\n";
}
