// The start-up sequence end to end, with real files and mutexes and a scripted registry
// and dialog: every failure gives exactly one message and nothing after it; a normal run
// shows the dialog and then saves SystemInfo.json; the mutex is released on every path.
#include "app/CommandLine.h"
#include "app/StartupMessages.h"
#include "app/VarnelApp.h"
#include "platform/FailureReport.h"
#include "support/ScratchFolder.h"
#include "support/ScriptedPlatform.h"
#include "text/Conversion.h"
#include "text/MultiString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <stdexcept>

namespace {

namespace msg = startup_messages;

const std::wstring kUninstallKey = L"SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// Carries a top-level member besides System, so the saved copy shows that other members are kept.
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

// Two random_device draws make each scene's name distinct. Real named mutexes from another scene
// or another concurrent test run therefore do not collide, and ExpectMutexFree can look this exact
// name up on the real system.
std::wstring UniqueMutexName() {
    std::random_device seed;
    return L"VarnelStartupTest-" + Utf8ToWide(std::to_string(seed()) + std::to_string(seed()));
}

// One package folder, one installed game and the platform that knows them, as a player
// would have them; a test changes what it is about and runs the application.
class CStartupGame {
public:
    // The default scene is a successful start. update.sc names the mutex, the title and package
    // version 1.02. The title's uninstall entry points into the game folder, and SystemInfo.json
    // there says 1.01.
    CStartupGame() {
        platform.modulePath = Wide(package / "VarnelUpdate.exe");
        WriteUpdateSc(L"[UPDATE]\r\nMUTEX=" + mutexName + L"\r\nTITLE=" + title +
                      L"\r\nVERSION=1.02\r\n");
        Register(title, Wide(game / "unins000.exe"));
        WriteFileBytes(SystemInfoFile(), kInstalledSystemInfo);
    }
    // A run makes the package folder current, so the destructor body restores the saved directory.
    // The body runs before any member is destroyed, including root.
    ~CStartupGame() { std::filesystem::current_path(m_savedDirectory); }
    CStartupGame(const CStartupGame&) = delete;
    CStartupGame& operator=(const CStartupGame&) = delete;

    void WriteUpdateSc(const std::wstring& text) {
        // update.sc is written as UTF-16 LE with a BOM, whereas ReadsUpdateScInTheAnsiCodePage
        // writes raw bytes instead.
        WriteFileBytes(package / "update.sc", Utf16LeWithBom(text));
    }
    void Register(const std::wstring& key, const std::wstring& uninstallString) {
        platform.SetMachineString(kUninstallKey + key, L"UninstallString", uninstallString);
    }
    std::filesystem::path SystemInfoFile() const { return game / "SystemInfo.json"; }

    // Runs the application as the program does; `app` stays for the checks.
    void Run(const std::wstring& arguments = L"") { exitCode = AfxWinMain(app, arguments.c_str()); }

    // The one message of a failed start, with nothing after it but the mutex's release.
    void ExpectOnlyMessage(const std::string& text) {
        const auto boxes = platform.MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(Narrow(boxes[0].text), text);
        EXPECT_EQ(boxes[0].caption, L"VarnelUpdate");
        EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
        EXPECT_EQ(boxes[0].owner, nullptr) << "no window is left to own it";
        const auto events = platform.Events();
        // The scripted platform records a shown box as "message:" with no space, unlike the log
        // file's "message: ".
        const auto shown = std::find(events.begin(), events.end(), "message:" + text);
        ASSERT_NE(shown, events.end());
        // After the message only the mutex's release and close may appear. A registry read, a
        // dialog or anything else logged here fails the check.
        for (auto later = shown + 1; later != events.end(); ++later) {
            EXPECT_TRUE(*later == "mutex-release" || *later == "mutex-close")
                << "after the message: " << *later;
        }
    }
    // Three checks: the application's handle member is cleared, the scripted platform has no open
    // handle, and the named mutex no longer exists on the real system. If the open succeeds
    // anyway, the handle is closed so it does not outlive the scene.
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

