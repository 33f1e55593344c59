// CFile over a POSIX descriptor. Windows paths arrive here: a backslash is the folder
// separator. Windows' share modes have no POSIX counterpart and are not enforced.
#include "platform/File.h"

#include "platform/posix/PosixPath.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

CFileException::Cause CauseOf(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return CFileException::fileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return CFileException::accessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return CFileException::diskFull;
    case EINVAL:
    case ESPIPE:
        return CFileException::badSeek;
    case EEXIST:
        return CFileException::alreadyExists;
    default:
        return CFileException::generic;
    }
}

[[noreturn]] void ThrowError(int error, const CStringUTF8& fileName) {
    throw CFileException(CauseOf(error), static_cast<uint32_t>(error), fileName);
}

} // namespace

CFileException::CFileException(Cause cause, uint32_t osError, CStringUTF8 fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName)) {}

CStringUTF8 CFileException::GetErrorMessage() {
    std::string text = m_lOsError != 0
                           ? std::generic_category().message(static_cast<int>(m_lOsError))
                           : std::string("unknown error");
    if (m_strFileName.IsEmpty()) {
        return CStringUTF8(text);
    }
    return CStringUTF8(std::string(m_strFileName.GetText()) + ": " + text);
}

CFile::CFile() : m_hFile(-1) {}

CFile::~CFile() {
    if (m_hFile != -1) {
        ::close(static_cast<int>(m_hFile));
    }
}

bool CFile::Open(CStringUTF8 path, unsigned flags, CFileException* error) {
    int access = O_RDONLY;
    if (flags & modeReadWrite) {
        access = O_RDWR;
    } else if (flags & modeWrite) {
        access = O_WRONLY;
    }
    int oflags = access | O_CLOEXEC;
    if (flags & modeCreate) {
        oflags |= O_CREAT;
        if (!(flags & modeNoTruncate)) {
            oflags |= O_TRUNC;
        }
    }
    if (flags & modeCreateNew) {
        oflags |= O_CREAT | O_EXCL | O_NOFOLLOW;
    }

    auto fail = [&](int err) {
        if (error) {
            *error = CFileException(CauseOf(err), static_cast<uint32_t>(err), path);
        }
        return false;
    };

    int fd;
    do {
        fd = ::open(ToPosixPath(path.GetText()).c_str(), oflags,
                    (flags & modeOwnerOnly) ? 0600 : 0666);
    } while (fd == -1 && errno == EINTR);
    if (fd == -1) {
        return fail(errno);
    }

    // CreateFileW refuses a folder; so do we, or reading it would fail much later. Only a
    // read-only open can reach one: open() refuses write access to a folder (EISDIR).
    struct stat info;
    if (access == O_RDONLY && (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))) {
        int err = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        return fail(err);
    }

    if (m_hFile != -1) {
        ::close(static_cast<int>(m_hFile));
    }
    m_hFile = fd;
    m_strFileName = std::move(path);
    return true;
}

uint32_t CFile::Read(void* buffer, uint32_t count) {
    // read() may return less than asked before the end (signals, pipes); the contract is
    // "fewer only at the end", so keep going until then.
    auto* out = static_cast<unsigned char*>(buffer);
    uint32_t total = 0;
    while (total < count) {
        ssize_t n = ::read(static_cast<int>(m_hFile), out + total, count - total);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowError(errno, m_strFileName);
        }
        if (n == 0) {
            break;
        }
        total += static_cast<uint32_t>(n);
    }
    return total;
}

void CFile::Write(const void* buffer, uint32_t count) {
    const auto* in = static_cast<const unsigned char*>(buffer);
    uint32_t total = 0;
    while (total < count) {
        ssize_t n = ::write(static_cast<int>(m_hFile), in + total, count - total);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowError(errno, m_strFileName);
        }
        if (n == 0) {
            ThrowError(ENOSPC, m_strFileName);
        }
        total += static_cast<uint32_t>(n);
    }
}

uint64_t CFile::Seek(int64_t offset, SeekPosition from) {
    int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    off_t position = ::lseek(static_cast<int>(m_hFile), static_cast<off_t>(offset), whence);
    if (position == static_cast<off_t>(-1)) {
        ThrowError(errno, m_strFileName);
    }
    return static_cast<uint64_t>(position);
}

uint64_t CFile::GetLength() {
    struct stat info;
    if (::fstat(static_cast<int>(m_hFile), &info) != 0) {
        ThrowError(errno, m_strFileName);
    }
    return static_cast<uint64_t>(info.st_size);
}

void CFile::Flush() {
    if (::fsync(static_cast<int>(m_hFile)) != 0) {
        ThrowError(errno, m_strFileName);
    }
}

void CFile::Close() {
    if (m_hFile == -1) {
        return;
    }
    int fd = static_cast<int>(m_hFile);
    m_hFile = -1;
    // The descriptor is gone even when close() reports an error (EINTR included on
    // Linux), so it is never retried; the error still reaches the caller, since a
    // delayed write failure shows up here.
    if (::close(fd) != 0 && errno != EINTR) {
        ThrowError(errno, m_strFileName);
    }
}

bool CFile::IsOpen() const {
    return m_hFile != -1;
}

void CFile::SetLength(uint64_t length) {
    if (::ftruncate(static_cast<int>(m_hFile), static_cast<off_t>(length)) != 0) {
        ThrowError(errno, m_strFileName);
    }
}

uint32_t CFile::CopyTo(CFile& destination, uint32_t count, void* buffer, CopyFailure& failure,
                       CFileException* error) {
    failure = CopyFailure::none;
    uint32_t copied = 0;
#ifdef __linux__
    // The kernel moves the data between the page caches (or shares the blocks), with no
    // copy through this process. Where it cannot (another file system, a device, an old
    // kernel) the rest goes through the buffer, which also tells which side failed.
    while (copied < count) {
        const ssize_t n =
            ::copy_file_range(static_cast<int>(m_hFile), nullptr,
                              static_cast<int>(destination.m_hFile), nullptr, count - copied, 0);
        if (n > 0) {
            copied += static_cast<uint32_t>(n);
        } else if (n == 0) {
            return copied; // the end of this file
        } else if (errno != EINTR) {
            break;
        }
    }
#endif
    if (copied == count) {
        return copied;
    }
    return copied + CopyThroughBuffer(destination, count - copied,
                                      static_cast<unsigned char*>(buffer), failure, error);
}
