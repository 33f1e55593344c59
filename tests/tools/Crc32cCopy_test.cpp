#include "Crc32cCopy.h"

#include "patch/Crc32c.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Fails once `limit` bytes have gone through it, as a full disk or a bad sector would.
class CFailingFile : public CFile {
public:
    explicit CFailingFile(uint64_t limit) : m_limit(limit) {}

    uint32_t Read(void* buffer, uint32_t count) override {
        Pass(count);
        return CFile::Read(buffer, count);
    }
    void Write(const void* buffer, uint32_t count) override {
        Pass(count);
        CFile::Write(buffer, count);
    }

private:
    void Pass(uint32_t count) {
        m_passed += count;
        if (m_passed > m_limit) {
            throw CFileException(CFileException::diskFull, 28, GetFilePath());
        }
    }
    uint64_t m_limit;
    uint64_t m_passed = 0;
};

class Crc32cCopier : public ::testing::Test {
protected:
    // Copies `count` bytes of `source` (written to a file first) through `copier`.
    uint64_t CopyFile(const std::string& source, uint64_t count, CFile& from, CFile& to,
                      uint32_t& crc) {
        WriteFileBytes(m_temp.Path() / "from.bin", source);
        EXPECT_TRUE(from.Open(m_temp.Text("from.bin"), CFile::modeRead));
        EXPECT_TRUE(to.Open(m_temp.Text("to.bin"), CFile::modeCreate | CFile::modeWrite));
        std::ostringstream quiet;
        CProgress progress(quiet, false, "", count);
        const uint64_t copied = m_copier.Copy(from, to, count, progress, crc);
        to.Close();
        return copied;
    }
    std::string Copied() const { return ReadFileBytes(m_temp.Path() / "to.bin"); }

    CScratchFolder m_temp;
    CCrc32cCopier m_copier;
};

TEST_F(Crc32cCopier, CopiesAndChecksumsEverySize) {
    // Around the 256 KiB block and the 2 MiB from which a second thread writes; one copier
    // for all, as create uses it for every entry.
    const size_t block = 256 << 10;
    for (size_t size : {size_t(0), size_t(1), block - 1, block, block + 1, (size_t(2) << 20) - 1,
                        size_t(2) << 20, (size_t(9) << 20) + 3}) {
        const std::string bytes = PatternBytes(size, unsigned(size));
        CFile from, to;
        uint32_t crc = 0;
        EXPECT_EQ(CopyFile(bytes, size, from, to, crc), size);
        EXPECT_TRUE(Copied() == bytes) << size;
        EXPECT_EQ(crc, Crc32cOf(bytes.data(), bytes.size())) << size;
    }
}

TEST_F(Crc32cCopier, ExtendsTheCrcItIsGiven) {
    const std::string bytes = PatternBytes(3 << 20, 5);
    CFile from, to;
    uint32_t crc = Crc32cOf("prefix", 6);
    CopyFile(bytes, bytes.size(), from, to, crc);
    EXPECT_EQ(crc, Crc32cOf(("prefix" + bytes).data(), bytes.size() + 6));
}

TEST_F(Crc32cCopier, SourceEndingEarlyCopiesWhatThereIs) {
    for (size_t size : {size_t(1000), size_t(5) << 20}) {
        const std::string bytes = PatternBytes(size, 3);
        CFile from, to;
        uint32_t crc = 0;
        EXPECT_EQ(CopyFile(bytes, size + 4096, from, to, crc), size);
        EXPECT_TRUE(Copied() == bytes) << size;
        EXPECT_EQ(crc, Crc32cOf(bytes.data(), bytes.size())) << size;
    }
}

TEST_F(Crc32cCopier, FailureOfEitherSideReachesTheCaller) {
    const struct {
        const char* what;
        size_t size;
        bool reading;
        uint64_t limit;
    } cases[] = {
        {"write, one thread", 1 << 20, false, 300 << 10},
        {"write, two threads", 8 << 20, false, 3 << 20},
        {"write, two threads, first block", 8 << 20, false, 0},
        {"read, one thread", 1 << 20, true, 300 << 10},
        {"read, two threads", 8 << 20, true, 3 << 20},
    };
    for (const auto& c : cases) {
        CFailingFile failing(c.limit);
        CFile plain;
        CFile& from = c.reading ? failing : plain;
        CFile& to = c.reading ? plain : failing;
        uint32_t crc = 0;
        try {
            CopyFile(PatternBytes(c.size, 9), c.size, from, to, crc);
            ADD_FAILURE() << c.what << ": no failure";
        } catch (CFileException& error) {
            EXPECT_EQ(error.m_cause, CFileException::diskFull) << c.what;
        }
    }
}

} // namespace
