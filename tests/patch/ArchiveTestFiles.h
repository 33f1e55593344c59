// Small files for the archive tests: a temporary folder that cleans up after itself, and
// update.dat bytes built here, independently of the code under test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

class CTempFolder {
public:
    CTempFolder() {
        std::random_device seed;
        m_path = std::filesystem::temp_directory_path() /
                 ("varnel-archive-test-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(m_path);
    }
    ~CTempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // A path inside the folder, as the UTF-8 text CFile takes.
    std::string operator/(const std::string& name) const {
        const std::u8string text = (m_path / std::u8string(name.begin(), name.end())).u8string();
        return std::string(text.begin(), text.end());
    }

private:
    std::filesystem::path m_path;
};

inline std::filesystem::path Utf8Path(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(Utf8Path(path), std::ios::binary).write(bytes.data(), bytes.size());
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(Utf8Path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string LittleEndian32(uint32_t v) {
    return {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
}

inline std::string BigEndian32(uint32_t v) {
    return {char(v >> 24 & 0xFF), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}

// One record for `name` given in plain (unscrambled) bytes.
inline std::string TestRecord(const std::string& name, uint32_t extra, uint32_t size,
                              uint32_t offset) {
    std::string record(1, char(name.size()));
    for (size_t i = 0; i < name.size(); ++i)
        record += char(uint8_t(name[i]) - uint8_t(name.size() - i));
    return record + BigEndian32(extra) + BigEndian32(size) + BigEndian32(offset);
}

// The size word and a header block made of `records`.
inline std::string TestHeader(const std::string& records) {
    return LittleEndian32(uint32_t(records.size())) + records;
}
