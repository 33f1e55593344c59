/*
 * Checks and writes update.sc settings. CheckValue applies the shared rules to each required key
 * and to INTEGRITY, DeclaresCrc32c matches INTEGRITY in any letter case, and EncodeUpdateScript
 * produces the file's bytes.
 */
#include "UpdateScript.h"

#include "ToolError.h"
#include "text/Conversion.h"

namespace {

void CheckValue(const char* key, const char* option, const std::string& value) {
    auto refuse = [&](const std::string& why) { Fail(kExitRefused, std::string(key) + " " + why); };
    // Emptiness is refused first, so the front and back checks below never touch an empty string.
    if (value.empty()) {
        refuse(std::string("is missing (give it with --") + option + ")");
    }
    for (unsigned char c : value) {
        // Only bytes below 0x20 and DEL are refused; UTF-8 bytes of 0x80 and above pass.
        if (c < 0x20 || c == 0x7F) {
            refuse("holds a line break or another control character");
        }
    }
    if (value.front() == ' ' || value.back() == ' ') {
        refuse("begins or ends with a space, which the updater would not see");
    }
    // Both ends must hold the same quote character; a single quote at only one end passes.
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == '"' || value.front() == '\'')) {
        refuse("is enclosed in quotes, which the updater would not see");
    }
}

} // namespace

bool DeclaresCrc32c(const CUpdateSettings& settings) {
    if (!settings.integrity) {
        return false;
    }
    std::string value = *settings.integrity;
    // Only ASCII letters are folded before the comparison with kIntegrityCrc32c, so "CRC32C"
    // matches.
    for (char& c : value) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return value == kIntegrityCrc32c;
}

void CheckUpdateSettings(const CUpdateSettings& settings) {
    CheckValue("MUTEX", "mutex", settings.mutex);
    CheckValue("TITLE", "title", settings.title);
    CheckValue("VERSION", "version", settings.version);
    // front() is valid here because CheckValue has already refused an empty VERSION.
    if (settings.version.front() < '0' || settings.version.front() > '9') {
        Fail(kExitRefused, "VERSION must begin with a digit: the updater compares versions as "
                           "numbers and counts \"" +
                               settings.version + "\" as 0");
    }
    if (settings.integrity) {
        CheckValue("INTEGRITY", "integrity", *settings.integrity);
    }
}

std::string EncodeUpdateScript(const CUpdateSettings& settings) {
    std::string text = "[UPDATE]\r\nMUTEX=" + settings.mutex + "\r\nTITLE=" + settings.title +
                       "\r\nVERSION=" + settings.version + "\r\n";
    if (settings.integrity) {
        text += "INTEGRITY=" + *settings.integrity + "\r\n";
    }
    if (settings.codePage) {
        text += "CODEPAGE=" + std::to_string(*settings.codePage) + "\r\n";
    }
    // Each unit of the wide text goes out low byte first, after the FF FE mark.
    std::string bytes = "\xFF\xFE";
    for (wchar_t unit : Utf8ToWide(text)) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>((unit >> 8) & 0xFF));
    }
    return bytes;
}
