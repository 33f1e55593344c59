// The version check: texts compared byte for byte, then as single-precision numbers with
// every "." after the first dropped.
#include "ui/VersionCheck.h"

#include <gtest/gtest.h>

namespace {

TEST(VersionToFloat, DropsEveryPointAfterTheFirst) {
    const struct {
        const char* text;
        float value;
    } cases[] = {
        {"1.02", 1.02f}, {"1.2.3", 1.23f}, {"1.10", 1.1f}, {"2", 2.0f},
        {"", 0.0f},      {"v1.5", 0.0f},   {"1.5a", 1.5f}, {"..5", 0.5f},
        {"1..2", 1.2f},  {"-1.5", -1.5f},  {"１.5", 0.0f}, // a full-width digit is no number
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VersionToFloat(c.text), c.value) << c.text;
    }
}

TEST(VersionCheck, RefusesTheSameOrALaterVersion) {
    const struct {
        const char* installed;
        const char* package;
        bool refused;
    } cases[] = {
        {"1.02", "1.02", true},             // the same text
        {"1.020", "1.02", true},            // the same number
        {"1.03", "1.02", true},             // no downgrade
        {"1.01", "1.02", false},            //
        {"1.9", "1.10", true},              // 1.9 is more than 1.1
        {"1.2.9", "1.3", false},            // 1.29 against 1.3
        {"0", "", true},                    // both 0
        {"1.0", "", true},                  //
        {"", "", true},                     // equal texts
        {"", "1.02", false},                //
        {"1.00000001", "1.00000002", true}, // one float
        {"16777216", "16777217", true},     // 2^24 + 1 rounds to 2^24
        {"v2", "V2", true},                 // different texts, both 0
        {"nan", "1.02", false},             // cannot be ordered
        {"1.02", "nan", false},             //
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsVersionInstalled(c.installed, c.package), c.refused)
            << c.installed << " installed, package " << c.package;
    }
}

} // namespace
