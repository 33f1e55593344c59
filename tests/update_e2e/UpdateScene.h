// The world an update runs in, made from scratch under Wine: installed games (folder,
// SystemInfo.json, uninstall list, 32-bit uninstall registry entry) and packages built
// from source folders by the package builder. Removed again, registry included, when
// the scene ends.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Bytes and texts of files, UTF-16 paths.
void WriteBytes(const std::wstring& path, const std::string& bytes);

class CUpdateScene {
public:
    CUpdateScene(std::wstring updater, std::wstring updpack);
    ~CUpdateScene();
    CUpdateScene(const CUpdateScene&) = delete;
    CUpdateScene& operator=(const CUpdateScene&) = delete;

    const std::wstring& Tag() const { return m_tag; }

    // A registered game with SystemInfo.json at `version`, its uninstall list in the
    // package folder `package` (UnInstList "list.json", relative to the package folder).
    // Returns the game's folder, with a final backslash.
    std::wstring Game(const std::wstring& name, const std::wstring& title, const char* version,
                      const std::wstring& package);
    // A source folder of the scene: files to be packed.
    std::wstring SourceFolder(const std::wstring& name);
    // Runs the package builder: update.dat, update.sc and the updater into `package`.
    // Returns the updater's path there, or an empty text when the builder failed.
    // `options`: more options for the builder, each with its leading space.
    std::wstring Package(const std::wstring& source, const std::wstring& package,
                         const std::wstring& title, const std::wstring& version,
                         const std::wstring& options = std::wstring());
    std::wstring PackageFolder(const std::wstring& package) const;

private:
    std::wstring m_updater;
    std::wstring m_updpack;
    std::wstring m_tag;
    std::wstring m_root;
    std::vector<std::wstring> m_titles;
};
