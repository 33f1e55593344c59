#include "platform/File.h"

uint32_t CFile::CopyThroughBuffer(CFile& destination, uint32_t count, void* buffer,
                                  CopyFailure& failure) {
    uint32_t read = 0;
    try {
        read = Read(buffer, count);
    } catch (const CFileException&) {
        failure = CopyFailure::reading;
        return 0;
    }
    try {
        destination.Write(buffer, read);
    } catch (const CFileException&) {
        failure = CopyFailure::writing;
        return 0;
    }
    return read;
}
