// The texts the patch worker shows, exactly as the user sees them. The ones with %s are
// formats for a file name or a destination path (UTF-8).
#pragma once

namespace update_messages {
inline constexpr const char* kNoUninstallList = "アンインストール情報の取得に失敗しました。";
inline constexpr const char* kNoUpdateData = "アップデートデータがありません。";
inline constexpr const char* kReadFailed = "%s の読み込みに失敗しました。";
inline constexpr const char* kCreateFailed = "%s の作成に失敗しました。";
inline constexpr const char* kWriteFailed = "%s の書き込みに失敗しました。";
} // namespace update_messages
