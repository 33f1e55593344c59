// The installation folder from an uninstall entry's UninstallString.
#include "app/InstallFolder.h"

#include "support/ScriptedPlatform.h"

#include <gtest/gtest.h>

namespace {

TEST(InstallFolder, IsTheDriveAndFolderOfTheUninstaller) {
    const std::wstring longFolder = L"C:\\" + std::wstring(300, L'a') + L"\\unins000.exe";
    const struct {
        std::wstring value;
        const char* folder;
    } cases[] = {
        {L"C:\\Games\\Title\\uninst.exe", "C:\\Games\\Title\\"},
        {L"D:\\Title\\Uninstall.exe", "D:\\Title\\"},
        {L"uninst.exe", ""},
        {L"", ""},
        {L"C:", "C:"},
        {L"C:uninst.exe", "C:"},
        {L"\\\\server\\share\\game\\unins.exe", "\\\\server\\share\\game\\"},
        {L"C:/Games/Title/uninst.exe", "C:/Games/Title/"},
        {L"D:\\ゲーム\\タイトル\\unins000.exe", "D:\\ゲーム\\タイトル\\"},
        // Arguments after the program: a '/' in them separates folders too.
        {L"C:\\Game\\unins000.exe /SILENT", "C:\\Game\\unins000.exe /"},
        // A folder part that does not fit its 260-unit buffer comes out empty.
        {longFolder, "C:"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(InstallFolderFromUninstallString(c.value).GetText(), c.folder)
            << Narrow(c.value);
    }
}

TEST(InstallFolder, QuotedValuesAreTakenBetweenTheirQuotes) {
    const struct {
        std::wstring value;
        const char* folder;
    } cases[] = {
        {L"\"C:\\Program Files\\Game\\unins000.exe\"", "C:\\Program Files\\Game\\"},
        {L"\"C:\\Program Files\\Game\\unins000.exe\" /SILENT /LOG=\"C:\\x\\y.log\"",
         "C:\\Program Files\\Game\\"},
        {L"\"C:\\Game\\unins000.exe", "C:\\Game\\"}, // no closing quote: the rest
        {L"\"unins000.exe\"", ""},
        {L"\"\"", ""},
        // Only a leading quote counts.
        {L"C:\\Game\\\"odd\"\\unins.exe", "C:\\Game\\\"odd\"\\"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(InstallFolderFromUninstallString(c.value).GetText(), c.folder)
            << Narrow(c.value);
    }
}

} // namespace
