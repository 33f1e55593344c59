// Signing with updpack: keygen's key files, create --sign-key (update.sig, the key in the
// copied updater), and verify's findings for a signed package and its tampering.
#include "KeyFiles.h"
#include "PeImageFixture.h"
#include "UpdaterKeySlot.h"
#include "UpdpackTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

class UpdpackSigning : public ::testing::Test {
protected:
    UpdpackSigning() {
        PutFile(m_root, "src/a.bin", PatternBytes(9000, 1));
        PutFile(m_root, "src/data/b.txt", "b");
        const CUpdpackRun keygen = RunTool({"keygen", Key(), Pub()});
        EXPECT_EQ(keygen.exitCode, 0) << keygen.err;
    }
    std::string Key() const { return m_root.Text("publisher.key"); }
    std::string Pub() const { return m_root.Text("publisher.pub"); }
    std::string Src() const { return m_root.Text("src"); }
    std::string Pkg() const { return m_root.Text("pkg"); }
    std::filesystem::path InPkg(const char* name) const { return m_root.Path() / "pkg" / name; }
    CUpdpackRun CreateSigned(std::vector<std::string> more = {}) {
        more.insert(more.begin(), {"--sign-key", Key()});
        return RunTool(CreateArgs(Src(), Pkg(), more));
    }
    void FlipBit(const char* name, size_t at) {
        std::string bytes = ReadFileBytes(InPkg(name));
        ASSERT_LT(at, bytes.size());
        bytes[at] = static_cast<char>(bytes[at] ^ 0x40);
        WriteFileBytes(InPkg(name), bytes);
    }

    CScratchFolder m_root;
};

TEST_F(UpdpackSigning, KeygenWritesTwoKeyFilesAndNeverOverwrites) {
    EXPECT_NE(ReadFileBytes(Key()).find("-----BEGIN PRIVATE KEY-----"), std::string::npos);
    EXPECT_NE(ReadFileBytes(Pub()).find("-----BEGIN PUBLIC KEY-----"), std::string::npos);
#ifndef _WIN32
    EXPECT_EQ(std::filesystem::status(Key()).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
#endif
    const std::string before = ReadFileBytes(Key());
    const CUpdpackRun again = RunTool({"keygen", Key(), m_root.Text("other.pub")});
    EXPECT_NE(again.exitCode, 0);
    EXPECT_EQ(ReadFileBytes(Key()), before);
    EXPECT_EQ(RunTool({"keygen", Key()}).exitCode, 2);
}

// A signed package verifies with its key; each change is named, and exits 1.
TEST_F(UpdpackSigning, VerifyNamesWhatChangedSinceSigning) {
    ASSERT_EQ(CreateSigned().exitCode, 0);
    const CUpdpackRun good = RunTool({"verify", "--key", Pub(), Pkg()});
    EXPECT_EQ(good.exitCode, 0) << good.err;
    EXPECT_NE(good.out.find(", signed (key id "), std::string::npos) << good.out;
    ASSERT_EQ(RunTool({"keygen", m_root.Text("other.key"), m_root.Text("other.pub")}).exitCode, 0);

    const struct {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> extra;
        const char* finding;
    } cases[] = {
        {"another key",
         [] {},
         {"--key", m_root.Text("other.pub")},
         "update.sig: made with another key"},
        {"update.sc changed",
         [this] { FlipBit("update.sc", 20); },
         {},
         "update.sc: changed since it was signed"},
        {"update.dat: a byte no entry covers",
         [this] { FlipBit("update.dat", 4000); },
         {},
         "update.dat: changed since it was signed"},
        {"update.sig: the digest of update.dat",
         [this] { FlipBit("update.sig", 80); },
         {"--key", Pub()},
         "update.dat: changed since it was signed"},
        {"update.sig: the signature",
         [this] { FlipBit("update.sig", 150); },
         {"--key", Pub()},
         "update.sig: the signature does not verify with the key"},
        {"update.sig: its version",
         [this] { FlipBit("update.sig", 8); },
         {},
         "update.sig: not a signature file of a known version"},
        {"update.sig removed, a key required",
         [this] { std::filesystem::remove(InPkg("update.sig")); },
         {"--key", Pub()},
         "update.sig: missing, but a key is required"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_root.Path() / "pkg");
        ASSERT_EQ(CreateSigned().exitCode, 0);
        c.change();
        std::vector<std::string> args = {"verify"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        args.push_back(Pkg());
        const CUpdpackRun run = RunTool(args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.finding), std::string::npos) << run.err;
    }
}

// The key goes into the copied updater; an updater that cannot take it, or that carries a
// key for an unsigned package, is refused with the package folder left as it was.
TEST_F(UpdpackSigning, CreateWritesTheKeyIntoTheCopiedUpdater) {
    const std::string updater = m_root.Text("VarnelUpdate.exe");
    WriteFileBytes(updater, BuildPe(true).bytes);
    ASSERT_EQ(CreateSigned({"--updater", updater}).exitCode, 0);
    const std::optional<CP256PublicKey> carried = ReadUpdaterKey(Pkg() + "/VarnelUpdate.exe");
    ASSERT_TRUE(carried);
    EXPECT_EQ(*carried, ReadPublicKeyFile(Pub()));
    EXPECT_EQ(ReadUpdaterKey(updater), std::nullopt) << "the source updater is not changed";

    CPeImage signedImage = BuildPe(false);
    AddSignature(signedImage);
    const std::string authenticode = m_root.Text("signed/VarnelUpdate.exe");
    PutFile(m_root, "signed/VarnelUpdate.exe", signedImage.bytes);
    const std::string keyBearing = Pkg() + "/VarnelUpdate.exe";
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    } refused[] = {
        {"an Authenticode-signed updater",
         {"--sign-key", Key(), "--updater", authenticode},
         "sign"},
        {"an updater with a key, unsigned package", {"--updater", keyBearing}, "--sign-key"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const std::string package = m_root.Text("refused");
        const CUpdpackRun run = RunTool(CreateArgs(Src(), package, c.args));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(m_root.Path() / "refused"));
    }
    // An unsigned package into a folder with update.sig would leave a stale signature.
    const CUpdpackRun stale = RunTool(CreateArgs(Src(), Pkg()));
    EXPECT_EQ(stale.exitCode, 1);
    EXPECT_NE(stale.err.find("update.sig"), std::string::npos) << stale.err;
}

} // namespace
