/*
 * Builds a throwaway world under the temp folder, named with the process id and tick count, and
 * removes it again. Game writes a SystemInfo.json and a one-record uninstall list, and registers
 * the title under the 32-bit uninstall key. Package runs the package builder into a package
 * folder. The destructor deletes every registered key with reg.exe and then removes the whole
 * tree, so every game and package must lie under the root.
 */
#include "UpdateScene.h"
#include "E2eChecks.h"

#include "../support/TestFiles.h"
#include "FolderTree.h"
#include "UpdaterProcess.h"

#include <filesystem>
#include <fstream>

namespace {

constexpr DWORD kToolTimeoutMs = 300000; // the builder packing a few hundred MiB under Wine
// This key is used with /reg:32, so entries go to the 32-bit view of the registry.
const wchar_t kUninstallKey[] = L"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::wstring Quoted(const std::wstring& text) {
    return L"\"" + text + L"\"";
}

} // namespace

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    // Going through std::filesystem::path lets the stream open a UTF-16 path.
    std::ofstream(std::filesystem::path(path), std::ios::binary)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

CUpdateScene::CUpdateScene(std::wstring updater, std::wstring updpack)
    : m_updater(std::move(updater)), m_updpack(std::move(updpack)) {
    // GetTempPathW's result ends with a backslash, so the root is the temp folder plus
    // varnel-update-e2e-<tag>, for example varnel-update-e2e-1234-56789.
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    // The process id and tick count set this run's folder, mutex names and titles apart from those
    // of other runs.
    m_tag = std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(::GetTickCount());
    m_root = std::wstring(temp) + L"varnel-update-e2e-" + m_tag;
    ::CreateDirectoryW(m_root.c_str(), nullptr);
}

CUpdateScene::~CUpdateScene() {
    for (const std::wstring& title : m_titles) {
        // /f deletes without asking.
        RunToEnd(L"reg.exe delete " + Quoted(kUninstallKey + title) + L" /f /reg:32",
                 kToolTimeoutMs);
    }
    RemoveTree(m_root);
}

std::wstring CUpdateScene::PackageFolder(const std::wstring& package) const {
    return m_root + L"\\" + package;
}

std::wstring CUpdateScene::Game(const std::wstring& name, const std::wstring& title,
                                const char* version, const std::wstring& package) {
    const std::wstring folder = m_root + L"\\" + name;
    ::CreateDirectoryW(folder.c_str(), nullptr);
    ::CreateDirectoryW(PackageFolder(package).c_str(), nullptr);
    // The installed version text comes from the caller; Extra is a member the update must keep.
    WriteBytes(folder + L"\\SystemInfo.json",
               std::string(R"({"System":{"Version":")") + version +
                   R"(","UnInstList":"list.json"},"Extra":"ゲーム"})");
    // The list's single record names the game's game.exe, JSON-quoted as UTF-8.
    WriteBytes(PackageFolder(package) + L"\\list.json",
               R"({"list":[{"type":1,"name":)" + JsonQuoted(Utf8(folder + L"\\game.exe")) + "}]}");
    // The title is recorded before reg.exe runs, so the destructor deletes the key even if the add
    // fails.
    m_titles.push_back(title);
    RunToEnd(L"reg.exe add " + Quoted(kUninstallKey + title) + L" /v UninstallString /d " +
                 Quoted(folder + L"\\unins000.exe") + L" /f /reg:32",
             kToolTimeoutMs);
    // The trailing backslash lets callers append file names directly.
    return folder + L"\\";
}

std::wstring CUpdateScene::SourceFolder(const std::wstring& name) {
    const std::wstring folder = m_root + L"\\" + name;
    ::CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

std::wstring CUpdateScene::Package(const std::wstring& source, const std::wstring& package,
                                   const std::wstring& title, const std::wstring& version,
                                   const std::wstring& options) {
    const std::wstring folder = PackageFolder(package);
    // The mutex name holds the package and the tag, so each package of each run has its own.
    const std::wstring command = Quoted(m_updpack) + L" create --no-progress --mutex " +
                                 Quoted(L"VarnelUpdateE2E-" + package + L"-" + m_tag) +
                                 L" --title " + Quoted(title) + L" --version " + version +
                                 L" --updater " + Quoted(m_updater) + options + L" " +
                                 Quoted(source) + L" " + Quoted(folder);
    // A nonzero result from RunToEnd means the builder failed; the empty text tells the caller so.
    if (RunToEnd(command, kToolTimeoutMs) != 0) {
        return std::wstring();
    }
    // This takes the updater's base name after the last backslash or slash, the name it is given
    // in the package folder.
    const std::wstring updater = m_updater.substr(m_updater.find_last_of(L"\\/") + 1);
    return folder + L"\\" + updater;
}
