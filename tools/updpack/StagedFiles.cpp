/*
 * Stages output files under short temporary names in one folder and renames them into place on
 * Commit. The constructor puts every final name's folded key in m_taken, so Stage never picks a
 * temporary that could collide with an output, and each Stage adds its temporary as well.
 * Candidates come in a fixed order for each length. m_nextAttempt lets later Stage calls go on
 * where earlier calls of the same length stopped. An object destroyed before Commit deletes the
 * temporaries and any folders the constructor made.
 */
#include "StagedFiles.h"

#include "Paths.h"
#include "ToolError.h"
#include "patch/InstallName.h"
#include "text/Conversion.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

constexpr size_t kLongestTemporary = 8;
// Tries of names taken by files of others before the folder is given up on.
constexpr unsigned kAttempts = 4096;
constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

} // namespace

namespace {

// How many temporary names of `length` characters there are.
uint64_t NamesOfLength(size_t length) {
    // Length 1 allows "~" alone plus the 36 single digits, 37 names in all. Longer names are "~"
    // followed by length - 1 base-36 digits, which gives 36^(length - 1) names.
    uint64_t count = length <= 1 ? 37 : 1;
    for (size_t i = 1; i < length; ++i) {
        count *= 36;
    }
    return count;
}

} // namespace

size_t TemporaryLength(const std::string& finalName) {
    // UTF-16 units are never more than UTF-8 bytes; an ASCII name is as long in both.
    return std::clamp<size_t>(Utf8ToWide(finalName).size(), 1, kLongestTemporary);
}

std::string TemporaryName(const std::string& finalName, uint64_t attempt) {
    size_t length = TemporaryLength(finalName);
    // Once the names of one length are used up, attempts move on to the next length, up to 8. For
    // a three-character final name, attempts 0 to 1295 give "~00" to "~zz", and attempt 1296
    // becomes "~000".
    while (length < kLongestTemporary && attempt >= NamesOfLength(length)) {
        attempt -= NamesOfLength(length);
        ++length;
    }
    if (length == 1) {
        // For a one-character final name, attempt 0 gives "~", 1 gives "0" and 36 gives "z".
        // Attempt 37 has already moved on to "~0".
        return std::string(1, attempt == 0 ? '~' : kDigits[(attempt - 1) % 36]);
    }
    // "~" and base-36 digits; lower case only, so that no two candidates name one file
    // where letter case does not count.
    std::string name(length, '0');
    name[0] = '~';
    // Digits are written from the right and the leading zeros stay, so attempt 37 at length 3
    // gives "~11".
    for (size_t i = length - 1; i > 0 && attempt != 0; --i) {
        name[i] = kDigits[attempt % 36];
        attempt /= 36;
    }
    return name;
}

CStagedFiles::CStagedFiles(fs::path folder, const std::vector<std::string>& finalNames)
    : m_folder(std::move(folder)) {
    for (const std::string& name : finalNames) {
        m_taken.insert(InstallNameKey(name));
    }
    std::error_code error;
    // When the folder already exists, m_createdRoot stays empty, so the destructor never removes a
    // folder it did not make.
    if (fs::is_directory(m_folder, error)) {
        return;
    }
    // Walks up to the highest missing ancestor. For out/a/b where only out exists, outermost
    // becomes out/a, and that is what the destructor removes.
    fs::path outermost = m_folder;
    while (outermost.has_parent_path() && outermost.parent_path() != outermost &&
           !fs::exists(outermost.parent_path(), error)) {
        outermost = outermost.parent_path();
    }
    if (!fs::create_directories(m_folder, error) || error) {
        Fail(kExitIoError, "cannot create the folder " + PathToUtf8(m_folder) +
                               (error ? ": " + error.message() : std::string()));
    }
    m_createdRoot = outermost;
}

CStagedFiles::~CStagedFiles() {
    if (m_committed) {
        return;
    }
    std::error_code ignored;
    for (const CStaged& staged : m_staged) {
        fs::remove(staged.temporary, ignored);
    }
    if (!m_createdRoot.empty()) {
        fs::remove_all(m_createdRoot, ignored);
    }
}

std::string CStagedFiles::Stage(const std::string& finalName, CFile& file) {
    m_taken.insert(InstallNameKey(finalName));
    // The counter is keyed by length rather than by name, so final names of equal length share one
    // sequence and never retry a candidate already used.
    uint64_t& next = m_nextAttempt[TemporaryLength(finalName)];
    for (unsigned tries = 0; tries < kAttempts; ++tries) {
        const std::string name = TemporaryName(finalName, next++);
        // A candidate already in m_taken, as a final name or an earlier temporary, is skipped but
        // still counts toward kAttempts.
        if (!m_taken.insert(InstallNameKey(name)).second) {
            continue;
        }
        const fs::path temporary = m_folder / PathFromUtf8(name);
        const std::string path = PathToUtf8(temporary);
        CFileException error;
        if (file.Open(path, CFile::modeCreateNew | CFile::modeWrite, &error)) {
            m_staged.push_back({temporary, m_folder / PathFromUtf8(finalName)});
            return path;
        }
        // Only an existing file of that name moves on to the next candidate; any other failure
        // ends staging.
        if (error.m_cause != CFileException::alreadyExists) {
            Fail(kExitIoError, "cannot create " + path + ": " + error.GetErrorMessage().GetText());
        }
    }
    Fail(kExitIoError, "cannot create a temporary file in " + PathToUtf8(m_folder) +
                           ": every name tried is taken");
}

void CStagedFiles::Commit(bool syncToDisk) {
    if (syncToDisk) {
        for (const CStaged& staged : m_staged) {
            const std::string path = PathToUtf8(staged.temporary);
            CFile file;
            CFileException error;
            if (!file.Open(path, CFile::modeReadWrite, &error)) {
                Fail(kExitIoError,
                     "cannot write " + path + ": " + error.GetErrorMessage().GetText());
            }
            try {
                file.Flush();
            } catch (CFileException& failure) {
                Fail(kExitIoError, std::string(failure.GetErrorMessage().GetText()));
            }
        }
    }
    // A rename failure leaves m_committed false, so the destructor still deletes the temporaries
    // not yet moved and any folder made here.
    for (const CStaged& staged : m_staged) {
        std::error_code error;
        fs::rename(staged.temporary, staged.final, error);
        if (error) {
            Fail(kExitIoError, "cannot move " + PathToUtf8(staged.temporary) + " to " +
                                   PathToUtf8(staged.final) + ": " + error.message());
        }
    }
    m_committed = true;
}
