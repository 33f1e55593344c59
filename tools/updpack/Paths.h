// Paths on the command line and in CFile calls are UTF-8 text; std::filesystem wants its
// own type, which is wide on Windows.
#pragma once

#include <filesystem>
#include <string>

std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string PathToUtf8(const std::filesystem::path& path);