    // Members are built in declaration order. package and game use root.Path(), and the
    // constructor body uses mutexName and title, so all of them are declared first.
    CScratchFolder root;
    std::filesystem::path package = root.Path() / "pkg";
    std::filesystem::path game = root.Path() / "game";
    std::wstring mutexName = UniqueMutexName();
    std::wstring title = L"Varnel ゲーム";
    CScriptedPlatform platform;
    int exitCode = -1;

private:
    // Captured when the scene is built, before any Run changes the current directory.
    std::filesystem::path m_savedDirectory = std::filesystem::current_path();
    // Declared after platform, so the scope is built once platform exists and is destroyed before
    // it.
    CPlatformScope m_scope{platform};

public:
    // Declared last, so the application is constructed and destroyed while the scripted platform's
    // scope is in effect.
    CVarnelApp app;
};

// --- failures: one message each -----------------------------------------------------------------

struct FailureCase {
    const char* name;
    std::function<void(CStartupGame&)> arrange;
    std::string message;
    // False for failures reached before the game is looked for, such as update.sc and the mutex.
    bool registryLookedUp;
    int exitCode;
};

void WriteSystemInfo(CStartupGame& s, const char* text) {
    WriteFileBytes(s.SystemInfoFile(), text);
}

// The script's first step runs failure, so the exception leaves from inside the running dialog.
void FailInDialog(CStartupGame& s, std::function<void()> failure) {
    s.platform.dialogScript = {[failure](CScriptedDialog&) { failure(); }};
}

// Failures are listed in the order start-up meets them. update.sc and the mutex come first, with
// no registry read. Then come the uninstall entry (12), SystemInfo.json (13) and the dialog itself
// (1).
std::vector<FailureCase> FailureCases() {
    const std::string damaged = msg::kSystemInfoDamaged;
    return {
        {"update.sc missing",
         [](CStartupGame& s) { std::filesystem::remove(s.package / "update.sc"); },
         msg::kNoMutexName, false, 14},
        {"MUTEX empty",
         [](CStartupGame& s) { s.WriteUpdateSc(L"[UPDATE]\r\nMUTEX=  \r\nTITLE=t\r\n"); },
         msg::kNoMutexName, false, 14},
        {"mutex cannot be created", [](CStartupGame& s) { s.platform.failCreateMutex = true; },
         msg::kGameRunning, false, 11},
        {"mutex cannot be owned at once",
         [](CStartupGame& s) { s.platform.ownMutexResult = MutexWait::timeout; }, msg::kGameRunning,
         false, 11},
        {"no uninstall entry for the title",
         [](CStartupGame& s) {
             // The title now names a key that has no entry in the scripted registry.
             s.WriteUpdateSc(L"[UPDATE]\r\nMUTEX=" + s.mutexName + L"\r\nTITLE=Another\r\n");
         },
         msg::kNotInstalled, true, 12},
        // The platform reads a value that is missing, too long or not text as empty.
        {"UninstallString missing",
         [](CStartupGame& s) {
             s.WriteUpdateSc(L"[UPDATE]\r\nMUTEX=" + s.mutexName + L"\r\nTITLE=Other\r\n");
             s.platform.SetMachineString(kUninstallKey + std::wstring(L"Other"), L"DisplayName",
                                         L"Other");
         },
         msg::kNotInstalled, true, 12},
        {"UninstallString empty", [](CStartupGame& s) { s.Register(s.title, L""); },
         msg::kNotInstalled, true, 12},
        {"UninstallString without a folder",
         [](CStartupGame& s) { s.Register(s.title, L"\"unins000.exe\" /SILENT"); },
         msg::kNotInstalled, true, 12},
        {"SystemInfo.json missing",
         [](CStartupGame& s) { std::filesystem::remove(s.SystemInfoFile()); },
         msg::kSystemInfoMissing, true, 13},
        {"SystemInfo.json empty", [](CStartupGame& s) { WriteSystemInfo(s, ""); }, damaged, true,
         13},
        {"SystemInfo.json not JSON", [](CStartupGame& s) { WriteSystemInfo(s, "{\"System\":"); },
         damaged, true, 13},
        {"SystemInfo.json an array",
         [](CStartupGame& s) { WriteSystemInfo(s, "[{\"System\":{\"Version\":\"1\"}}]"); }, damaged,
         true, 13},
        {"no System", [](CStartupGame& s) { WriteSystemInfo(s, "{\"Version\":\"1.01\"}"); },
         damaged, true, 13},
        {"System not an object",
         [](CStartupGame& s) { WriteSystemInfo(s, "{\"System\":\"1.01\"}"); }, damaged, true, 13},
        {"no System/Version",
         [](CStartupGame& s) { WriteSystemInfo(s, "{\"System\":{\"UnInstList\":\"l.json\"}}"); },
         damaged, true, 13},
        {"the dialog throws its message",
         [](CStartupGame& s) {
             // A thrown CMultiString is shown as it is with code 1. Any other exception shows
             // kUnexpectedFailure, a line break and its what() text.
             FailInDialog(s,
                          [] { throw CMultiString("情報収集スレッドが作成出来ませんでした。"); });
         },
         "情報収集スレッドが作成出来ませんでした。", true, 1},
        {"the dialog fails unexpectedly",
         [](CStartupGame& s) { FailInDialog(s, [] { throw std::runtime_error("disk on fire"); }); },
         std::string(kUnexpectedFailure) + "\ndisk on fire", true, 1},
    };
}

TEST(Startup, EveryFailureShowsExactlyOneMessage) {
    for (const FailureCase& c : FailureCases()) {
        SCOPED_TRACE(c.name);
        CStartupGame scene;
        c.arrange(scene);
        // Recorded after arrange, so a file arrange removed or rewrote is the baseline. No failed
        // start may create, remove or rewrite SystemInfo.json.
        const bool hadSystemInfo = std::filesystem::exists(scene.SystemInfoFile());
        const std::string systemInfoBefore = ReadFileBytes(scene.SystemInfoFile());

        scene.Run();

        scene.ExpectOnlyMessage(c.message);
        EXPECT_EQ(scene.exitCode, c.exitCode);
        EXPECT_EQ(scene.LookedUpRegistry(), c.registryLookedUp);
        EXPECT_EQ(std::filesystem::exists(scene.SystemInfoFile()), hadSystemInfo);
        EXPECT_EQ(ReadFileBytes(scene.SystemInfoFile()), systemInfoBefore) << "not saved";
        scene.ExpectMutexFree();
    }
}

// The log's events, without their time stamps.
std::vector<std::string> LogEvents(const std::filesystem::path& path) {
    std::vector<std::string> events;
    const std::string bytes = ReadFileBytes(path);
    for (size_t start = 0; start < bytes.size();) {
        const size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without its CRLF";
            break;
        }
        events.push_back(bytes.substr(start + 24, end - start - 24));
        start = end + 2;
    }
    return events;
}

