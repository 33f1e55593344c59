// The files that go into a package: every file under the source folder, or the files a
// list names, each with its path relative to the source folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct CPackageItem {
    std::filesystem::path source;
    // The relative path's parts, UTF-8; the stored name joins them with backslashes.
    std::vector<std::string> components;
    uint64_t size = 0;
};

// Every regular file under `root`, ordered byte-wise by stored name (folders included), so
// that the same folder always gives the same archive. A link to a file counts as the file
// it points to; a link to a folder, a broken link and anything else that is neither a
// file nor a folder are refused (CToolError, kExitRefused).
std::vector<CPackageItem> CollectFolder(const std::filesystem::path& root);

// The files named by `listText`, one relative path a line ('/' or '\' between folders,
// blank lines skipped, UTF-8 with or without a byte-order mark), in the list's order.
std::vector<CPackageItem> CollectListed(const std::filesystem::path& root,
                                        const std::string& listText);

std::string StoredNameOf(const CPackageItem& item);
