/*
 * Tests verify --installed, which compares each file of an installed game folder with the package
 * entry the updater would install there. Each run builds a package with create or MakeTestArchive
 * and refills the game folder with PutGame. The tests then check the per-file lines, the final
 * summary naming the game folder, and the exit code. A CRC is formatted by Crc as eight lower-case
 * hex digits, so the expected lines can be built from the file contents.
 */
#include "UpdpackTestSupport.h"

#include "patch/Crc32c.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>

namespace {

// Nine characters hold the eight hex digits plus snprintf's terminating NUL.
std::string Crc(const std::string& bytes) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x",
                  static_cast<unsigned>(Crc32cOf(bytes.data(), bytes.size())));
    return text;
}

class UpdpackInstalled : public ::testing::Test {
protected:
    // Game folder and package folder, both inside the scratch folder.
    std::string Game() const { return m_temp.Text("game"); }
    std::string Package() const { return m_temp.Text("package"); }
    // The game folder holding `files` and nothing else.
    void PutGame(const std::map<std::string, std::string>& files) {
        // The game folder is removed first, so files from an earlier case cannot remain and count
        // as installed.
        std::filesystem::remove_all(m_temp.Path() / "game");
        std::filesystem::create_directories(m_temp.Path() / "game");
        for (const auto& [name, bytes] : files) {
            PutFile(m_temp, "game/" + name, bytes);
        }
    }

    CScratchFolder m_temp;
};

// Checks, for each case, the line written for each entry, the summary counts and the exit code.
TEST_F(UpdpackInstalled, EachFileAgainstItsEntry) {
    // Header order: SystemInfo.json, c.txt, data\a.txt, data\b.bin.
    const std::map<std::string, std::string> package = {{"SystemInfo.json", "{\"System\": {}}"},
                                                        {"c.txt", "charlie"},
                                                        {"data/a.txt", "alpha"},
                                                        {"data/b.bin", "bravo data"}};
    // SystemInfo.json differs from the package's on purpose; it is merged, not compared, so it
    // never counts as a mismatch.
    const std::map<std::string, std::string> installed = {
        {"SystemInfo.json", "{\"System\": {\"Version\": \"1.00\"}}"},
        {"c.txt", "charlie"},
        {"a.txt", "alpha"},
        {"b.bin", "bravo data"}};
    // This line always comes first, matching the header order given above.
    const std::string merged = "SystemInfo.json: merged, not compared\n";
    const struct {
        const char* what;
        std::vector<std::string> createOptions;
        std::map<std::string, std::optional<std::string>> gameChanges; // nullopt: removed
        bool damageCharlie;                                            // in update.dat
        int exitCode;
        std::string lines; // after the systemInfo.json line, before the summary
        std::string summary;
    } cases[] = {
        {"all match",
         {},
         {},
         false,
         0,
         "c.txt: ok\na.txt: ok\nb.bin: ok\n",
         "all 3 files match the package; systemInfo.json is merged, not compared\n"},
        {"one missing",
         {},
         {{"b.bin", std::nullopt}},
         false,
         1,
         "c.txt: ok\na.txt: ok\nb.bin: missing\n",
         "2 of 3 files match the package (1 missing); systemInfo.json is merged, not compared\n"},
        {"other size",
         {},
         {{"a.txt", "alpha!"}},
         false,
         1,
         "c.txt: ok\na.txt: differs: size 6, package 5\nb.bin: ok\n",
         "2 of 3 files match the package (1 differs); systemInfo.json is merged, not compared\n"},
        {"same size, other content",
         {},
         {{"a.txt", "alphA"}, {"b.bin", "bravo Data"}},
         false,
         1,
         "c.txt: ok\na.txt: differs: content (crc32c " + Crc("alphA") + ", package " +
             Crc("alpha") + ")\nb.bin: differs: content (crc32c " + Crc("bravo Data") +
             ", package " + Crc("bravo data") + ")\n",
         "1 of 3 files match the package (2 differ); systemInfo.json is merged, not compared\n"},
        {"damaged package entry",
         {},
         {},
         true,
         1,
         "c.txt: package damaged (crc32c " + Crc("charlid") + ", stored " + Crc("charlie") +
             ")\na.txt: ok\nb.bin: ok\n",
         "2 of 3 files match the package (1 damaged in the package); systemInfo.json is "
         "merged, not compared\n"},
        {"damaged entry of a package without CRCs",
         {"--integrity", "none"},
         {},
         true,
         1,
         "c.txt: differs: content (crc32c " + Crc("charlie") + ", package " + Crc("charlid") +
             ")\na.txt: ok\nb.bin: ok\n",
         "2 of 3 files match the package (1 differs); systemInfo.json is merged, not compared\n"},
    };
    // The source folder is written once. Each case runs create again, so any damage from an
    // earlier case is replaced.
    for (const auto& [name, bytes] : package) {
        PutFile(m_temp, "source/" + name, bytes);
    }
    // Installed differences and package damage give distinct results. A wrong installed file is
    // "differs" with the installed CRC first. A damaged entry in a checksummed package is "package
    // damaged" with the data's CRC and then the stored one. Without CRCs the damage looks like an
    // installed difference.
    for (const auto& c : cases) {
        ASSERT_EQ(RunTool(CreateArgs(m_temp.Text("source"), Package(), c.createOptions)).exitCode,
                  0);
        if (c.damageCharlie) {
            std::string bytes = ReadFileBytes(m_temp.Path() / "package/update.dat");
            // find locates the first copy of charlie, which is c.txt's data since no name contains
            // those letters.
            const size_t at = bytes.find("charlie");
            ASSERT_NE(at, std::string::npos);
            // Index 6 is the final 'e'; flipping its lowest bit turns it into 'd'.
            bytes[at + 6] ^= 1; // "charlid"
            WriteFileBytes(m_temp.Path() / "package/update.dat", bytes);
        }
        std::map<std::string, std::string> game = installed;
        // A value replaces or adds a game file, and nullopt removes it, giving the folder the case
        // describes.
        for (const auto& [name, bytes] : c.gameChanges) {
            if (bytes) {
                game[name] = *bytes;
            } else {
                game.erase(name);
            }
        }
        PutGame(game);

        const CUpdpackRun run = RunTool({"verify", "--installed", Game(), Package()});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << ": " << run.err;
        // stdout is the merged line, one line per file, then the game folder's path and the
        // summary.
        EXPECT_EQ(run.out, merged + c.lines + Game() + ": " + c.summary) << c.what;
        // A clean run writes nothing to standard error; a mismatch adds a one-line notice there.
        if (c.exitCode == 0) {
            EXPECT_EQ(run.err, "") << c.what;
        } else {
            EXPECT_NE(run.err.find("do not all match the package"), std::string::npos)
                << c.what << ": " << run.err;
        }
    }
}

