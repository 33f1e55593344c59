// The start-up sequence end to end, with real files and mutexes and a scripted registry
// and dialog: every failure gives exactly one message and nothing after it; a normal run
// shows the dialog and then saves SystemInfo.json; the mutex is released on every path.
#include "text/MultiString.h"
#include "app/StartupMessages.h"
#include "app/VarnelApp.h"
#include "platform/FailureReport.h"
#include "support/ScratchFolder.h"
#include "support/ScriptedPlatform.h"
#include "text/Conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <stdexcept>

namespace {

namespace msg = startup_messages;

const std::wstring kUninstallKey = L"SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const char* const kInstalledSystemInfo =
    R"({"System":{"Version":"1.01","UnInstList":"list.json"},"Extra":[1,2]})";
// The same, as the writer lays it out (four spaces, no final line feed).
const char* const kSavedSystemInfo = "{\n"
                                     "    \"System\": {\n"
                                     "        \"Version\": \"1.01\",\n"
                                     "        \"UnInstList\": \"list.json\"\n"
                                     "    },\n"
                                     "    \"Extra\": [\n"
                                     "        1,\n"
                                     "        2\n"
                                     "    ]\n"
                                     "}";

std::wstring Wide(const std::filesystem::path& path) {
    return Utf8ToWide(Utf8Of(path));
}

std::wstring UniqueMutexName() {
    std::random_device seed;
    return L"VarnelStartupTest-" + Utf8ToWide(std::to_string(seed()) + std::to_string(seed()));
}

// One package folder, one installed game and the platform that knows them, as a player
// would have them; a test changes what it is about and runs the application.
class CStartupBench {
public:
    CStartupBench() {
        platform.modulePath = Wide(package / "VarnelUpdate.exe");
        WriteUpdateSc(L"[UPDATE]\r\nMUTEX=" + mutexName + L"\r\nTITLE=" + title +
                      L"\r\nVERSION=1.02\r\n");
        Register(title, Wide(game / "unins000.exe"));
        WriteFileBytes(SystemInfoFile(), kInstalledSystemInfo);
    }
    ~CStartupBench() { std::filesystem::current_path(m_savedDirectory); }
    CStartupBench(const CStartupBench&) = delete;
    CStartupBench& operator=(const CStartupBench&) = delete;

    void WriteUpdateSc(const std::wstring& text) {
        WriteFileBytes(package / "update.sc", Utf16LeWithBom(text));
    }
    void Register(const std::wstring& key, const std::wstring& uninstallString) {
        platform.SetMachineString(kUninstallKey + key, L"UninstallString", uninstallString);
    }
    std::filesystem::path SystemInfoFile() const { return game / "SystemInfo.json"; }

    // Runs the application as the program does; `app` stays for the checks.
    void Run() { AfxWinMain(app); }

    // The one message of a failed start, with nothing after it but the mutex's release.
    void ExpectOnlyMessage(const std::string& text) {
        const auto boxes = platform.MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(Narrow(boxes[0].text), text);
        EXPECT_EQ(boxes[0].caption, L"VarnelUpdate");
        EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_EQ(boxes[0].owner, nullptr) << "no window is left to own it";
        const auto events = platform.Events();
        const auto shown = std::find(events.begin(), events.end(), "message:" + text);
        ASSERT_NE(shown, events.end());
        for (auto later = shown + 1; later != events.end(); ++later) {
            EXPECT_TRUE(*later == "mutex-release" || *later == "mutex-close")
                << "after the message: " << *later;
        }
    }
    void ExpectMutexFree() {
        EXPECT_EQ(app.m_hMutex, nullptr);
        EXPECT_EQ(platform.OpenMutexHandles(), 0) << "a handle was left open";
        CNativePlatform system;
        MutexHandle left = system.OpenNamedMutex(mutexName);
        EXPECT_EQ(left, nullptr) << "the game's mutex is still around";
        if (left) {
            system.CloseNamedMutex(left);
        }
    }
    void ExpectNoMessage() {
        for (const CMessageBoxRecord& box : platform.MessageBoxes()) {
            ADD_FAILURE() << "unexpected message: " << Narrow(box.text);
        }
    }
    bool LookedUpRegistry() {
        const auto events = platform.Events();
        return std::any_of(events.begin(), events.end(),
                           [](const std::string& e) { return e.rfind("registry:", 0) == 0; });
    }