// Turns each line feed into a backslash followed by n, so "a\nb" becomes the four characters a,
// backslash, n, b. This is the form a message takes on its single log line.
std::string Escaped(const std::string& message) {
    std::string escaped;
    for (const char c : message) {
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return escaped;
}

// Silent: the same start-up, no message box, the message in the log, the same exit code.
TEST(Startup, SilentStartTellsEveryFailureInTheLogAlone) {
    for (const FailureCase& c : FailureCases()) {
        // The prefix test skips both dialog cases.
        if (std::string(c.name).rfind("the dialog", 0) == 0) {
            continue; // a silent run shows no dialog to fail
        }
        SCOPED_TRACE(c.name);
        CStartupGame scene;
        c.arrange(scene);
        const std::filesystem::path log = scene.root.Path() / "run.log";
        // The option names are in mixed case here, so the case-insensitive matching is exercised
        // end to end.
        scene.Run(L"/SILENT /Log=" + Wide(log));

        scene.ExpectNoMessage();
        EXPECT_EQ(scene.platform.DialogsRun(), 0);
        EXPECT_EQ(scene.exitCode, c.exitCode);
        const std::vector<std::string> events = LogEvents(log);
        // At least the start, failure and end lines.
        ASSERT_GE(events.size(), 3u);
        EXPECT_TRUE(events.front().starts_with("start: ")) << events.front();
        EXPECT_TRUE(events.front().ends_with(" (silent)")) << events.front();
        EXPECT_NE(std::find(events.begin(), events.end(), "failure: " + Escaped(c.message)),
                  events.end());
        EXPECT_TRUE(events.back().starts_with("end: ")) << events.back();
        EXPECT_TRUE(events.back().ends_with(", exit code " + std::to_string(c.exitCode)))
            << events.back();
        scene.ExpectMutexFree();
    }
}

// Usage is decided before any mutex, registry or dialog step and always gives code 2. /? counts as
// usage too. With /silent the usage text goes only to the log, which is VarnelUpdate.log in the
// temporary folder.
TEST(Startup, AnUnknownArgumentShowsTheUsageAndDoesNothingElse) {
    const struct {
        const wchar_t* arguments;
        bool boxShown;
    } cases[] = {
        {L"/bogus", true},
        {L"/?", true},
        {L"/silent extra", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.arguments));
        CStartupGame scene;
        // Appending an empty path element gives the folder name a trailing separator.
        scene.platform.tempFolder = Wide(scene.root.Path() / "");
        scene.Run(c.arguments);
        EXPECT_EQ(scene.exitCode, 2);
        if (c.boxShown) {
            scene.ExpectOnlyMessage(kUsageText);
        } else {
            scene.ExpectNoMessage();
        }
        // Besides the one box, when shown, the platform must record no event at all.
        EXPECT_TRUE(scene.platform.Events().size() == (c.boxShown ? 1u : 0u))
            << "no mutex, no registry, no dialog";
        const std::vector<std::string> events = LogEvents(scene.root.Path() / "VarnelUpdate.log");
        EXPECT_NE(std::find(events.begin(), events.end(), "message: " + Escaped(kUsageText)),
                  events.end());
        EXPECT_EQ(events.back(), "end: usage, exit code 2");
    }
}

