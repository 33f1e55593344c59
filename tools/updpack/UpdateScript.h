// update.sc: the package's settings, read by the updater through the Windows profile
// functions (section UPDATE, keys MUTEX, TITLE, VERSION). INTEGRITY and CODEPAGE describe
// update.dat for tools; an updater that does not know them passes them over.
#pragma once

#include <optional>
#include <string>

// The INTEGRITY value of a package whose records carry each entry's CRC-32C, as create
// writes it; readers take it in any letter case, as the updater does.
inline constexpr char kIntegrityCrc32c[] = "crc32c";

struct CUpdateSettings {
    std::string mutex;
    std::string title;
    std::string version;
    // INTEGRITY: what the records' extra words hold; absent in packages without checksums.
    std::optional<std::string> integrity;
    // CODEPAGE: the code page of the stored names; absent means 932.
    std::optional<unsigned> codePage;
};

// INTEGRITY names crc32c (in any letter case).
bool DeclaresCrc32c(const CUpdateSettings& settings);

// Refuses (CToolError, kExitRefused) a missing or empty value, and values that the
// profile functions would not hand back unchanged: line breaks and other control
// characters, surrounding spaces or quotes (stripped when read). VERSION must start with
// a digit: the updater compares versions as numbers and takes anything else for 0,
// which it refuses to install over any installed version. INTEGRITY, when present, follows
// the same rules.
void CheckUpdateSettings(const CUpdateSettings& settings);

// The file's bytes: UTF-16LE with a byte-order mark, which the profile functions read as
// Unicode whatever the player's code page, and CRLF line ends. INTEGRITY and CODEPAGE
// follow VERSION, each only when present.
std::string EncodeUpdateScript(const CUpdateSettings& settings);
