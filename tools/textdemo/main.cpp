// Shows what the string layer makes of a few texts: bytes, characters, display columns, a
// cut to a column limit, a file name taken from a Japanese path, and a name in the
// players' code page. Writes UTF-8.
#include <cstdio>
#include <exception>
#include <string>

#include "platform/Console.h"
#include "text/Conversion.h"
#include "text/StringUTF8.h"

namespace {

constexpr uint32_t kColumns = 10;

std::string HexBytes(const std::string& bytes) {
    std::string out;
    char buffer[4];
    for (unsigned char b : bytes) {
        std::snprintf(buffer, sizeof buffer, "%s%02X", out.empty() ? "" : " ", b);
        out += buffer;
    }
    return out;
}

void ShowText(const char* sample) {
    CStringUTF8 text(sample);
    CStringUTF8 cut(text);
    cut.TruncateToWidth(kColumns);
    std::printf("\"%s\"\n    %d bytes, %d characters, %d columns; cut to %u columns: \"%s\"\n",
                text.GetText(), text.GetByteLength(), text.GetLength(), text.GetWidth(), kColumns,
                cut.GetText());
}

int Run() {
    UseUtf8ConsoleOutput();
    std::printf("ANSI code page: %u\n\n", GetAnsiCodePage());

    for (const char* sample : {"Hello, world", "アップデートが完了しました。",
                               "ｾｰﾌﾞﾃﾞｰﾀ (半角カナ) と全角", "絵文字😀と…記号○", ""}) {
        ShowText(sample);
    }

    CStringUTF8 path("C:\\Program Files (x86)\\ヴァーネル\\セーブ～バックアップ.dat");
    std::printf("\npath      %s\nfile name %s\n", path.GetText(), path.GetFileName().GetText());

    CStringUTF8 folder("C:\\ゲーム");
    std::printf("joined    %s\n", (AddTrailingBackslash(folder) + "update.sc").GetText());

    CStringUTF8 name("セーブ～１.dat");
    std::printf("\n%s in code page 932: %s\n", name.GetText(), HexBytes(name.ToAnsi()).c_str());
    return 0;
}

} // namespace

int main() {
    try {
        return Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "varnel-textdemo: %s\n", e.what());
        return 1;
    }
}
