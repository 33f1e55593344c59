/*
 * Converts between UTF-8 strings and filesystem paths, copying the bytes through std::u8string
 * both ways.
 */
#include "Paths.h"

std::filesystem::path PathFromUtf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string PathToUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
