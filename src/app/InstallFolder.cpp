#include "app/InstallFolder.h"

#include "text/Conversion.h"
#include "text/PathSplit.h"

namespace {

constexpr size_t kComponentUnits = 260;

// Installers commonly store "C:\Program Files\Game\unins000.exe" with its quotation
// marks (and arguments after them); the path is what lies between them.
std::wstring Unquote(const std::wstring& value) {
    if (value.empty() || value.front() != L'"') {
        return value;
    }
    const size_t close = value.find(L'"', 1);
    return value.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
}

} // namespace

CStringUTF8 InstallFolderFromUninstallString(const std::wstring& value) {
    const std::wstring path = Unquote(value);
    // Asked for separately, as the two parts have a buffer each: a part that does not fit
    // comes out empty without taking the other with it.
    CSplitPath folder;
    CSplitPathLimits folderOnly;
    folderOnly.directory = kComponentUnits;
    SplitPath(path, folderOnly, folder);
    CSplitPath drive;
    CSplitPathLimits driveOnly;
    driveOnly.drive = kComponentUnits;
    SplitPath(path, driveOnly, drive);

    CStringUTF8 result(WideToUtf8(drive.drive));
    result.Append(WideToUtf8(folder.directory));
    return result;
}
