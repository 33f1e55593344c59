// The updater's arguments, Windows style: "/silent" and "/log=FILE", in any letter case.
// A launcher passes them as one command line, split as the C runtime splits it (spaces
// between arguments, double quotes around one that holds spaces).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CCommandLine {
    // No window and no message box: every message goes to the log, and the outcome is the
    // exit code (app/ExitCode.h).
    bool silent = false;
    // /log=FILE: the log's path instead of %TEMP%\VarnelUpdate.log.
    std::optional<std::wstring> logPath;
    // /? asks for the usage text.
    bool help = false;
    // Every argument that is none of the above, as given.
    std::vector<std::wstring> unknown;
};

// The arguments of a command line that does not hold the program's name (wWinMain's).
std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine);
CCommandLine ParseCommandLine(std::wstring_view commandLine);

// Shown for /? and for an argument the program does not know.
inline constexpr const char* kUsageText =
    "使い方: VarnelUpdate.exe [/silent] [/log=ファイル]\n"
    "/silent  画面を表示せずにアップデートし、結果を終了コードで返します。\n"
    "/log=ファイル  ログの書き込み先 (既定: %TEMP%\\VarnelUpdate.log)";
