// Output that appears whole or not at all. Each file is written under a temporary name
// beside its final one; Commit renames them all, and an object destroyed before Commit
// removes what it wrote, including the output folder when it made that folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class CStagedFiles {
public:
    // Makes `folder` (and missing parents) when it does not exist.
    explicit CStagedFiles(std::filesystem::path folder);
    ~CStagedFiles();
    CStagedFiles(const CStagedFiles&) = delete;
    CStagedFiles& operator=(const CStagedFiles&) = delete;

    // The temporary path to write `finalName` (a name inside the folder) to, as UTF-8.
    std::string Stage(const std::string& finalName);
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
    bool m_committed = false;
};
