/*
 * Checks how CheckInstallName classifies file names Windows would not keep, and that
 * InstallNameKey folds letter case when building comparison keys.
 */
#include "patch/InstallName.h"

#include <gtest/gtest.h>

namespace {

TEST(InstallName, NamesWindowsWouldNotKeepAreFound) {
    using P = InstallNameProblem;
    const struct {
        const char* name;
        InstallNameProblem problem;
    } cases[] = {
        {"a.txt", P::none},
        {"タイトル.ogg", P::none},
        {".hidden", P::none},
        {"CONSOLE.txt", P::none},
        {"COM0", P::none},
        {"", P::empty},
        {".", P::dotName},
        {"..", P::dotName},
        {"C:a.txt", P::forbiddenCharacter},
        {"a?.txt", P::forbiddenCharacter},
        {"a|b", P::forbiddenCharacter},
        {"tab\there", P::forbiddenCharacter},
        {"con", P::deviceName},
        {"NUL.txt", P::deviceName},
        {"Com1.dat", P::deviceName},
        {"lpt9", P::deviceName},
        {"aux .log", P::deviceName},
        {"name.", P::trailingDotOrSpace},
        {"name ", P::trailingDotOrSpace},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckInstallName(c.name), c.problem) << '"' << c.name << '"';
}

TEST(InstallName, KeysFoldLetterCaseAsWindowsDoes) {
    EXPECT_EQ(InstallNameKey("A.TXT"), InstallNameKey("a.txt"));
    EXPECT_EQ(InstallNameKey("ÄÖ.txt"), InstallNameKey("äö.txt"));
    EXPECT_EQ(InstallNameKey("ＡＢ.txt"), InstallNameKey("ａｂ.txt"));
    EXPECT_EQ(InstallNameKey("ДΣ"), InstallNameKey("дσ"));
    EXPECT_NE(InstallNameKey("a.txt"), InstallNameKey("b.txt"));
    // Katakana and hiragana stay distinct keys: only letter case is folded.
    EXPECT_NE(InstallNameKey("ア.txt"), InstallNameKey("あ.txt"));
}

} // namespace
