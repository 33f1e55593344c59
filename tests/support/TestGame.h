// An installed game and an update package in a temporary folder, and the updater run on
// them end to end: start-up, the dialog, 更新, the worker writing real files, completion,
// closing and the save. The platform sends the worker's control changes to the dialog's
// thread as Win32 does, and records them.
#pragma once

#include "app/VarnelApp.h"
#include "patch/ArchiveTestFiles.h"
#include "support/DispatchingPlatform.h"
#include "support/RecordingFileSystem.h"
#include "support/ScratchFolder.h"
#include "text/Conversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

class CTestGame {
public:
    static constexpr const char* kInstalledSystemInfo =
        R"({"System":{"Version":"1.01","UnInstList":"list.json"},"Old":true})";
    static constexpr const char* kUninstallList = R"({"list":[{"type":1,"name":"game.exe"}]})";

    CTestGame() {
        std::random_device seed;
        mutexName =
            L"VarnelUpdateTest-" + Utf8ToWide(std::to_string(seed()) + std::to_string(seed()));
        platform.modulePath = Utf8ToWide(Utf8Of(package / "VarnelUpdate.exe"));
        platform.tempFolder = Utf8ToWide(Utf8Of(root.Path() / ""));
        WriteUpdateSc(L"1.02");
        platform.SetMachineString(L"SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
                                      title,
                                  L"UninstallString", Utf8ToWide(Utf8Of(game / "unins000.exe")));
        WriteFileBytes(game / "SystemInfo.json", kInstalledSystemInfo);
        WriteFileBytes(package / "list.json", kUninstallList);
        WriteArchive({});
        app.m_pFiles = &files;
    }
    ~CTestGame() { std::filesystem::current_path(m_savedDirectory); }
    CTestGame(const CTestGame&) = delete;
    CTestGame& operator=(const CTestGame&) = delete;

    // `more`: further lines of the section, each ending in CRLF.
    void WriteUpdateSc(const std::wstring& version, const std::wstring& more = L"") {
        WriteFileBytes(package / "update.sc",
                       Utf16LeWithBom(L"[UPDATE]\r\nMUTEX=" + mutexName + L"\r\nTITLE=" + title +
                                      L"\r\nVERSION=" + version + L"\r\n" + more));
    }
    void WriteArchive(const std::vector<CTestEntry>& entries, bool checksums = false) {
        WriteFileBytes(package / "update.dat", MakeTestArchive(entries, checksums));
    }

    // Presses 更新, notes the buttons once the run is over, and closes the dialog.
    void RunUpdate() {
        platform.dialogScript = {[this](CScriptedDialog& d) {
            d.Press(IDOK);
            updateEnabledAfter = d.IsEnabled(IDOK);
            closeEnabledAfter = d.IsEnabled(IDCANCEL);
            fileText = Narrow(d.TextOf(1004));
            d.Press(IDCANCEL);
        }};
        exitCode = AfxWinMain(app);
    }

    // Starts and closes the dialog at once: a start that only recovers and saves.
    void StartAndClose() {
        platform.dialogScript = {[](CScriptedDialog& d) { d.Press(IDCANCEL); }};
        exitCode = AfxWinMain(app);
    }

    // The unattended run: /silent with the log at LogFile(), and `more` arguments.
    void RunSilently(const std::wstring& more = L"") {
        std::filesystem::create_directories(LogFile().parent_path());
        exitCode = AfxWinMain(
            app, (L"/silent /log=\"" + Utf8ToWide(Utf8Of(LogFile())) + L"\" " + more).c_str());
    }
    // Where RunSilently has its log; a dialog's run logs in the temporary folder.
    std::filesystem::path LogFile() const { return root.Path() / "logs" / "silent run.log"; }
    std::filesystem::path TempLogFile() const { return root.Path() / "VarnelUpdate.log"; }
    // The log's events without their time stamps.
    static std::vector<std::string> LogEvents(const std::filesystem::path& path) {
        std::vector<std::string> events;
        const std::string bytes = ReadFileBytes(path);
        for (size_t start = 0; start < bytes.size();) {
            const size_t end = bytes.find("\r\n", start);
            EXPECT_NE(end, std::string::npos) << "a line without its CRLF";
            const std::string line = bytes.substr(start, end - start);
            EXPECT_GE(line.size(), 24u);
            events.push_back(line.size() >= 24 ? line.substr(24) : line);
            start = end == std::string::npos ? bytes.size() : end + 2;
        }
        return events;
    }

    // The installation folder as start-up finds it, with its separator: the updater
    // names the files it writes as this followed by the file name.
    std::string InstallPrefix() const { return Utf8Of(game / ""); }
    std::vector<std::string> Messages() {
        std::vector<std::string> texts;
        for (const CMessageBoxRecord& box : platform.MessageBoxes()) {
            texts.push_back(Narrow(box.text));
        }
        return texts;
    }
    // The log entries that start with `prefix`, in order.
    std::vector<std::string> LogOf(const std::string& prefix) {
        std::vector<std::string> picked;
        for (const std::string& entry : platform.Log()) {
            if (entry.rfind(prefix, 0) == 0) {
                picked.push_back(entry.substr(prefix.size()));
            }
        }
        return picked;
    }
    // Every file of the game's and the package's folders with its bytes.
    std::map<std::string, std::string> Snapshot() {
        std::map<std::string, std::string> state;
        for (const auto& [name, bytes] : FolderState(game)) {
            state["game/" + name] = bytes;
        }
        for (const auto& [name, bytes] : FolderState(package)) {
            state["pkg/" + name] = bytes;
        }
        return state;
    }
    std::string InstalledVersion() {
        CProfileJsonDocument saved;
        if (!saved.Load(Utf8Of(game / "SystemInfo.json"))) {
            return "(no file)";
        }
        IProfileJson* system = saved.GetRootMember("System");
        IProfileJson* version = system ? system->GetMember("Version") : nullptr;
        return version ? std::string(version->GetStringValue().GetText()) : "(none)";
    }
    // The "name" of every record in the uninstall list on disk.
    std::vector<std::string> ListedNames() {
        CProfileJsonDocument list;
        std::vector<std::string> names;
        if (!list.Load(Utf8Of(package / "list.json")) || list.error) {
            return names;
        }
        IProfileJson* records = list.GetRootMember("list");
        for (int32_t i = 0; records && records->GetElement(i); ++i) {
            IProfileJson* record = records->GetElement(i);
            EXPECT_EQ(record->GetMember("type")->GetInt(), 1);
            names.push_back(record->GetMember("name")->GetStringValue().GetText());
        }
        return names;
    }

    CScratchFolder root;
    std::filesystem::path package = root.Path() / "pkg";
    std::filesystem::path game = root.Path() / "game";
    std::wstring mutexName;
    std::wstring title = L"Varnel ゲーム";
    CDispatchingPlatform platform;
    // The run's file operations, recorded; tests add faults.
    CRecordingFileSystem files;
    bool updateEnabledAfter = true;
    bool closeEnabledAfter = false;
    std::string fileText;
    int exitCode = -1;

private:
    std::filesystem::path m_savedDirectory = std::filesystem::current_path();
    CPlatformScope m_scope{platform};

public:
    CVarnelApp app;
};
