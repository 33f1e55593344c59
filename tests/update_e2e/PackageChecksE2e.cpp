// Packages that prove themselves, with the real updater under Wine: an entry damaged after
// packing is refused by its checksum; a package signed by the Linux build of the package
// builder is accepted by the Windows updater carrying the key, and one flipped bit in any of
// its three files is refused; and, on a system whose ANSI code page is 1252, names are
// read in the code page the package declares.
//
// Usage: varnel_package_checks_e2e <VarnelUpdate.exe> <updpack.exe> <signed package> [codepage]
//   <signed package>: a folder with update.dat, update.sc (TITLE kSignedTitle, VERSION 1.02),
//   update.sig and the key-bearing VarnelUpdate.exe, made outside Wine; "-" skips it.
//   codepage: only the code-page runs; the caller starts this under a locale whose ANSI
//   code page is 1252. Unix paths are taken as Z: paths.
#include "../support/TestFiles.h"
#include "E2eChecks.h"
#include "UpdateDriving.h"
#include "UpdateScene.h"
#include "UpdaterProcess.h"
#include "WindowProbe.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr DWORD kStartTimeoutMs = 60000;
constexpr DWORD kRunTimeoutMs = 120000;
constexpr DWORD kEndTimeoutMs = 30000;

const wchar_t kSignedTitle[] = L"Varnel Signed E2E";
const wchar_t kDone[] = L"アップデートが完了しました。";
const wchar_t kNotVerified[] =
    L"アップデートデータの署名を確認できませんでした。\nアップデートデータを入手し直してください。";

std::wstring Damaged(const std::wstring& name) {
    return name + L" が壊れています。\nアップデートデータを入手し直してください。";
}

std::string Read(const std::wstring& path) {
    return ReadFileBytes(std::filesystem::path(path));
}

void FlipBit(const std::wstring& path, size_t at) {
    std::string bytes = Read(path);
    Check(at < bytes.size(), "the byte to flip lies in " + Utf8(path));
    if (at < bytes.size()) {
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        WriteBytes(path, bytes);
    }
}

// Where the data of the entry stored as `name` starts, read from update.dat's header.
size_t DataOffsetOf(const std::string& archive, const std::string& name) {
    auto word = [&](size_t at, bool bigEndian) {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const auto byte = static_cast<unsigned char>(archive[at + (bigEndian ? i : 3 - i)]);
            value = value << 8 | byte;
        }
        return value;
    };
    const size_t end = 4 + word(0, false);
    for (size_t at = 4; at < end;) {
        const size_t length = static_cast<unsigned char>(archive[at]);
        std::string stored = archive.substr(at + 1, length);
        for (size_t i = 0; i < length; ++i) {
            stored[i] = static_cast<char>(static_cast<unsigned char>(stored[i]) + (length - i));
        }
        if (stored == name) {
            return word(at + 1 + length + 8, true);
        }
        at += 1 + length + 12;
    }
    return 0;
}

// The first byte after the header, which no record covers: the builder aligns the data.
size_t GapAfterHeader(const std::string& archive) {
    return 4 +
           (static_cast<unsigned char>(archive[0]) | static_cast<unsigned char>(archive[1]) << 8);
}

// Starts the updater and answers what it shows. With `atStart` the message comes instead
// of the dialog; otherwise the dialog comes, 更新 is clicked, and the message follows.
void RunExpecting(const std::wstring& exe, bool atStart, const std::wstring& message,
                  const char* what) {
    CUpdaterProcess updater(exe);
    Check(updater.Started(), std::string(what) + ": the updater started");
    HWND dialog = nullptr;
    if (!atStart) {
        dialog = WaitForWindow(updater, true, nullptr, kStartTimeoutMs);
        Check(dialog != nullptr, std::string(what) + ": the update dialog appeared");
        if (!dialog) {
            return;
        }
        ClickUpdate(dialog);
    }
    HWND box = WaitForWindow(updater, false, dialog, atStart ? kStartTimeoutMs : kRunTimeoutMs);
    Check(box != nullptr, std::string(what) + ": a message appeared");
    if (!box) {
        return;
    }
    CheckText(SettledMessageText(box, kEndTimeoutMs), message, what);
    Check(PressButton(box, IDOK), std::string(what) + ": answer the message");
    if (dialog) {
        Check(PollUntil([&] { return IsItemEnabled(dialog, IDCANCEL); }, kEndTimeoutMs),
              std::string(what) + ": 閉じる enabled after the run");
        Check(PressButton(dialog, IDCANCEL), std::string(what) + ": press 閉じる");
    }
    Check(updater.WaitForEnd(kEndTimeoutMs), std::string(what) + ": the updater ended");
}

void DamagedEntry(CUpdateScene& scene) {
    std::printf("- an entry damaged after packing\n");
    const std::wstring title = L"Varnel 破損テスト " + scene.Tag();
    const std::wstring game = scene.Game(L"game-damaged", title, "1.01", L"pkg-damaged");
    const std::wstring source = scene.SourceFolder(L"src-damaged");
    WriteBytes(source + L"\\a.bin", PatternBytes(5000, 1));
    WriteBytes(source + L"\\b.bin", PatternBytes(5000, 2));
    WriteBytes(game + L"b.bin", "installed b");
    const std::wstring exe = scene.Package(source, L"pkg-damaged", title, L"1.02");
    Check(!exe.empty(), "the package builder made the package");
    const std::wstring archive = scene.PackageFolder(L"pkg-damaged") + L"\\update.dat";
    const size_t at = DataOffsetOf(Read(archive), "b.bin");
    Check(at != 0, "b.bin is in the package");
    FlipBit(archive, at + 4999);
    const auto before = FolderState(std::filesystem::path(game));
    RunExpecting(exe, false, Damaged(L"b.bin"), "damaged entry");
    Check(FolderState(std::filesystem::path(game)) == before, "the game is as before");
}

