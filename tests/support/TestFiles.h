// Bytes of test files and the texts tests put into them, in plain C++ so that the Wine
// drivers share them with the unit tests. Paths cross into the code under test as UTF-8 or
// UTF-16 texts; std::filesystem::path is made from those explicitly, because a narrow
// text would be taken in the system's ANSI code page on Windows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

inline std::string Utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

inline std::filesystem::path Utf8Path(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// UTF-16LE with a byte-order mark, as the package builder writes update.sc.
// The names in a folder, sorted; empty when there is no such folder.
inline std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.push_back(Utf8Of(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every file under a folder with its bytes, keyed by the path below the folder: the state
// of a game's folder, to compare before and after.
inline std::map<std::string, std::string> FolderState(const std::filesystem::path& folder) {
    std::map<std::string, std::string> state;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
        const std::string name = Utf8Of(std::filesystem::relative(entry.path(), folder));
        if (entry.is_symlink()) {
            state[name] = "-> " + Utf8Of(std::filesystem::read_symlink(entry.path()));
        } else if (entry.is_regular_file()) {
            state[name] = ReadFileBytes(entry.path());
        } else {
            state[name] = "(folder or other)";
        }
    }
    return state;
}

inline std::string Utf16LeWithBom(const std::wstring& text) {
    std::string bytes = "\xFF\xFE";
    for (wchar_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>((unit >> 8) & 0xFF));
    }
    return bytes;
}

// `text` as a JSON string literal (paths under Windows carry backslashes).
inline std::string JsonQuoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}

// `count` bytes that differ from chunk to chunk and from file to file, so that data
// written to the wrong place or out of order shows.
inline std::string PatternBytes(size_t count, unsigned seed) {
    std::string bytes(count, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = char(state >> 16);
    }
    return bytes;
}
