// A temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include "support/TestFiles.h"

#include <filesystem>
#include <random>
#include <string>

class CScratchFolder {
public:
    CScratchFolder() {
        std::random_device seed;
        m_path = std::filesystem::temp_directory_path() /
                 ("varnel-test-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(m_path);
    }
    ~CScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // `relative` (UTF-8) inside the folder, as the UTF-8 text CFile and the package
    // builder take.
    std::string Text(const std::string& relative) const {
        return Utf8Of(m_path / Utf8Path(relative));
    }

private:
    std::filesystem::path m_path;
};
