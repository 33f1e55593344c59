// CFile over a Win32 file handle, with the open modes and share modes of MFC's CFile.
#include "platform/File.h"

#include "platform/win32/Win32Path.h"

#include <windows.h>

#include <sddl.h>

#include <string>
#include <vector>

namespace {

// Maps Win32 errors to MFC-style causes: sharing and lock violations and write protection count as
// access denied, and any error not listed is generic.
CFileException::Cause CauseOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return CFileException::fileNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return CFileException::accessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return CFileException::diskFull;
    case ERROR_HANDLE_EOF:
        return CFileException::endOfFile;
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK:
    case ERROR_SEEK_ON_DEVICE:
        return CFileException::badSeek;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return CFileException::alreadyExists;
    default:
        return CFileException::generic;
    }
}

// Every CFile failure after Open throws a CFileException carrying the raw error and the file's
// name.
[[noreturn]] void ThrowError(DWORD error, const CStringUTF8& fileName) {
    throw CFileException(CauseOf(error), error, fileName);
}

// m_hFile stores the HANDLE as an integer, and INVALID_HANDLE_VALUE marks a closed CFile.
HANDLE AsHandle(intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

// A protected DACL (nothing inherited from the folder) with one entry: full access for the
// process's user. Null, with the last error set, when the user cannot be found out; the
// caller frees it with LocalFree.
PSECURITY_DESCRIPTOR OwnerOnlyDescriptor() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return nullptr;
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD size = 0;
    // This first call only asks for the size and fails by design; a size of 0 means the user
    // cannot be read.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    wchar_t* sid = nullptr;
    if (size != 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) {
        // In SDDL, D: is the DACL, P marks it protected, and the single entry allows file-all
        // access (FA) to the user's SID.
        const std::wstring sddl = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
        LocalFree(sid);
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                  &descriptor, nullptr)) {
            descriptor = nullptr;
        }
    }
    // The last error is saved across CloseHandle so the caller sees the failure that mattered.
    const DWORD error = GetLastError();
    CloseHandle(token);
    SetLastError(error);
    return descriptor;
}

} // namespace

CFileException::CFileException(Cause cause, uint32_t osError, CStringUTF8 fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName)) {}

// Uses the system's text for the stored error code, or "unknown error", trims trailing line breaks
// and spaces, and puts the file name in front, e.g. "C:\a.txt: Access is denied.".
CStringUTF8 CFileException::GetErrorMessage() {
    wchar_t* buffer = nullptr;
    DWORD length = 0;
    if (m_lOsError != 0) {
        length =
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, m_lOsError, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    }
    std::wstring text = length != 0 ? std::wstring(buffer, length) : L"unknown error";
    if (buffer) {
        LocalFree(buffer);
    }
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
        text.pop_back();
    }
    CStringUTF8 message(text.c_str());
    if (m_strFileName.IsEmpty()) {
        return message;
    }
    return CStringUTF8(std::string(m_strFileName.GetText()) + ": " + message.GetText());
}

// A new CFile holds no handle, so IsOpen is false until Open succeeds.
CFile::CFile() : m_hFile(reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE)) {}

CFile::~CFile() {
    if (IsOpen()) {
        CloseHandle(AsHandle(m_hFile));
    }
}

