// The names the updater installs entries under. It writes each entry as the installation
// folder followed by the entry's file name, and Windows decides what such a name means:
// some names are not files at all (devices, "."), some change on the way (a trailing dot
// or space is dropped) and letter case does not tell files apart. The package builder
// refuses such names before they reach a player; the updater may refuse them too.
#pragma once

#include <string>

enum class InstallNameProblem {
    none,
    empty,
    dotName,            // "." or ".."
    forbiddenCharacter, // < > : " / \ | ? * or a control character
    deviceName,         // CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without extension
    trailingDotOrSpace,
};

// `fileName` is UTF-8, without folders.
InstallNameProblem CheckInstallName(const std::string& fileName);

// A short English description of the problem, for tools.
const char* DescribeInstallNameProblem(InstallNameProblem problem);

// A key under which two names are equal when Windows takes them for the same file: letter
// case folded for the scripts a game's file names use (Latin, including full-width and
// Latin-1, Greek, Cyrillic). The key is UTF-16 units.
std::wstring InstallNameKey(const std::string& fileName);
