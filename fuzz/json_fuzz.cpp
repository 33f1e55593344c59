// CProfileJsonDocument::Parse over arbitrary text, then what the program does with a
// parsed tree: write it as Save does, merge it into an installed SystemInfo.json and write
// that. Nothing may overflow the stack, read outside a buffer, leak or hang, however deep
// the text nests; and a text that parses writes a text that parses back to the same text.
#include "json/ProfileJsonDocument.h"
#include "json/ProfileJsonMerge.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string Written(IProfileJson& root) {
    std::string text;
    WriteProfileJsonText(root, [&text](const char* data, size_t size) { text.append(data, size); });
    return text;
}

const char kInstalled[] =
    R"({"System":{"Version":"1.00","UnInstList":"list.json"},"list":[{"type":1,"name":"a"}]})";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Parse reads up to the first zero byte, as Load does with a file's bytes.
    const std::string text(reinterpret_cast<const char*>(data), size);
    CProfileJsonDocument document;
    document.Parse(CStringUTF8(text));
    if (document.error) {
        return 0;
    }
    if (!document.root) {
        std::abort(); // a text that parses has a root
    }

    const std::string written = Written(*document.root);
    CProfileJsonDocument reread;
    reread.Parse(CStringUTF8(written));
    if (reread.error || !reread.root || Written(*reread.root) != written) {
        std::abort();
    }

    CProfileJsonDocument installed;
    installed.Parse(kInstalled);
    MergeObject(document.root.get(), installed.root.get());
    Written(*installed.root);
    return 0;
}
