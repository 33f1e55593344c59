// Helpers for the JSON tests: documents from text, the text a tree writes, and a folder
// of files for one test.
#pragma once

#include "json/ProfileJsonDocument.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <system_error>

inline std::unique_ptr<CProfileJsonDocument> ParsedDocument(const std::string& text) {
    auto document = std::make_unique<CProfileJsonDocument>();
    document->Parse(CStringUTF8(text));
    return document;
}

inline std::string WrittenText(IProfileJson& root) {
    std::string text;
    WriteProfileJsonText(root, [&text](const char* data, size_t size) { text.append(data, size); });
    return text;
}

// What Save writes for an object whose only member is "v" holding `value`.
inline std::string WrittenMember(const std::string& value) {
    return "{\n    \"v\": " + value + "\n}";
}

inline std::string Utf8Path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CJsonTestFolder {
public:
    CJsonTestFolder() {
        std::random_device seed;
        m_path = std::filesystem::temp_directory_path() /
                 ("varnel-json-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(m_path);
    }
    ~CJsonTestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    CJsonTestFolder(const CJsonTestFolder&) = delete;
    CJsonTestFolder& operator=(const CJsonTestFolder&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};
