// An open file, over a Win32 handle or a POSIX descriptor. Every file the program reads
// or writes goes through CFile. Paths are Windows paths in UTF-8; on POSIX systems a
// backslash is taken as the folder separator.
//
// Open reports failure by its result; once a file is open, Read, Write, Seek, GetLength,
// Flush and Close throw CFileException.
#pragma once

#include "text/StringUTF8.h"

#include <cstdint>

class CFileException {
public:
    // alreadyExists: modeCreateNew found the name taken (by a file, a folder or a link).
    enum Cause {
        none,
        generic,
        fileNotFound,
        accessDenied,
        diskFull,
        endOfFile,
        badSeek,
        alreadyExists
    };

    CFileException() = default;
    CFileException(Cause cause, uint32_t osError, CStringUTF8 fileName);

    // The system's text for the error, with the file name when there is one.
    CStringUTF8 GetErrorMessage();

    Cause m_cause = none;
    uint32_t m_lOsError = 0; // GetLastError() on Windows, errno elsewhere
    CStringUTF8 m_strFileName;
};

class CFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareDenyWrite = 0x0020,
        shareDenyNone = 0x0040,
        modeNoTruncate = 0x2000,
        modeCreate = 0x1000, // create, or empty an existing file unless modeNoTruncate
        typeBinary = 0x8000,
        // Create a file that must not exist, not even as a link (which is never followed):
        // a name planted in advance cannot send the bytes elsewhere.
        modeCreateNew = 0x10000,
        // With modeCreateNew: only the user who creates the file may open it (mode 0600;
        // on Windows a protected DACL that grants that user alone), for secrets.
        modeOwnerOnly = 0x20000,
    };
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile();
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile(); // closes without throwing

    // False when the file cannot be opened; `error`, when given, then says why.
    virtual bool Open(CStringUTF8 path, unsigned flags, CFileException* error = nullptr);
    // Reads up to `count` bytes; fewer only at the end of the file.
    virtual uint32_t Read(void* buffer, uint32_t count);
    virtual void Write(const void* buffer, uint32_t count);
    virtual uint64_t Seek(int64_t offset, SeekPosition from);
    virtual uint64_t GetLength();
    // Cuts or extends the file to `length` bytes; the position stays where it was.
    virtual void SetLength(uint64_t length);
    // Copies up to `count` bytes from this file's position to `destination`'s position and
    // advances both; fewer only at the end of this file or when `failure` is set (the side
    // that failed; nothing is thrown). Where the system copies between files itself
    // (copy_file_range on Linux) the data stays in the kernel; otherwise it passes through
    // `buffer`, which holds at least `count` bytes. `error`, when given, receives the
    // failure's details.
    enum class CopyFailure { none, reading, writing };
    uint32_t CopyTo(CFile& destination, uint32_t count, void* buffer, CopyFailure& failure,
                    CFileException* error = nullptr);
    // CopyTo always through `buffer` (Read, then Write what was read), for a caller that
    // looks at the bytes: what was copied is in `buffer` afterwards.
    uint32_t CopyThroughBuffer(CFile& destination, uint32_t count, void* buffer,
                               CopyFailure& failure, CFileException* error = nullptr);

    // Pushes written data through to the disk (FlushFileBuffers / fsync).
    virtual void Flush();
    virtual void Close();
    bool IsOpen() const;
    CStringUTF8 GetFilePath() const { return m_strFileName; }

protected:
    intptr_t m_hFile; // HANDLE on Windows, descriptor elsewhere; -1 when closed
    CStringUTF8 m_strFileName;
};

// Replaces `target` by `source` in one step, so that a reader sees either the old or the
// new file, never a mixture; the change is on disk when this returns true. `source` must
// lie in the same folder as `target`. On failure both files stay as they were.
bool ReplaceFileAtomically(CStringUTF8 source, CStringUTF8 target);

// Removes a file; false when it could not be removed (a missing file included).
bool RemoveFile(CStringUTF8 path);
