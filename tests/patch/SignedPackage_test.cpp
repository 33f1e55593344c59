// A package signed by its publisher (update.sig) and an updater that carries the
// publisher's key: anything changed in update.sc, update.dat or update.sig, another key or
// no signature at all is refused, the game left as it was. Without a key the updater
// ignores update.sig.
#include "patch/PackageSignature.h"
#include "patch/PublisherKeySlot.h"
#include "support/TestGame.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// This is the only message a refused case may show, whatever was changed.
const std::string kNotVerified =
    "アップデートデータの署名を確認できませんでした。\nアップデートデータを入手し直してください。";
const std::string kDone = "アップデートが完了しました。";

std::span<const uint8_t> BytesOf(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Flips the lowest bit at one offset; the ASSERT returns only from this helper, so a wrong offset
// fails the test without stopping the case loop.
void FlipBit(const std::filesystem::path& file, size_t at) {
    std::string bytes = ReadFileBytes(file);
    ASSERT_LT(at, bytes.size());
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    WriteFileBytes(file, bytes);
}

// Signs the scene's package as it is on disk.
void Sign(CTestGame& scene, const CP256PrivateKey& key) {
    // Signs the bytes as they are on disk, so any change made afterwards no longer matches the
    // digests; the length signed is update.dat's size.
    const std::string script = ReadFileBytes(scene.package / "update.sc");
    const std::string archive = ReadFileBytes(scene.package / "update.dat");
    const CPackageSignature signature =
        SignPackage(key, Sha256Of(BytesOf(script)), Sha256Of(BytesOf(archive)), archive.size());
    WriteFileBytes(scene.package / "update.sig", EncodePackageSignature(signature));
}

// Entries out of file order, one sharing another's data, a gap no record covers, and one
// spanning chunks: every byte of update.dat still counts.
std::string AwkwardArchive() {
    const std::string big = PatternBytes(0x300000, 7);
    const std::string small = PatternBytes(100, 8);
    // Header: 4 + (13 + 7) + (13 + 9) + (13 + 10) = 69; gap of 11 bytes; then the data.
    const uint32_t smallAt = 80;
    // small.bin fills bytes 80 to 179 and big.bin starts at 180; again.bin reads bytes 105 to 154,
    // inside small.bin's data.
    const uint32_t bigAt = smallAt + 100;
    const std::string records = TestRecord("big.bin", 0, uint32_t(big.size()), bigAt) +
                                TestRecord("small.bin", 0, 100, smallAt) +
                                TestRecord("again.bin", 0, 50, smallAt + 25);
    std::string archive = TestHeader(records);
    // Pads the 69-byte header with 11 bytes of 0x5A up to offset 80, and no record points into
    // them.
    archive += std::string(smallAt - archive.size(), '\x5A');
    return archive + small + big;
}

// Where a refusal comes: at start-up, before the dialog, or in the run, before the commit.
enum class Refused { atStart, inRun };

TEST(UpdateRun, SignedPackageAndItsTampering) {
    const CP256PrivateKey key = GenerateP256Key();
    const CP256PrivateKey otherKey = GenerateP256Key();
    // A filled slot carrying the given key's public half.
    const auto filled = [](const CP256PrivateKey& k) {
        return CKeySlotContents{KeySlotState::filled, k.publicKey};
    };
    const struct {
        const char* name;
        CKeySlotContents updaterKey;
        std::function<void(CTestGame&)> tamper; // after signing
        bool sign;
        // Empty when the package must install; otherwise where the refusal must come.
        std::optional<Refused> refused;
    } cases[] = {
        {"signed, and the updater has the key", filled(key), [](CTestGame&) {}, true, {}},
        {"signed, the updater has no key", {KeySlotState::empty, {}}, [](CTestGame&) {}, true, {}},
        {"unsigned, the updater has no key",
         {KeySlotState::empty, {}},
         [](CTestGame&) {},
         false,
         {}},
        {"unsigned, the updater has a key", filled(key), [](CTestGame&) {}, false,
         Refused::atStart},
        {"signed with another key", filled(otherKey), [](CTestGame&) {}, true, Refused::atStart},
        {"the updater's key slot damaged",
         {KeySlotState::malformed, {}},
         [](CTestGame&) {},
         true,
         Refused::atStart},
        {"update.sc: a bit of VERSION", filled(key),
         [](CTestGame& s) { FlipBit(s.package / "update.sc", 2); }, true, Refused::atStart},
        {"update.sc: its last byte", filled(key),
         [](CTestGame& s) {
             FlipBit(s.package / "update.sc", ReadFileBytes(s.package / "update.sc").size() - 1);
         },
         true, Refused::atStart},
        {"update.dat: a name in the header", filled(key),
         [](CTestGame& s) { FlipBit(s.package / "update.dat", 6); }, true, Refused::inRun},
        {"update.dat: a byte no record covers", filled(key),
         [](CTestGame& s) { FlipBit(s.package / "update.dat", 75); }, true, Refused::inRun},
        {"update.dat: shared data", filled(key),
         [](CTestGame& s) { FlipBit(s.package / "update.dat", 80 + 30); }, true, Refused::inRun},
        {"update.dat: the last byte", filled(key),
         [](CTestGame& s) {
             FlipBit(s.package / "update.dat", ReadFileBytes(s.package / "update.dat").size() - 1);
         },
         true, Refused::inRun},
        {"update.dat: one byte longer", filled(key),
         [](CTestGame& s) {
             // One byte more than the length that was signed.
             WriteFileBytes(s.package / "update.dat",
                            ReadFileBytes(s.package / "update.dat") + "x");
         },
         true, Refused::inRun},
        {"update.sig: magic", filled(key),
         [](CTestGame& s) { FlipBit(s.package / "update.sig", 0); }, true, Refused::atStart},
        {"update.sig: key id", filled(key),
         [](CTestGame& s) { FlipBit(s.package / "update.sig", 20); }, true, Refused::atStart},
        {"update.sig: digest of update.dat", filled(key),
         [](CTestGame& s) { FlipBit(s.package / "update.sig", 80); }, true, Refused::atStart},
        {"update.sig: signature", filled(key),
         [](CTestGame& s) { FlipBit(s.package / "update.sig", 179); }, true, Refused::atStart},
        {"update.sig: cut short", filled(key),
         [](CTestGame& s) {
             // 179 bytes, one short of a whole update.sig.
             WriteFileBytes(s.package / "update.sig",
                            ReadFileBytes(s.package / "update.sig").substr(0, 179));
         },
         true, Refused::atStart},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestGame scene;
        // Written before Sign, so the signature covers this archive, and the installed small.bin
        // is the file a refusal must leave alone.
        WriteFileBytes(scene.package / "update.dat", AwkwardArchive());
        WriteFileBytes(scene.game / "small.bin", "installed");
        if (c.sign) {
            Sign(scene, key);
        }
        // Offsets used above: 75 lies in the 11-byte gap, and 110 lies in small.bin's data and in
        // again.bin's 105 to 154; in update.sig, 20 falls in the key id, 80 in the update.dat
        // digest, and 179 is the last signature byte.
        c.tamper(scene);
        // The updater's key slot for this case, set after the package is ready.
        scene.app.m_publisherKey = c.updaterKey;
        const auto before = scene.Snapshot();
        bool dialogShown = false;
        // If the dialog appears, OK starts the run and Cancel then closes it; dialogShown records
        // whether the run got that far.
        scene.platform.dialogScript = {[&](CScriptedDialog& d) {
            dialogShown = true;
            d.Press(IDOK);
            d.Press(IDCANCEL);
        }};
        // Runs the whole application, with its start-up checks, dialog and run.
        AfxWinMain(scene.app);
        if (!c.refused) {
            EXPECT_EQ(scene.Messages(), std::vector<std::string>{kDone});
            EXPECT_EQ(ReadFileBytes(scene.game / "big.bin"), PatternBytes(0x300000, 7));
            // again.bin's 50 bytes are small.bin's bytes from offset 25.
            EXPECT_EQ(ReadFileBytes(scene.game / "again.bin"), PatternBytes(100, 8).substr(25, 50));
            continue;
        }
        EXPECT_EQ(scene.Messages(), std::vector<std::string>{kNotVerified});
        EXPECT_EQ(scene.Snapshot(), before);
        // Start-up refusals come before the dialog, and in-run ones only after it was shown and OK
        // pressed.
        EXPECT_EQ(dialogShown, *c.refused == Refused::inRun);
        // big.bin did not exist before, so its absence shows that its 0x300000 bytes were never
        // committed.
        EXPECT_FALSE(std::filesystem::exists(scene.game / "big.bin"));
    }
}

} // namespace
