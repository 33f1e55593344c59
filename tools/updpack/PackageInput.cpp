/*
 * Gathers the files for a package, giving each one a source path, its relative path split into
 * components, and its size. CollectFolder walks the source folder, refuses links to folders and
 * anything that is not a regular file, and sorts the results by stored name. CollectListed reads a
 * list text, checks each line with SplitListedPath, and keeps the list's order. StoredNameOf joins
 * the components with backslashes and also serves as the sort key.
 */
#include "PackageInput.h"

#include "Paths.h"
#include "ToolError.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace {

uint64_t SizeOf(const fs::path& file) {
    std::error_code error;
    const uint64_t size = fs::file_size(file, error);
    if (error) {
        Fail(kExitIoError, "cannot read the size of " + PathToUtf8(file) + ": " + error.message());
    }
    return size;
}

// Requires a non-empty line, which CollectListed guarantees by skipping blank ones. Each '/' or
// '\' separates components, so "data/maps\a.bin" gives {"data", "maps", "a.bin"}. An empty
// component (from a doubled or trailing separator), "." or ".." is refused, so the path stays
// inside the source folder.
std::vector<std::string> SplitListedPath(const std::string& line, size_t lineNumber) {
    auto refuse = [&](const std::string& why) {
        Fail(kExitRefused,
             "list line " + std::to_string(lineNumber) + " (\"" + line + "\"): " + why);
    };
    // A leading separator, or ':' as the second character (as in "C:x"), marks a path that is not
    // relative.
    if (line[0] == '/' || line[0] == '\\' || (line.size() > 1 && line[1] == ':')) {
        refuse("the path must be relative to the source folder");
    }
    std::vector<std::string> components;
    size_t start = 0;
    while (true) {
        const size_t end = line.find_first_of("/\\", start);
        std::string part = line.substr(start, end == std::string::npos ? end : end - start);
        if (part.empty() || part == "." || part == "..") {
            refuse("the path must name a file inside the source folder");
        }
        components.push_back(std::move(part));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return components;
}

} // namespace

// {"data", "a.bin"} gives "data\a.bin"; a single component comes back unchanged.
std::string StoredNameOf(const CPackageItem& item) {
    std::string name;
    for (const std::string& part : item.components) {
        if (!name.empty()) {
            name += '\\';
        }
        name += part;
    }
    return name;
}

std::vector<CPackageItem> CollectFolder(const fs::path& root) {
    std::error_code error;
    if (!fs::is_directory(root, error)) {
        Fail(kExitIoError, "the source folder " + PathToUtf8(root) + " does not exist");
    }

    std::vector<CPackageItem> items;
    // The walk and every check below share one error_code. The loop stops at the first failure,
    // and the check after the loop reports it.
    fs::recursive_directory_iterator walk(root, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        const fs::directory_entry& entry = *walk;
        // is_directory follows links, so a link to a folder arrives here, while a link to a file
        // goes on as a regular file.
        if (entry.is_directory(error)) {
            // std::filesystem does not see every link on Windows (a junction, a symbolic
            // link there), so the platform, which looks without following, decides.
            const bool link =
                entry.is_symlink(error) ||
                NativeFileSystem().Inspect(PathToUtf8(entry.path())) == FileKind::redirect;
            // A linked folder may lie outside the source folder or hold it (a walk without
            // end); the walk does not enter it, and passing it over without a word would
            // leave its files out of the package unseen.
            if (link) {
                Fail(kExitRefused,
                     PathToUtf8(entry.path()) +
                         " is a link to a folder, which updpack does not follow; copy the "
                         "folder in, or name its files with --list");
            }
            continue;
        }
        if (!entry.is_regular_file(error)) {
            Fail(kExitRefused, PathToUtf8(entry.path()) +
                                   " is neither a regular file nor a folder (a device, a "
                                   "socket or a broken link); remove it or use --list");
        }
        CPackageItem item;
        item.source = entry.path();
        // lexically_relative yields one path element per folder plus the file name, and these
        // become the components.
        for (const fs::path& part : entry.path().lexically_relative(root)) {
            item.components.push_back(PathToUtf8(part));
        }
        item.size = SizeOf(entry.path());
        items.push_back(std::move(item));
    }
    if (error) {
        Fail(kExitIoError,
             "cannot read the source folder " + PathToUtf8(root) + ": " + error.message());
    }

    // Each name is made once, not once per comparison.
    std::vector<std::pair<std::string, size_t>> order;
    order.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        order.emplace_back(StoredNameOf(items[i]), i);
    }
    // Pairs compare by name first and then by the walk's index. The comparison is byte-wise, so
    // "a.txt" ('.' is 0x2E) sorts before "a\b" ('\' is 0x5C).
    std::sort(order.begin(), order.end());
    std::vector<CPackageItem> sorted;
    sorted.reserve(items.size());
    for (const auto& [name, index] : order) {
        sorted.push_back(std::move(items[index]));
    }
    return sorted;
}

std::vector<CPackageItem> CollectListed(const fs::path& root, const std::string& listText) {
    std::vector<CPackageItem> items;
    // A UTF-8 byte-order mark is skipped only at the very start of the text.
    size_t start = listText.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    size_t lineNumber = 0;
    while (start < listText.size()) {
        size_t end = listText.find('\n', start);
        if (end == std::string::npos) {
            end = listText.size();
        }
        std::string line = listText.substr(start, end - start);
        start = end + 1;
        // Lines are counted before blank ones are skipped, so messages give each line's number as
        // it stands in the list.
        ++lineNumber;
        // Drops the '\r' of a CRLF ending, so a line holding only "\r" then counts as blank.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }

        CPackageItem item;
        item.components = SplitListedPath(line, lineNumber);
        item.source = root;
        for (const std::string& part : item.components) {
            item.source /= PathFromUtf8(part);
        }
        std::error_code error;
        // is_regular_file follows links, so a listed link to a file is accepted, while a folder, a
        // missing path or one that cannot be examined is refused.
        if (!fs::is_regular_file(item.source, error)) {
            Fail(kExitIoError, "list line " + std::to_string(lineNumber) + ": " +
                                   PathToUtf8(item.source) + " is not a file");
        }
        item.size = SizeOf(item.source);
        items.push_back(std::move(item));
    }
    return items;
}