// On failure the CFile is left as it was, still open on any earlier file, and error (if given)
// gets the cause and code; an old handle is closed only once the new one is open.
bool CFile::Open(CStringUTF8 path, unsigned flags, CFileException* error) {
    DWORD access = GENERIC_READ;
    // modeReadWrite wins over modeWrite, and with neither flag the file is opened read-only.
    if (flags & modeReadWrite) {
        access = GENERIC_READ | GENERIC_WRITE;
    } else if (flags & modeWrite) {
        access = GENERIC_WRITE;
    }

    // MFC's share-compatibility mode (no share flag) is exclusive.
    DWORD share = 0;
    // The share flags live in bits 0x70 together: shareDenyWrite lets others read, shareDenyNone
    // lets them read and write, and any other value shares nothing.
    if ((flags & 0x70) == shareDenyWrite) {
        share = FILE_SHARE_READ;
    } else if ((flags & 0x70) == shareDenyNone) {
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    }

    DWORD creation = OPEN_EXISTING;
    if (flags & modeCreate) {
        // modeCreate with modeNoTruncate keeps an existing file's contents; without it an existing
        // file is emptied.
        creation = (flags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    }

    // A file that does not exist yet is made without emptying it. Under Wine on ext4 the
    // emptying marks the file as replaced, so closing it pushes all its data to the disk,
    // and the next flush of any file on that disk waits for it. Whatever fails here is
    // tried (and reported) as before.
    HANDLE handle = INVALID_HANDLE_VALUE;
    // Setting creation to CREATE_NEW means a file that already exists makes Open fail, with no
    // fallback to the plain open below.
    if (flags & modeCreateNew) {
        SECURITY_ATTRIBUTES ownerOnly{sizeof ownerOnly, nullptr, FALSE};
        if (flags & modeOwnerOnly) {
            // When the descriptor cannot be made, handle stays invalid and the last error left by
            // OwnerOnlyDescriptor is the one reported.
            ownerOnly.lpSecurityDescriptor = OwnerOnlyDescriptor();
        }
        // A secret is never created with the folder's permissions, not even for a moment.
        if (!(flags & modeOwnerOnly) || ownerOnly.lpSecurityDescriptor) {
            handle = CreateFileW(Win32Path(path).c_str(), access, share,
                                 (flags & modeOwnerOnly) ? &ownerOnly : nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        }
        if (ownerOnly.lpSecurityDescriptor) {
            const DWORD created = GetLastError();
            LocalFree(ownerOnly.lpSecurityDescriptor);
            SetLastError(created);
        }
        creation = CREATE_NEW;
    } else if (creation == CREATE_ALWAYS) {
        // If the file already exists this attempt fails, and the CREATE_ALWAYS open below then
        // empties it.
        handle = CreateFileW(Win32Path(path).c_str(), access, share, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (handle == INVALID_HANDLE_VALUE && creation != CREATE_NEW) {
        handle = CreateFileW(Win32Path(path).c_str(), access, share, nullptr, creation,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD err = GetLastError();
        if (error) {
            *error = CFileException(CauseOf(err), err, path);
        }
        return false;
    }
    if (IsOpen()) {
        CloseHandle(AsHandle(m_hFile));
    }
    m_hFile = reinterpret_cast<intptr_t>(handle);
    m_strFileName = path;
    return true;
}

uint32_t CFile::Read(void* buffer, uint32_t count) {
    DWORD read = 0;
    // A read at end of file succeeds with 0 bytes, so callers see 0 rather than an exception.
    if (!ReadFile(AsHandle(m_hFile), buffer, count, &read, nullptr)) {
        ThrowError(GetLastError(), m_strFileName);
    }
    return read;
}

void CFile::Write(const void* buffer, uint32_t count) {
    DWORD written = 0;
    if (!WriteFile(AsHandle(m_hFile), buffer, count, &written, nullptr)) {
        ThrowError(GetLastError(), m_strFileName);
    }
    // A short write without an error means the volume is full (as MFC reports it).
    if (written != count) {
        ThrowError(ERROR_DISK_FULL, m_strFileName);
    }
}

// Returns the new position counted from the file's start; a seek before the start throws with the
// badSeek cause.
uint64_t CFile::Seek(int64_t offset, SeekPosition from) {
    DWORD method = from == begin ? FILE_BEGIN : from == current ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    if (!SetFilePointerEx(AsHandle(m_hFile), distance, &position, method)) {
        ThrowError(GetLastError(), m_strFileName);
    }
    return static_cast<uint64_t>(position.QuadPart);
}

// The size comes from the file, not the file pointer, so Seek does not change it.
uint64_t CFile::GetLength() {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(AsHandle(m_hFile), &size)) {
        ThrowError(GetLastError(), m_strFileName);
    }
    return static_cast<uint64_t>(size.QuadPart);
}

// FlushFileBuffers needs write access, so flushing a read-only CFile throws.
void CFile::Flush() {
    if (!FlushFileBuffers(AsHandle(m_hFile))) {
        ThrowError(GetLastError(), m_strFileName);
    }
}

// The handle is marked closed before CloseHandle, so a failing close throws once and the
// destructor does not close it again.
void CFile::Close() {
    if (!IsOpen()) {
        return;
    }
    HANDLE handle = AsHandle(m_hFile);
    m_hFile = reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);
    if (!CloseHandle(handle)) {
        ThrowError(GetLastError(), m_strFileName);
    }
}

bool CFile::IsOpen() const {
    return m_hFile != reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);
}

// SetEndOfFile cuts or extends the file at the file pointer, so the pointer is moved to length and
// then put back; e.g. at position 100, SetLength(40) leaves the pointer at 100, past the new end.
void CFile::SetLength(uint64_t length) {
    LARGE_INTEGER position = {}, target = {};
    target.QuadPart = static_cast<LONGLONG>(length);
    if (!SetFilePointerEx(AsHandle(m_hFile), LARGE_INTEGER{}, &position, FILE_CURRENT) ||
        !SetFilePointerEx(AsHandle(m_hFile), target, nullptr, FILE_BEGIN) ||
        !SetEndOfFile(AsHandle(m_hFile)) ||
        !SetFilePointerEx(AsHandle(m_hFile), position, nullptr, FILE_BEGIN)) {
        ThrowError(GetLastError(), m_strFileName);
    }
}

// failure is reset to none before CopyThroughBuffer does the copy and may set it.
uint32_t CFile::CopyTo(CFile& destination, uint32_t count, void* buffer, CopyFailure& failure,
                       CFileException* error) {
    failure = CopyFailure::none;
    return CopyThroughBuffer(destination, count, buffer, failure, error);
}
