// The anchor for a signed package under Wine: the SHA-256 of one file with nothing but
// ReadFile in 2 MiB chunks and CNG's BCryptHashData, the API the updater hashes with. A
// signed run should cost no more than this hashing alone (it overlaps the copy).
//
// Usage: varnel_plain_sha256 <file>; prints "seconds <t>" for reading and hashing.
#include "WineBench.h"

#include <windows.h>

#include <bcrypt.h>

#include <cstdio>
#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::printf("usage: varnel_plain_sha256 <file>\n");
        return 2;
    }
    const double start = Seconds();
    HANDLE source = ::CreateFileW(WindowsPath(argv[1]).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (source == INVALID_HANDLE_VALUE ||
        !BCRYPT_SUCCESS(
            ::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
        !BCRYPT_SUCCESS(::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0))) {
        std::printf("cannot open the file or the hash\n");
        return 1;
    }
    std::vector<unsigned char> buffer(2 * 1024 * 1024);
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(source, buffer.data(), DWORD(buffer.size()), &read, nullptr)) {
            std::printf("read failed\n");
            return 1;
        }
        if (read == 0) {
            break;
        }
        if (!BCRYPT_SUCCESS(::BCryptHashData(hash, buffer.data(), read, 0))) {
            std::printf("hash failed\n");
            return 1;
        }
    }
    unsigned char digest[32];
    if (!BCRYPT_SUCCESS(::BCryptFinishHash(hash, digest, sizeof digest, 0))) {
        std::printf("hash failed\n");
        return 1;
    }
    ::BCryptDestroyHash(hash);
    ::BCryptCloseAlgorithmProvider(algorithm, 0);
    ::CloseHandle(source);
    std::printf("seconds %.6f\n", Seconds() - start);
    return 0;
}
