// Output that appears whole or not at all. Each file is written under a temporary name
// beside its final one; Commit renames them all, and an object destroyed before Commit
// removes what it wrote, including the output folder when it made that folder.
#pragma once

#include "platform/File.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

class CStagedFiles {
public:
    // Makes `folder` (and missing parents) when it does not exist. `finalNames` are the
    // names that will be staged (more may be): no temporary takes one of them.
    CStagedFiles(std::filesystem::path folder, const std::vector<std::string>& finalNames);
    ~CStagedFiles();
    CStagedFiles(const CStagedFiles&) = delete;
    CStagedFiles& operator=(const CStagedFiles&) = delete;

    // Creates the temporary file for `finalName` (a name inside the folder) and opens it
    // into `file` for writing; returns its path as UTF-8. The temporary is created
    // exclusively and never through a link: a name taken by anything (a planted link
    // included) is passed over for another.
    std::string Stage(const std::string& finalName, CFile& file);
    // Moves every staged file to its final name, replacing what was there; with
    // `syncToDisk`, each file's data is on the disk before any of them moves.
    void Commit(bool syncToDisk);

    const std::filesystem::path& Folder() const { return m_folder; }

private:
    struct CStaged {
        std::filesystem::path temporary;
        std::filesystem::path final;
    };
    std::filesystem::path m_folder;
    std::filesystem::path m_createdRoot; // the outermost folder made here, if any
    std::vector<CStaged> m_staged;
    std::set<std::wstring> m_taken; // final and temporary names, as Windows compares them
    // By a final name's temporary length: the next of its candidates to try.
    std::map<size_t, uint64_t> m_nextAttempt;
    bool m_committed = false;
};

// The `attempt`th candidate temporary name for `finalName` (the first ones a fresh
// CStagedFiles tries): ASCII, at most 8 characters, and as long as the final name is in
// bytes and in UTF-16 units while names of that length are left (never for a final name of
// 8 or more). So a temporary fits wherever its final name does, however long the folder's
// path and whatever the file system's limit for one name.
std::string TemporaryName(const std::string& finalName, uint64_t attempt);
size_t TemporaryLength(const std::string& finalName);