// A real mutex is created and owned through the native platform, as the running game would hold
// it. The expected events show the run opening that existing mutex and closing it again, without
// creating or owning one, then showing the message.
TEST(Startup, RunningGameStopsBeforeTheGameIsLookedFor) {
    CStartupGame scene;
    CNativePlatform game;
    MutexHandle held = game.CreateNamedMutex(scene.mutexName);
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(game.TryOwnNamedMutex(held), MutexWait::owned);

    scene.Run();

    // Released only after Run returns, so the mutex exists for the whole run.
    game.ReleaseNamedMutex(held);
    game.CloseNamedMutex(held);
    scene.ExpectOnlyMessage(msg::kGameRunning);
    EXPECT_EQ(scene.platform.Events(),
              (std::vector<std::string>{"mutex-open", "mutex-close",
                                        std::string("message:") + msg::kGameRunning}))
        << "the game's handle is closed again, and nothing else is done";
    scene.ExpectMutexFree();
}

TEST(Startup, CaptionIsTheExecutablesName) {
    CStartupGame scene;
    scene.platform.modulePath = Wide(scene.package / std::filesystem::path(u8"パッチ.v2.exe"));
    std::filesystem::remove(scene.package / "update.sc");
    scene.Run();
    const auto boxes = scene.platform.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"パッチ.v2");
}

// --- the normal road --------------------------------------------------------------------------

TEST(Startup, ClosingTheDialogSavesSystemInfoAndReleasesTheMutex) {
    CStartupGame scene;
    CVarnelApp& app = scene.app;
    // This runs while the dialog is open. IDCANCEL closes it, and the exit code 3 checked below
    // follows from that.
    scene.platform.dialogScript = {[&](CScriptedDialog& d) {
        EXPECT_EQ(app.m_pMainWnd ? app.m_pMainWnd->m_hWnd : nullptr, &d.Window())
            << "the dialog is the main window while it runs";
        EXPECT_NE(app.m_hMutex, nullptr) << "the mutex is held while the dialog runs";
        // While the dialog runs, the file still holds the original bytes. It is rewritten in the
        // writer's layout only after the dialog is destroyed.
        EXPECT_EQ(ReadFileBytes(scene.SystemInfoFile()), kInstalledSystemInfo);
        d.Press(IDCANCEL);
    }};

    scene.Run();

    scene.ExpectNoMessage();
    EXPECT_EQ(ReadFileBytes(scene.SystemInfoFile()), kSavedSystemInfo);
    // The full event order: open, create and own the mutex, then read the title's uninstall key.
    // Next come dialog 102's creation, showing, the IDCANCEL press (2) and destruction, and only
    // then the mutex's release and close.
    EXPECT_EQ(scene.platform.Events(),
              (std::vector<std::string>{"mutex-open", "mutex-create", "mutex-own",
                                        "registry:" + Narrow(kUninstallKey + scene.title),
                                        "dialog-created:102", "dialog-shown", "press:2",
                                        "dialog-destroyed", "mutex-release", "mutex-close"}));
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(scene.exitCode, 3) << "closed without updating";
    scene.ExpectMutexFree();
}

