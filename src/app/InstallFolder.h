// The game's installation folder from its uninstall registry entry's UninstallString.
#pragma once

#include "text/StringUTF8.h"

#include <string>

// Drive and folder part of the uninstaller's path, by _wsplitpath_s's rules (a '/' in
// arguments after the program counts as a separator). A value that starts with a
// quotation mark is first cut to the quoted text. Empty when there is no folder part.
CStringUTF8 InstallFolderFromUninstallString(const std::wstring& value);
