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
// A start that found an update's journal tells the player what it did with it.
inline constexpr const char* kRecoveredUndone =
    "前回のアップデートが中断されたため、アップデート前の状態に戻しました。";
inline constexpr const char* kRecoveredFinished =
    "前回のアップデートが途中で終了したため、残りの処理を完了しました。";
} // namespace startup_messages
