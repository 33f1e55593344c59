// update.sc: the package's settings, read by the updater through the Windows profile
// functions (section UPDATE, keys MUTEX, TITLE, VERSION).
#pragma once

#include <string>

struct CUpdateSettings {
    std::string mutex;
    std::string title;
    std::string version;
};

// Refuses (CToolError, kExitRefused) a missing or empty value, and values that the
// profile functions would not hand back unchanged: line breaks and other control
// characters, surrounding spaces or quotes (stripped when read). VERSION must start with
// a digit: the updater compares versions as numbers and takes anything else for 0,
// which it refuses to install over any installed version.
void CheckUpdateSettings(const CUpdateSettings& settings);

// The file's bytes: UTF-16LE with a byte-order mark, which the profile functions read as
// Unicode whatever the player's code page, and CRLF line ends.
std::string EncodeUpdateScript(const CUpdateSettings& settings);