    CScratchFolder root;
    std::filesystem::path package = root.Path() / "pkg";
    std::filesystem::path game = root.Path() / "game";
    std::wstring mutexName = UniqueMutexName();
    std::wstring title = L"Varnel ゲーム";
    CScriptedPlatform platform;

private:
    std::filesystem::path m_savedDirectory = std::filesystem::current_path();
    CPlatformScope m_scope{platform};

public:
    CVarnelApp app;
};

// --- failures: one message each -----------------------------------------------------------------

struct FailureCase {
    const char* name;
    std::function<void(CStartupBench&)> arrange;
    std::string message;
    bool registryLookedUp;
};

void WriteSystemInfo(CStartupBench& b, const char* text) {
    WriteFileBytes(b.SystemInfoFile(), text);
}

void FailInDialog(CStartupBench& b, std::function<void()> failure) {
    b.platform.dialogScript = {[failure](CScriptedDialog&) { failure(); }};
}

TEST(Startup, EveryFailureShowsExactlyOneMessage) {
    const std::string damaged = msg::kSystemInfoDamaged;
    const FailureCase cases[] = {
        {"update.sc missing",
         [](CStartupBench& b) { std::filesystem::remove(b.package / "update.sc"); },
         msg::kNoMutexName, false},
        {"MUTEX empty",
         [](CStartupBench& b) { b.WriteUpdateSc(L"[UPDATE]\r\nMUTEX=  \r\nTITLE=t\r\n"); },
         msg::kNoMutexName, false},
        {"mutex cannot be created", [](CStartupBench& b) { b.platform.failCreateMutex = true; },
         msg::kGameRunning, false},
        {"mutex cannot be owned at once",
         [](CStartupBench& b) { b.platform.ownMutexResult = MutexWait::timeout; },
         msg::kGameRunning, false},
        {"no uninstall entry for the title",
         [](CStartupBench& b) {
             b.WriteUpdateSc(L"[UPDATE]\r\nMUTEX=" + b.mutexName + L"\r\nTITLE=Another\r\n");
         },
         msg::kNotInstalled, true},
        {"SystemInfo.json missing",
         [](CStartupBench& b) { std::filesystem::remove(b.SystemInfoFile()); },
         msg::kSystemInfoMissing, true},
        {"SystemInfo.json empty", [](CStartupBench& b) { WriteSystemInfo(b, ""); }, damaged, true},
        {"SystemInfo.json not JSON", [](CStartupBench& b) { WriteSystemInfo(b, "{\"System\":"); },
         damaged, true},
        {"SystemInfo.json an array",
         [](CStartupBench& b) { WriteSystemInfo(b, "[{\"System\":{\"Version\":\"1\"}}]"); },
         damaged, true},
        {"no System", [](CStartupBench& b) { WriteSystemInfo(b, "{\"Version\":\"1.01\"}"); },
         damaged, true},
        {"System not an object",
         [](CStartupBench& b) { WriteSystemInfo(b, "{\"System\":\"1.01\"}"); }, damaged, true},
        {"no System/Version",
         [](CStartupBench& b) { WriteSystemInfo(b, "{\"System\":{\"UnInstList\":\"l.json\"}}"); },
         damaged, true},
        {"the dialog throws its message",
         [](CStartupBench& b) {
             FailInDialog(b,
                          [] { throw CMultiString("情報収集スレッドが作成出来ませんでした。"); });
         },
         "情報収集スレッドが作成出来ませんでした。", true},
        {"the dialog fails unexpectedly",
         [](CStartupBench& b) {
             FailInDialog(b, [] { throw std::runtime_error("disk on fire"); });
         },
         std::string(kUnexpectedFailure) + "\ndisk on fire", true},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        CStartupBench bench;
        c.arrange(bench);
        const bool hadSystemInfo = std::filesystem::exists(bench.SystemInfoFile());
        const std::string systemInfoBefore = ReadFileBytes(bench.SystemInfoFile());

        bench.Run();

        bench.ExpectOnlyMessage(c.message);
        EXPECT_EQ(bench.LookedUpRegistry(), c.registryLookedUp);
        EXPECT_EQ(std::filesystem::exists(bench.SystemInfoFile()), hadSystemInfo);
        EXPECT_EQ(ReadFileBytes(bench.SystemInfoFile()), systemInfoBefore) << "not saved";
        bench.ExpectMutexFree();
    }
}

TEST(Startup, RunningGameStopsBeforeTheGameIsLookedFor) {
    CStartupBench bench;
    CNativePlatform game;
    MutexHandle held = game.CreateNamedMutex(bench.mutexName);
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(game.TryOwnNamedMutex(held), MutexWait::owned);

    bench.Run();

    game.ReleaseNamedMutex(held);
    game.CloseNamedMutex(held);
    bench.ExpectOnlyMessage(msg::kGameRunning);
    EXPECT_EQ(bench.platform.Events(),
              (std::vector<std::string>{"mutex-open", "mutex-close",
                                        std::string("message:") + msg::kGameRunning}))
        << "the game's handle is closed again, and nothing else is done";
    bench.ExpectMutexFree();
}

TEST(Startup, CaptionIsTheExecutablesName) {
    CStartupBench bench;
    bench.platform.modulePath = Wide(bench.package / std::filesystem::path(u8"パッチ.v2.exe"));
    std::filesystem::remove(bench.package / "update.sc");
    bench.Run();
    const auto boxes = bench.platform.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"パッチ.v2");
}