// The signed package copied into a package folder of its own next to a new game.
std::wstring SignedCopy(CUpdateScene& scene, const std::wstring& signedPackage,
                        const std::wstring& name, std::wstring& game) {
    game = scene.Game(L"game-" + name, kSignedTitle, "1.01", L"pkg-" + name);
    const std::wstring folder = scene.PackageFolder(L"pkg-" + name);
    for (const wchar_t* file : {L"update.dat", L"update.sc", L"update.sig", L"VarnelUpdate.exe"}) {
        Check(::CopyFileW((signedPackage + L"\\" + file).c_str(), (folder + L"\\" + file).c_str(),
                          FALSE) != 0,
              "copy " + Utf8(file));
    }
    return folder;
}

void SignedPackage(CUpdateScene& scene, const std::wstring& signedPackage) {
    std::printf("- a package signed outside Wine, and one bit flipped in each of its files\n");
    {
        std::wstring game;
        const std::wstring folder = SignedCopy(scene, signedPackage, L"signed", game);
        RunExpecting(folder + L"\\VarnelUpdate.exe", false, kDone, "signed package");
        Check(Read(game + L"a.bin") == PatternBytes(5000, 1), "a.bin installed");
        Check(Read(game + L"b.bin") == PatternBytes(70000, 2), "b.bin installed");
    }
    const struct {
        const wchar_t* name;
        const wchar_t* file;
        bool atStart;
    } cases[] = {
        {L"sc", L"update.sc", true},
        {L"dat", L"update.dat", false},
        {L"sig", L"update.sig", true},
    };
    for (const auto& c : cases) {
        std::wstring game;
        const std::wstring folder = SignedCopy(scene, signedPackage, c.name, game);
        const std::wstring file = folder + L"\\" + c.file;
        // update.sc: a byte of its text; update.dat: a byte no entry covers, so that only the
        // signature can tell; update.sig: a byte of the signature itself.
        const std::string bytes = Read(file);
        const size_t at = c.file == std::wstring(L"update.dat")  ? GapAfterHeader(bytes)
                          : c.file == std::wstring(L"update.sc") ? bytes.size() / 2
                                                                 : bytes.size() - 1;
        FlipBit(file, at);
        const auto before = FolderState(std::filesystem::path(game));
        RunExpecting(folder + L"\\VarnelUpdate.exe", c.atStart, kNotVerified,
                     ("a bit flipped in " + Utf8(c.file)).c_str());
        Check(FolderState(std::filesystem::path(game)) == before,
              "the game is as before after a bit flipped in " + Utf8(c.file));
    }
}

void DeclaredCodePage(CUpdateScene& scene) {
    std::printf("- names in code page 932 on a system whose ANSI code page is %u\n", ::GetACP());
    Check(::GetACP() == 1252, "the ANSI code page is 1252");
    const std::wstring name = L"タイトル.png";
    const struct {
        const wchar_t* package;
        const wchar_t* options;
        std::wstring installedAs;
    } cases[] = {
        {L"cp-declared", L" --code-page 932", name},
        // Without the key the names are read in the system's code page, as they always were.
        {L"cp-undeclared", L"", L"\u0192^\u0192C\u0192g\u0192\u2039.png"},
    };
    for (const auto& c : cases) {
        const std::wstring title =
            std::wstring(L"Varnel CodePage ") + c.package + L" " + scene.Tag();
        const std::wstring game =
            scene.Game(std::wstring(L"game-") + c.package, title, "1.01", c.package);
        const std::wstring source = scene.SourceFolder(std::wstring(L"src-") + c.package);
        WriteBytes(source + L"\\" + name, "png");
        const std::wstring exe = scene.Package(source, c.package, title, L"1.02", c.options);
        Check(!exe.empty(), "the package builder made the package");
        RunExpecting(exe, false, kDone, Utf8(c.package).c_str());
        Check(Read(game + c.installedAs) == "png",
              Utf8(c.package) + ": installed as " + Utf8(c.installedAs));
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4 && argc != 5) {
        std::printf("usage: varnel_package_checks_e2e <VarnelUpdate.exe> <updpack.exe> "
                    "<signed package|-> [codepage]\n");
        return 2;
    }
    {
        CUpdateScene scene(WindowsPath(argv[1]), WindowsPath(argv[2]));
        if (argc == 5 && std::wstring(argv[4]) == L"codepage") {
            DeclaredCodePage(scene);
        } else {
            DamagedEntry(scene);
            if (std::wstring(argv[3]) != L"-") {
                SignedPackage(scene, WindowsPath(argv[3]));
            }
        }
    }
    std::printf(g_failures == 0 ? "package checks e2e: all passed\n"
                                : "package checks e2e: %d failed\n",
                g_failures);
    return g_failures == 0 ? 0 : 1;
}
