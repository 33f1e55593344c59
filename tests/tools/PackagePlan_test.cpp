#include "PackagePlan.h"

#include "ToolError.h"
#include "patch/ArchiveFormat.h"

#include <gtest/gtest.h>

namespace {

// Items as the collector gives them; the plan never opens the files.
CPackageItem Item(std::vector<std::string> components, uint64_t size = 1) {
    return CPackageItem{"unused", std::move(components), size};
}

std::string Refusal(const std::vector<CPackageItem>& items) {
    try {
        PlanPackage(items, 932);
    } catch (const CToolError& error) {
        EXPECT_EQ(error.exitCode, kExitRefused);
        return error.message;
    }
    return "(accepted)";
}

TEST(PackagePlan, OffsetsFollowTheHeaderInOrder) {
    const CPackagePlan plan =
        PlanPackage({Item({"abc"}, 5), Item({"d", "e"}, 0), Item({"f"}, 2)}, 932);
    ASSERT_EQ(plan.entries.size(), 3u);
    // Header: (13+3) + (13+3) + (13+1) = 46 bytes behind the size word.
    EXPECT_EQ(plan.headerBlock.size(), 46u);
    EXPECT_EQ(plan.entries[0].offset, 50u);
    EXPECT_EQ(plan.entries[1].offset, 55u);
    EXPECT_EQ(plan.entries[2].offset, 55u);
    EXPECT_EQ(plan.entries[1].storedName, "d\\e");
    EXPECT_EQ(plan.entries[1].fileName, "e");
    EXPECT_EQ(plan.archiveBytes, 57u);
}

TEST(PackagePlan, NamesTheUpdaterCannotWriteAreRefused) {
    const struct {
        std::vector<std::string> components;
        const char* message;
    } cases[] = {
        {{"CON.txt"}, "device name"},
        {{"data", "nul"}, "device name"},
        {{"a:b.txt"}, "character Windows does not allow"},
        {{"what?.txt"}, "character Windows does not allow"},
        {{"back\\slash"}, "character Windows does not allow"},
        {{"fol|der", "a.txt"}, "a folder name holds"},
        {{"dot."}, "trailing dot or space"},
        {{"space "}, "trailing dot or space"},
        {{std::string(100, 'a'), std::string(100, 'b'), std::string(60, 'c')}, "allows 255"},
        {{std::string(128, 'x') /* 256 bytes in 932: */ + "表表表表表表表表表表表表表表表表表表"
                                                          "表表表表表表表表表表表表表表表表表表"
                                                          "表表表表表表表表表表表表表表表表表表"
                                                          "表表表表表表表表表表"},
         "allows 255"},
        {{"bad\xFFutf8.txt"}, "code page 932"},
    };
    for (const auto& c : cases) {
        const std::string message = Refusal({Item(c.components)});
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

TEST(PackagePlan, LongestNameIsAccepted) {
    // 255 bytes in code page 932, although longer in UTF-8.
    std::string name(125, 'n');
    for (int i = 0; i < 65; ++i)
        name += "表";
    const CPackagePlan plan = PlanPackage({Item({name})}, 932);
    EXPECT_EQ(plan.entries[0].encodedName.size(), 255u);
}

TEST(PackagePlan, EveryProblemIsReportedAtOnce) {
    const std::string message =
        Refusal({Item({"CON"}), Item({"x", "a.txt"}), Item({"y", "A.txt"}), Item({"ok.txt"})});
    EXPECT_NE(message.find("CON: "), std::string::npos);
    EXPECT_NE(message.find("y\\A.txt: installs under the same name as x\\a.txt"),
              std::string::npos);
    EXPECT_EQ(message.find("ok.txt"), std::string::npos);
}

TEST(PackagePlan, OnlyTheFirstProblemOfAFileIsTold) {
    const struct {
        const char* what;
        std::vector<CPackageItem> items;
        const char* told;
        const char* notTold; // nullptr: nothing to rule out
    } cases[] = {
        {"device name before folder", {Item({"fol|der", "CON"})}, "device name", "a folder name"},
        {"folder before code page",
         {Item({"fol|der", "bad\xFF.txt"})},
         "a folder name",
         "code page 932"},
        {"code page before length",
         {Item({std::string(300, 'a') + "\xFF"})},
         "code page 932",
         "allows 255"},
        {"length before the same name",
         {Item({"x", "a.txt"}), Item({std::string(250, 'y'), "A.txt"})},
         "allows 255",
         "same name"},
        {"the same name before size",
         {Item({"a"}), Item({"A"}, 0x100000000ull)},
         "same name",
         "4 GiB"},
        {"a file too large still takes its name",
         {Item({"a"}, 0x100000000ull), Item({"A"})},
         "A: installs under the same name as a",
         nullptr},
    };
    for (const auto& c : cases) {
        const std::string message = Refusal(c.items);
        EXPECT_NE(message.find(c.told), std::string::npos) << c.what << ": " << message;
        if (c.notTold) {
            EXPECT_EQ(message.find(c.notTold), std::string::npos) << c.what << ": " << message;
        }
    }
}

TEST(PackagePlan, FourGibibyteLimit) {
    EXPECT_NE(Refusal({Item({"big"}, 0x100000000ull)}).find("4 GiB"), std::string::npos);
    // Each file fits, together they do not. The data starts on the first page boundary
    // (4096) and `a` fills whole pages, so `b` follows it directly; the padding counts.
    const uint64_t a = 0x80000000ull;
    const uint64_t b = archive::kMaxArchiveBytes - 4096 - a;
    EXPECT_EQ(PlanPackage({Item({"a"}, a), Item({"b"}, b)}, 932).archiveBytes,
              archive::kMaxArchiveBytes);
    EXPECT_NE(Refusal({Item({"a"}, a), Item({"b"}, b + 1)}).find("format's limit"),
              std::string::npos);
}

TEST(PackagePlan, DataOfLargerEntriesStartsOnAPageBoundary) {
    // Header: 5 records of 13+1 bytes = 70, so the data would start at 74.
    const struct {
        const char* what;
        std::vector<uint64_t> sizes;
        std::vector<uint32_t> offsets;
        uint64_t archiveBytes;
    } cases[] = {
        {"no entry fills a page: back to back",
         {5, 4095, 0, 3, 1},
         {74, 79, 4174, 4174, 4177},
         4178},
        {"a page-sized entry moves the data to a boundary",
         {5, 4096, 3, 0, 1},
         {4096, 4101, 8197, 8200, 8200},
         8201},
        {"entries of 64 KiB each start on a boundary",
         {3, 65536, 70000, 4096, 65535},
         {4096, 8192, 73728, 143728, 147824},
         213359},
    };
    for (const auto& c : cases) {
        std::vector<CPackageItem> items;
        for (size_t i = 0; i < c.sizes.size(); ++i)
            items.push_back(Item({std::string(1, char('a' + i))}, c.sizes[i]));
        const CPackagePlan plan = PlanPackage(items, 932);
        ASSERT_EQ(plan.headerBlock.size(), 70u);
        for (size_t i = 0; i < c.offsets.size(); ++i)
            EXPECT_EQ(plan.entries[i].offset, c.offsets[i]) << c.what << ", entry " << i;
        EXPECT_EQ(plan.archiveBytes, c.archiveBytes) << c.what;
    }
}

TEST(PackagePlan, UnknownCodePageIsAUsageError) {
    try {
        PlanPackage({Item({"a"})}, 99999);
        ADD_FAILURE() << "accepted";
    } catch (const CToolError& error) {
        EXPECT_EQ(error.exitCode, kExitUsage);
    }
}

} // namespace