// Checks that among entries with the same installed name, the one checked is the last in the
// header.
TEST_F(UpdpackInstalled, LastEntryOfANameIsTheInstalledOne) {
    // Made by hand: create refuses such a package, the updater installs it. A trailing dot
    // is dropped by Windows, so e.txt. installs as e.txt.
    WriteFileBytes(m_temp.Path() / "package/update.dat", MakeTestArchive({{"x\\d.txt", "first"},
                                                                          {"y\\D.TXT", "second!"},
                                                                          {"e.txt", "eee"},
                                                                          {"f\\e.txt.", "EEE"},
                                                                          {"systeminfo.JSON", "{}"},
                                                                          {"CON", "device"}}));
    // d.txt and e.txt each appear twice in the package; the game holds the second d.txt and the
    // first e.txt, so one matches and one differs.
    PutGame({{"D.TXT", "second!"}, {"e.txt", "eee"}});
    // The six entries give three checked lines. The last D.TXT and the last e.txt. are compared,
    // systeminfo.JSON is merged in any letter case, and CON is not installable. That gives 3
    // files: 1 match, 1 differs, 1 cannot be checked.
    const CUpdpackRun run = RunTool({"verify", "--installed", Game(), Package()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "D.TXT (entry 2, the last of 2 with this name): ok\n"
                       "e.txt. (entry 4, the last of 2 with this name): differs: content (crc32c " +
                           Crc("eee") + ", package " + Crc("EEE") +
                           ")\n"
                           "systeminfo.JSON: merged, not compared\n"
                           "CON: not installable: the file name is a Windows device name (CON, "
                           "PRN, AUX, NUL, COM1-9, LPT1-9)\n" +
                           Game() +
                           ": 1 of 3 files match the package (1 differs, 1 cannot be checked); "
                           "systemInfo.json is merged, not compared\n");
}

// A missing game folder exits 3 with nothing on standard output, the code list and verify use for
// a missing archive.
TEST_F(UpdpackInstalled, GameFolderMustExist) {
    WriteFileBytes(m_temp.Path() / "package/update.dat", MakeTestArchive({{"a.txt", "a"}}));
    const CUpdpackRun run = RunTool({"verify", "--installed", m_temp.Text("nowhere"), Package()});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, "");
}

} // namespace