// --- the normal road --------------------------------------------------------------------------

TEST(Startup, ClosingTheDialogSavesSystemInfoAndReleasesTheMutex) {
    CStartupBench bench;
    CVarnelApp& app = bench.app;
    bench.platform.dialogScript = {[&](CScriptedDialog& d) {
        EXPECT_EQ(app.m_pMainWnd ? app.m_pMainWnd->m_hWnd : nullptr, &d.Window())
            << "the dialog is the main window while it runs";
        EXPECT_NE(app.m_hMutex, nullptr) << "the mutex is held while the dialog runs";
        EXPECT_EQ(ReadFileBytes(bench.SystemInfoFile()), kInstalledSystemInfo);
        d.Press(IDCANCEL);
    }};

    bench.Run();

    bench.ExpectNoMessage();
    EXPECT_EQ(ReadFileBytes(bench.SystemInfoFile()), kSavedSystemInfo);
    EXPECT_EQ(bench.platform.Events(),
              (std::vector<std::string>{"mutex-open", "mutex-create", "mutex-own",
                                        "registry:" + Narrow(kUninstallKey + bench.title),
                                        "dialog-created:102", "dialog-shown", "press:2",
                                        "dialog-destroyed", "mutex-release", "mutex-close"}));
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    bench.ExpectMutexFree();
}

TEST(Startup, FoldersAndCurrentDirectoryComeFromTheExecutable) {
    CStartupBench bench;
    bench.Run();
    // The profile path is made from the folder with its backslash, kept in the member.
    EXPECT_EQ(std::string(bench.app.m_strPackageFolder.GetText()), Utf8Of(bench.package) + "\\");
    const std::string installFolder = bench.app.m_strInstallFolder.GetText();
    EXPECT_EQ(installFolder.substr(0, installFolder.size() - 1), Utf8Of(bench.game));
    EXPECT_TRUE(installFolder.back() == '\\' || installFolder.back() == '/');
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), bench.package));
    EXPECT_EQ(bench.app.m_strProfileName.Wide(), Wide(bench.package) + L"\\update.sc");
}

TEST(Startup, FindsTheGameUnderAnyFormOfItsUninstallEntry) {
    const struct {
        const char* name;
        std::function<void(CStartupBench&)> arrange;
    } cases[] = {
        {"plain path",
         [](CStartupBench& b) { b.Register(b.title, Wide(b.game / "unins000.exe")); }},
        {"quoted path with arguments",
         [](CStartupBench& b) {
             b.Register(b.title, L"\"" + Wide(b.game / "unins000.exe") + L"\" /SILENT");
         }},
        {"key named in other letter case",
         [](CStartupBench& b) {
             b.title = L"VARNEL GAME";
             b.WriteUpdateSc(L"[UPDATE]\r\nMUTEX=" + b.mutexName +
                             L"\r\nTITLE=varnel game\r\nVERSION=1.02\r\n");
             b.Register(L"Varnel Game", Wide(b.game / "unins000.exe"));
         }},
        {"version as a number",
         [](CStartupBench& b) {
             WriteSystemInfo(b, "{\"System\":{\"Version\":1.01,\"UnInstList\":\"list.json\"}}");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CStartupBench bench;
        c.arrange(bench);
        bench.Run();
        bench.ExpectNoMessage();
        EXPECT_EQ(bench.platform.DialogsRun(), 1);
        EXPECT_NE(ReadFileBytes(bench.SystemInfoFile()).find("\n    \"System\": {"),
                  std::string::npos)
            << "saved by the writer";
        bench.ExpectMutexFree();
    }
}

TEST(Startup, ReadsUpdateScInTheAnsiCodePage) {
    CStartupBench bench;
    // TITLE=ゲーム表 in code page 932; its last character's trail byte is a backslash.
    const std::string title932 = "\x83\x51\x81\x5B\x83\x80\x95\x5C";
    WriteFileBytes(bench.package / "update.sc", "[UPDATE]\r\nMUTEX=" + WideToUtf8(bench.mutexName) +
                                                    "\r\nTITLE=" + title932 +
                                                    "\r\nVERSION=1.02\r\n");
    bench.Register(L"ゲーム表", Wide(bench.game / "unins000.exe"));
    bench.Run();
    bench.ExpectNoMessage();
    EXPECT_EQ(bench.platform.DialogsRun(), 1);
}

} // namespace
