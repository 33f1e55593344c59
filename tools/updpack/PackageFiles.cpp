/*
 * Resolves a command-line operand to update.dat's path and reads the update.sc in the same folder,
 * when one exists, into the package's settings.
 */
#include "PackageFiles.h"

#include "Paths.h"
#include "ToolError.h"
#include "UpdateScriptReader.h"
#include "json/WholeFile.h"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

CPackageFiles FindPackageFiles(const std::string& operand) {
    fs::path archive = PathFromUtf8(operand);
    std::error_code error;
    // A path that is not a folder, or that cannot be examined, is taken to be the archive itself.
    if (fs::is_directory(archive, error)) {
        archive /= "update.dat";
    }
    CPackageFiles files;
    files.archivePath = PathToUtf8(archive);

    const fs::path script = archive.parent_path() / "update.sc";
    // Without an update.sc, settings stay empty, so HasCrc32c is false and no code page is
    // declared.
    if (!fs::exists(script, error)) {
        return files;
    }
    CFile file;
    std::vector<char> bytes;
    if (!ReadWholeFile(file, PathToUtf8(script), bytes)) {
        Fail(kExitIoError, "cannot read " + PathToUtf8(script));
    }
    bytes.pop_back(); // the zero byte ReadWholeFile adds
    files.settings = DecodeUpdateScript(std::string(bytes.begin(), bytes.end()));
    return files;
}
