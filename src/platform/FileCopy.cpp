/*
 * Copies one chunk from this file to another through the caller's buffer. A CFileException from
 * the read or the write becomes a CopyFailure result instead of a throw.
 */
#include "platform/File.h"

uint32_t CFile::CopyThroughBuffer(CFile& destination, uint32_t count, void* buffer,
                                  CopyFailure& failure, CFileException* error) {
    uint32_t read = 0;
    try {
        read = Read(buffer, count);
    } catch (const CFileException& exception) {
        failure = CopyFailure::reading;
        if (error) {
            *error = exception;
        }
        return 0;
    }
    try {
        destination.Write(buffer, read);
    } catch (const CFileException& exception) {
        failure = CopyFailure::writing;
        if (error) {
            *error = exception;
        }
        // Reports 0 although the source was already read.
        return 0;
    }
    return read;
}
