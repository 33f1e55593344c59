// The texts the update dialog shows, exactly as the user sees them.
#pragma once

namespace dialog_messages {
inline constexpr const char* kAlreadyInstalled = "既にこのバージョンはインストールされています。";
inline constexpr const char* kWorkerNotStarted = "情報収集スレッドが作成出来ませんでした。";
inline constexpr const char* kUpdateDone = "アップデートが完了しました。";
} // namespace dialog_messages
