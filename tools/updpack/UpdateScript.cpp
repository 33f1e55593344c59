#include "UpdateScript.h"

#include "ToolError.h"
#include "text/Conversion.h"

namespace {

void CheckValue(const char* key, const char* option, const std::string& value) {
    auto refuse = [&](const std::string& why) { Fail(kExitRefused, std::string(key) + " " + why); };
    if (value.empty()) {
        refuse(std::string("is missing (give it with --") + option + ")");
    }
    for (unsigned char c : value) {
        if (c < 0x20 || c == 0x7F) {
            refuse("holds a line break or another control character");
        }
    }
    if (value.front() == ' ' || value.back() == ' ') {
        refuse("begins or ends with a space, which the updater would not see");
    }
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == '"' || value.front() == '\'')) {
        refuse("is enclosed in quotes, which the updater would not see");
    }
}

} // namespace

void CheckUpdateSettings(const CUpdateSettings& settings) {
    CheckValue("MUTEX", "mutex", settings.mutex);
    CheckValue("TITLE", "title", settings.title);
    CheckValue("VERSION", "version", settings.version);
    if (settings.version.front() < '0' || settings.version.front() > '9') {
        Fail(kExitRefused, "VERSION must begin with a digit: the updater compares versions as "
                           "numbers and counts \"" +
                               settings.version + "\" as 0");
    }
}

std::string EncodeUpdateScript(const CUpdateSettings& settings) {
    const std::string text = "[UPDATE]\r\nMUTEX=" + settings.mutex + "\r\nTITLE=" + settings.title +
                             "\r\nVERSION=" + settings.version + "\r\n";
    std::string bytes = "\xFF\xFE";
    for (wchar_t unit : Utf8ToWide(text)) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>((unit >> 8) & 0xFF));
    }
    return bytes;
}