TEST(Startup, FoldersAndCurrentDirectoryComeFromTheExecutable) {
    CStartupGame scene;
    scene.Run();
    // The profile path is made from the folder with its backslash, kept in the member.
    EXPECT_EQ(std::string(scene.app.m_strPackageFolder.GetText()), Utf8Of(scene.package) + "\\");
    const std::string installFolder = scene.app.m_strInstallFolder.GetText();
    // The install folder comes from the uninstall string, where the separator is the platform's
    // own, so either separator may end it.
    EXPECT_EQ(installFolder.substr(0, installFolder.size() - 1), Utf8Of(scene.game));
    EXPECT_TRUE(installFolder.back() == '\\' || installFolder.back() == '/');
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), scene.package));
    EXPECT_EQ(scene.app.m_strProfileName.Wide(), Wide(scene.package) + L"\\update.sc");
}

// The uninstall key is found whatever the letter case. TITLE "varnel game" matches the key
// registered as "Varnel Game".
TEST(Startup, FindsTheGameUnderAnyFormOfItsUninstallEntry) {
    const struct {
        const char* name;
        std::function<void(CStartupGame&)> arrange;
    } cases[] = {
        {"plain path", [](CStartupGame& s) { s.Register(s.title, Wide(s.game / "unins000.exe")); }},
        {"quoted path with arguments",
         [](CStartupGame& s) {
             s.Register(s.title, L"\"" + Wide(s.game / "unins000.exe") + L"\" /SILENT");
         }},
        {"key named in other letter case",
         [](CStartupGame& s) {
             s.title = L"VARNEL GAME";
             s.WriteUpdateSc(L"[UPDATE]\r\nMUTEX=" + s.mutexName +
                             L"\r\nTITLE=varnel game\r\nVERSION=1.02\r\n");
             s.Register(L"Varnel Game", Wide(s.game / "unins000.exe"));
         }},
        {"version as a number",
         [](CStartupGame& s) {
             // A JSON number as Version is accepted, not treated as damaged.
             WriteSystemInfo(s, "{\"System\":{\"Version\":1.01,\"UnInstList\":\"list.json\"}}");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CStartupGame scene;
        c.arrange(scene);
        scene.Run();
        scene.ExpectNoMessage();
        EXPECT_EQ(scene.platform.DialogsRun(), 1);
        // Every successful run rewrites the file in the writer's four-space layout.
        EXPECT_NE(ReadFileBytes(scene.SystemInfoFile()).find("\n    \"System\": {"),
                  std::string::npos)
            << "saved by the writer";
        scene.ExpectMutexFree();
    }
}

TEST(Startup, ReadsUpdateScInTheAnsiCodePage) {
    CStartupGame scene;
    // TITLE=ゲーム表 in code page 932; its last character's trail byte is a backslash.
    const std::string title932 = "\x83\x51\x81\x5B\x83\x80\x95\x5C";
    // Written as raw bytes without a BOM. The run succeeds only if the decoded title equals the
    // registered key, including its character whose trail byte is a backslash.
    WriteFileBytes(scene.package / "update.sc", "[UPDATE]\r\nMUTEX=" + WideToUtf8(scene.mutexName) +
                                                    "\r\nTITLE=" + title932 +
                                                    "\r\nVERSION=1.02\r\n");
    scene.Register(L"ゲーム表", Wide(scene.game / "unins000.exe"));
    scene.Run();
    scene.ExpectNoMessage();
    EXPECT_EQ(scene.platform.DialogsRun(), 1);
}

} // namespace
