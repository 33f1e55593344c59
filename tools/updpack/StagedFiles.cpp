#include "StagedFiles.h"

#include "Paths.h"
#include "ToolError.h"
#include "platform/File.h"

namespace fs = std::filesystem;

CStagedFiles::CStagedFiles(fs::path folder) : m_folder(std::move(folder)) {
    std::error_code error;
    if (fs::is_directory(m_folder, error)) {
        return;
    }
    fs::path outermost = m_folder;
    while (outermost.has_parent_path() && outermost.parent_path() != outermost &&
           !fs::exists(outermost.parent_path(), error)) {
        outermost = outermost.parent_path();
    }
    if (!fs::create_directories(m_folder, error) || error) {
        Fail(kExitIoError, "cannot create the folder " + PathToUtf8(m_folder) +
                               (error ? ": " + error.message() : std::string()));
    }
    m_createdRoot = outermost;
}

CStagedFiles::~CStagedFiles() {
    if (m_committed) {
        return;
    }
    std::error_code ignored;
    for (const CStaged& staged : m_staged) {
        fs::remove(staged.temporary, ignored);
    }
    if (!m_createdRoot.empty()) {
        fs::remove_all(m_createdRoot, ignored);
    }
}

std::string CStagedFiles::Stage(const std::string& finalName) {
    CStaged staged;
    staged.final = m_folder / PathFromUtf8(finalName);
    // The number keeps two staged files apart even when one final name is a prefix of
    // another.
    staged.temporary = m_folder / PathFromUtf8(finalName + ".updpack-" +
                                               std::to_string(m_staged.size()) + ".partial");
    m_staged.push_back(staged);
    return PathToUtf8(staged.temporary);
}

void CStagedFiles::Commit(bool syncToDisk) {
    if (syncToDisk) {
        for (const CStaged& staged : m_staged) {
            const std::string path = PathToUtf8(staged.temporary);
            CFile file;
            CFileException error;
            if (!file.Open(path, CFile::modeReadWrite, &error)) {
                Fail(kExitIoError,
                     "cannot write " + path + ": " + error.GetErrorMessage().GetText());
            }
            try {
                file.Flush();
            } catch (CFileException& failure) {
                Fail(kExitIoError, std::string(failure.GetErrorMessage().GetText()));
            }
        }
    }
    for (const CStaged& staged : m_staged) {
        std::error_code error;
        fs::rename(staged.temporary, staged.final, error);
        if (error) {
            Fail(kExitIoError, "cannot move " + PathToUtf8(staged.temporary) + " to " +
                                   PathToUtf8(staged.final) + ": " + error.message());
        }
    }
    m_committed = true;
}
