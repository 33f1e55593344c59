#include "patch/Crc32c.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <nmmintrin.h>
#define VARNEL_CRC32C_INSTRUCTION 1
#endif

namespace {

constexpr uint32_t kPolynomial = 0x82F63B78; // reflected

// Slicing by eight: table k holds the CRC of a byte followed by k zero bytes, so eight
// bytes are folded in with eight lookups and no dependency between them.
using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables MakeTables() {
    Tables tables{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? (crc >> 1) ^ kPolynomial : crc >> 1;
        }
        tables[0][byte] = crc;
    }
    for (size_t k = 1; k < tables.size(); ++k) {
        for (uint32_t byte = 0; byte < 256; ++byte) {
            const uint32_t previous = tables[k - 1][byte];
            tables[k][byte] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    }
    return tables;
}

constexpr Tables kTables = MakeTables();

uint32_t LoadLittleEndian32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

#ifdef VARNEL_CRC32C_INSTRUCTION

// Polynomials modulo P in the reflected form: bit 31 is x^0. Used to join CRCs of
// neighbouring blocks: a register moved past n more zero bytes is multiplied by x^(8n).
constexpr uint32_t MultiplyModP(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    for (uint32_t m = 1u << 31; m != 0; m >>= 1) {
        if ((a & m) != 0) {
            product ^= b;
        }
        b = (b & 1) != 0 ? (b >> 1) ^ kPolynomial : b >> 1;
    }
    return product;
}

// x^(8 * bytes) modulo P.
constexpr uint32_t ShiftByBytes(uint64_t bytes) {
    uint32_t power = 1u << 31;  // x^0
    uint32_t square = 1u << 30; // x^1, squared on each step of the exponent's bits
    for (uint64_t exponent = bytes * 8; exponent != 0; exponent >>= 1) {
        if ((exponent & 1) != 0) {
            power = MultiplyModP(power, square);
        }
        square = MultiplyModP(square, square);
    }
    return power;
}

// Three independent streams keep the instruction's pipeline full (it takes three cycles
// and can start one each cycle); the three registers are joined after each stripe.
constexpr size_t kStreamBytes = 4096;
constexpr uint32_t kShiftOneStream = ShiftByBytes(kStreamBytes);
constexpr uint32_t kShiftTwoStreams = ShiftByBytes(2 * kStreamBytes);

#ifdef __x86_64__
using Word = uint64_t;
__attribute__((target("sse4.2"))) inline Word Step(Word crc, const unsigned char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return _mm_crc32_u64(crc, word);
}
#else
using Word = uint32_t;
__attribute__((target("sse4.2"))) inline Word Step(Word crc, const unsigned char* p) {
    uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return _mm_crc32_u32(crc, word);
}
#endif

#endif // VARNEL_CRC32C_INSTRUCTION

} // namespace

namespace crc32c_paths {

uint32_t ExtendWithTable(uint32_t crc, const unsigned char* data, size_t size) {
    uint32_t state = ~crc;
    const auto& t = kTables;
    while (size >= 8) {
        const uint32_t low = state ^ LoadLittleEndian32(data);
        const uint32_t high = LoadLittleEndian32(data + 4);
        state = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^
                t[4][low >> 24] ^ t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^
                t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
        data += 8;
        size -= 8;
    }
    for (; size > 0; --size, ++data) {
        state = (state >> 8) ^ t[0][(state ^ *data) & 0xFF];
    }
    return ~state;
}

#ifdef VARNEL_CRC32C_INSTRUCTION

bool HasInstruction() {
    return __builtin_cpu_supports("sse4.2");
}

__attribute__((target("sse4.2"))) uint32_t
ExtendWithInstruction(uint32_t crc, const unsigned char* data, size_t size) {
    Word state = static_cast<uint32_t>(~crc);
    while (size >= 3 * kStreamBytes) {
        Word a = state;
        Word b = 0;
        Word c = 0;
        for (size_t i = 0; i < kStreamBytes; i += sizeof(Word)) {
            a = Step(a, data + i);
            b = Step(b, data + kStreamBytes + i);
            c = Step(c, data + 2 * kStreamBytes + i);
        }
        state = MultiplyModP(kShiftTwoStreams, static_cast<uint32_t>(a)) ^
                MultiplyModP(kShiftOneStream, static_cast<uint32_t>(b)) ^ static_cast<uint32_t>(c);
        data += 3 * kStreamBytes;
        size -= 3 * kStreamBytes;
    }
    for (; size >= sizeof(Word); size -= sizeof(Word), data += sizeof(Word)) {
        state = Step(state, data);
    }
    auto narrow = static_cast<uint32_t>(state);
    for (; size > 0; --size, ++data) {
        narrow = _mm_crc32_u8(narrow, *data);
    }
    return ~narrow;
}

#else

bool HasInstruction() {
    return false;
}

uint32_t ExtendWithInstruction(uint32_t crc, const unsigned char* data, size_t size) {
    return ExtendWithTable(crc, data, size);
}

#endif

} // namespace crc32c_paths

uint32_t ExtendCrc32c(uint32_t crc, const void* data, size_t size) {
    static const bool instruction = crc32c_paths::HasInstruction();
    const auto* bytes = static_cast<const unsigned char*>(data);
    return instruction ? crc32c_paths::ExtendWithInstruction(crc, bytes, size)
                       : crc32c_paths::ExtendWithTable(crc, bytes, size);
}
