// The texts the start-up shows, exactly as the user sees them.
#pragma once

namespace startup_messages {
inline constexpr const char* kNoMutexName = "Mutex Name が指定されていません。";
inline constexpr const char* kGameRunning = "ゲームを終了してから再度実行してください。";
inline constexpr const char* kNotInstalled = "ゲームがインストールされていません。";
inline constexpr const char* kSystemInfoMissing =
    "インストールフォルダに「SystemInfo.json」がありません。";
inline constexpr const char* kSystemInfoDamaged =
    "インストールフォルダに「SystemInfo."
    "json」が壊れています。\nゲームを再インストールしてください。";
} // namespace startup_messages
