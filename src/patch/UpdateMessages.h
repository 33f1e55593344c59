// The texts the patch worker shows, exactly as the user sees them. The ones with %s are
// formats for a file name or a destination path (UTF-8).
#pragma once

namespace update_messages {
inline constexpr const char* kNoUninstallList = "アンインストール情報の取得に失敗しました。";
inline constexpr const char* kNoUpdateData = "アップデートデータがありません。";
inline constexpr const char* kReadFailed = "%s の読み込みに失敗しました。";
inline constexpr const char* kCreateFailed = "%s の作成に失敗しました。";
inline constexpr const char* kWriteFailed = "%s の書き込みに失敗しました。";
// The sizes are megabytes with one decimal ("12.3 MB").
inline constexpr const char* kNoSpace =
    "ディスクの空き容量が不足しています。\n必要な空き容量: %s\n空き容量: %s";
// The file, then the program that holds it.
inline constexpr const char* kInUse =
    "%s は他のプログラムが使用中です。\n%s を終了してから再度実行してください。";
// The program's name where no program can be named.
inline constexpr const char* kUnknownProgram = "使用中のプログラム";
// An entry whose bytes are not what the package says they are (or whose stored name is
// not text in the code page the package declares); the entry's name.
inline constexpr const char* kDamaged =
    "%s が壊れています。\nアップデートデータを入手し直してください。";
// update.sig is missing, does not match, or was made with another publisher's key.
inline constexpr const char* kSignatureNotVerified =
    "アップデートデータの署名を確認できませんでした。\nアップデートデータを入手し直してください。";
} // namespace update_messages
