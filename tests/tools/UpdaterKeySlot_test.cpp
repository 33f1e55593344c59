// The publisher-key slot of an updater executable: found in PE32 and PE32+ images built
// here byte by byte (the layout of the PE/COFF format, independent of the code under
// test), filled in place, and refused in every image whose tables point astray.
#include "UpdaterKeySlot.h"

#include "PeImageFixture.h"

#include "ToolError.h"
#include "patch/PublisherKeySlot.h"
#include "support/CryptoVectors.h"
#include "support/ScratchFolder.h"

#include "UpdpackTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Views the string's bytes as unsigned bytes without copying, for LocatePublisherKeySlot.
std::span<const uint8_t> Span(const std::string& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

// The static local makes the key generated once, so every call returns the same key.
CP256PublicKey OtherKey() {
    static const CP256PublicKey key = GenerateP256Key().publicKey;
    return key;
}

// Parameterised on the PE kind: true builds a PE32+ image, false a PE32 one. Write stores bytes
// under the updater's file name in the scratch folder and returns that path as text, and Read
// returns the file's current bytes.
class UpdaterKeySlot : public ::testing::TestWithParam<bool> {
protected:
    std::string Write(const std::string& bytes) {
        WriteFileBytes(m_temp.Path() / "VarnelUpdate.exe", bytes);
        return m_temp.Text("VarnelUpdate.exe");
    }
    std::string Read() { return ReadFileBytes(m_temp.Path() / "VarnelUpdate.exe"); }

    CScratchFolder m_temp;
};

// The name generator gives each instantiation the suffix Pe32Plus or Pe32.
INSTANTIATE_TEST_SUITE_P(PeKinds, UpdaterKeySlot, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Pe32Plus" : "Pe32"; });

// On an untouched fixture image, the slot is found at the offset the builder recorded, 76 bytes
// long, and not marked as signed.
TEST_P(UpdaterKeySlot, FindsTheSlot) {
    const CPeImage image = BuildPe(GetParam());
    const CKeySlotLocation location = LocatePublisherKeySlot(Span(image.bytes), "fixture");
    EXPECT_EQ(location.offset, image.slot);
    EXPECT_EQ(location.size, 76u);
    EXPECT_FALSE(location.authenticodeSigned);
}

// Takes the slot through its three states on disk: empty, filled with one key, then refusing
// another key.
TEST_P(UpdaterKeySlot, FillsTheEmptySlotAndNothingElse) {
    const CPeImage image = BuildPe(GetParam());
    const std::string path = Write(image.bytes);
    // An empty slot reads as no key rather than failing.
    EXPECT_FALSE(ReadUpdaterKey(path).has_value());

    EXPECT_EQ(FillUpdaterKey(path, OpensslPublicKey()), KeyFill::written);
    std::string expected = image.bytes;
    const auto filled = FilledPublisherKeySlot(OpensslPublicKey());
    // The expected file is the original with only the slot's bytes replaced by the filled slot, so
    // any other byte written makes the comparison fail.
    expected.replace(image.slot, filled.size(), std::string(filled.begin(), filled.end()));
    EXPECT_EQ(Read(), expected);
    EXPECT_EQ(ReadUpdaterKey(path), OpensslPublicKey());

    // Filling again with the same key reports alreadyThere and writes nothing new.
    EXPECT_EQ(FillUpdaterKey(path, OpensslPublicKey()), KeyFill::alreadyThere);
    EXPECT_EQ(Read(), expected);

    // A different key is refused with kExitRefused, and the file keeps the first key.
    const CToolError other = Refusal([&] { FillUpdaterKey(path, OtherKey()); });
    EXPECT_EQ(other.exitCode, kExitRefused);
    EXPECT_NE(other.message.find("already holds another publisher key"), std::string::npos)
        << other.message;
    EXPECT_EQ(Read(), expected);
}

TEST_P(UpdaterKeySlot, SignedExecutableIsLeftAlone) {
    CPeImage image = BuildPe(GetParam());
    // AddSignature marks the image as Authenticode-signed, which LocatePublisherKeySlot reports.
    AddSignature(image);
    EXPECT_TRUE(LocatePublisherKeySlot(Span(image.bytes), "fixture").authenticodeSigned);
    const std::string path = Write(image.bytes);
    EXPECT_FALSE(ReadUpdaterKey(path).has_value()) << "reading is fine";
    // Filling would change a signed file, so it is refused and the file stays byte-identical.
    const CToolError refusal = Refusal([&] { FillUpdaterKey(path, OpensslPublicKey()); });
    EXPECT_EQ(refusal.exitCode, kExitRefused);
    EXPECT_NE(refusal.message.find("Authenticode"), std::string::npos) << refusal.message;
    EXPECT_EQ(Read(), image.bytes);
}

TEST_P(UpdaterKeySlot, MalformedSlotIsRefused) {
    CPeImage image = BuildPe(GetParam());
    // Byte 9 of the slot is its state, and 7 is not accepted there. Both reading and filling must
    // then refuse the slot as damaged and leave the file unchanged.
    image.bytes[image.slot + 9] = 7; // state
    const std::string path = Write(image.bytes);
    for (const auto& action : std::vector<std::function<void()>>{
             [&] { ReadUpdaterKey(path); }, [&] { FillUpdaterKey(path, OpensslPublicKey()); }}) {
        const CToolError refusal = Refusal(action);
        EXPECT_EQ(refusal.exitCode, kExitRefused);
        EXPECT_NE(refusal.message.find("damaged"), std::string::npos) << refusal.message;
    }
    EXPECT_EQ(Read(), image.bytes);
}

// Each case damages one field of a fresh fixture image, named by its description. Each must be
// refused with kExitRefused and a message containing the given text. Offsets added to r fall in
// the resource section, whose file offset in the fixture is r.
TEST_P(UpdaterKeySlot, HostileTablesAreRefused) {
    const size_t r = 0x400; // .rsrc in the file
    const struct {
        const char* what;
        std::function<void(CPeImage&)> damage;
        const char* message;
    } cases[] = {
        {"no MZ", [](CPeImage& i) { i.bytes[0] = 'X'; }, "no MZ header"},
        {"PE header beyond the file", [](CPeImage& i) { Put32(i.bytes, 0x3C, 0xFFFFFFF0); },
         "the PE header lies beyond"},
        {"no PE signature", [](CPeImage& i) { i.bytes[kPe + 1] = 'X'; }, "no PE signature"},
        {"cut after the headers", [](CPeImage& i) { i.bytes.resize(0x180); }, "beyond the end"},
        {"ROM image", [](CPeImage& i) { Put16(i.bytes, i.optionalHeader, 0x107); },
         "not a PE32 or PE32+"},
        {"optional header too short", [](CPeImage& i) { Put16(i.bytes, kPe + 20, 64); },
         "too short for its data directories"},
        {"directory count huge", [](CPeImage& i) { Put32(i.bytes, i.directoryCount, 0xFFFFFFFF); },
         "run past the optional header"},
        {"section count huge", [](CPeImage& i) { Put16(i.bytes, kPe + 6, 0xFFFF); },
         "the section table lies beyond"},
        {"no resources", [](CPeImage& i) { Put32(i.bytes, i.resourceDirectory, 0); },
         "holds no resources"},
        {"resources in no section",
         [](CPeImage& i) { Put32(i.bytes, i.resourceDirectory, 0x9000); }, "in no section"},
        {"resources longer than their section",
         [](CPeImage& i) { Put32(i.bytes, i.resourceDirectory + 4, 0x1000); },
         "past the end of its section"},
        {"section data beyond the file",
         [](CPeImage& i) { Put32(i.bytes, i.rsrcHeader + 20, 0x100000); }, "beyond the end"},
        {"root table with too many entries", [r](CPeImage& i) { Put16(i.bytes, r + 14, 0x7FFF); },
         "more entries than fit"},
        {"type table beyond the directory",
         [r](CPeImage& i) { Put32(i.bytes, r + 28, kTable | 0x7FFFFFF0); }, "lies outside it"},
        {"no RCDATA", [r](CPeImage& i) { Put32(i.bytes, r + 24, 11); }, "no publisher key slot"},
        {"RCDATA's table is the root table",
         [r](CPeImage& i) { Put32(i.bytes, r + 28, kTable | 0); }, "no publisher key slot"},
        {"id 200 twice", [r](CPeImage& i) { Put32(i.bytes, r + 0x30 + 16, 200); },
         "names one resource twice"},
        {"id 200 points at data", [r](CPeImage& i) { Put32(i.bytes, r + 0x30 + 28, 0x68); },
         "holds data where a table belongs"},
        {"language table points at itself",
         [r](CPeImage& i) { Put32(i.bytes, r + 0x50 + 20, kTable | 0x50); },
         "holds a table where data belongs"},
        {"two languages", [r](CPeImage& i) { Put16(i.bytes, r + 0x50 + 14, 2); },
         "2 language versions"},
        {"data entry outside the directory",
         [r](CPeImage& i) { Put32(i.bytes, r + 0x50 + 20, 0xC8); }, "data entry lies outside"},
        {"slot in no section", [r](CPeImage& i) { Put32(i.bytes, r + 0x68, 0x50000); },
         "in no section"},
        {"slot longer than its section",
         [r](CPeImage& i) { Put32(i.bytes, r + 0x68 + 4, 0x10000); },
         "past the end of its section"},
    };
    // A fresh image per case, so each refusal comes from that case's damage alone.
    for (const auto& c : cases) {
        CPeImage image = BuildPe(GetParam());
        c.damage(image);
        const CToolError refusal =
            Refusal([&] { LocatePublisherKeySlot(Span(image.bytes), "fixture"); });
        EXPECT_EQ(refusal.exitCode, kExitRefused) << c.what;
        EXPECT_NE(refusal.message.find(c.message), std::string::npos)
            << c.what << ": " << refusal.message;
    }
}

// A file that cannot be opened exits with kExitIoError, distinct from the kExitRefused given to
// images that are read but rejected.
TEST(UpdaterKeySlotFile, MissingFileIsAnIoFailure) {
    CScratchFolder temp;
    EXPECT_EQ(Refusal([&] { ReadUpdaterKey(temp.Text("missing.exe")); }).exitCode, kExitIoError);
}

#ifdef VARNEL_UPDATER_EXE
// The updater this build made, as windres and the linker laid it out.
TEST(UpdaterKeySlotFile, TheBuiltUpdaterTakesAKey) {
    // Runs on a copy in the scratch folder, so the executable the build produced is never written.
    CScratchFolder temp;
    const std::string original = ReadFileBytes(Utf8Path(VARNEL_UPDATER_EXE));
    ASSERT_FALSE(original.empty()) << VARNEL_UPDATER_EXE;
    WriteFileBytes(temp.Path() / "VarnelUpdate.exe", original);
    const std::string path = temp.Text("VarnelUpdate.exe");
    // The built updater must start with an empty slot.
    EXPECT_FALSE(ReadUpdaterKey(path).has_value()) << "built with an empty slot";

    // Where the slot is, found without the code under test: the empty slot's 76 bytes,
    // which the file holds once.
    const auto empty = EmptyPublisherKeySlot();
    const std::string emptyBytes(empty.begin(), empty.end());
    const size_t slot = original.find(emptyBytes);
    ASSERT_NE(slot, std::string::npos);
    // find and rfind agree only if the empty slot's bytes occur exactly once, so the expected
    // offset is unambiguous.
    EXPECT_EQ(original.rfind(emptyBytes), slot);
    std::string expected = original;
    const auto filled = FilledPublisherKeySlot(OpensslPublicKey());
    expected.replace(slot, filled.size(), std::string(filled.begin(), filled.end()));

    EXPECT_EQ(FillUpdaterKey(path, OpensslPublicKey()), KeyFill::written);
    EXPECT_EQ(ReadUpdaterKey(path), OpensslPublicKey());
    // Compared with == so that a failure prints the message, not the whole executable.
    EXPECT_TRUE(ReadFileBytes(temp.Path() / "VarnelUpdate.exe") == expected)
        << "only the slot's bytes change";
}
#endif

} // namespace
