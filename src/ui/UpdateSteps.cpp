#include "ui/UpdateSteps.h"

#include "app/VarnelApp.h"
#include "patch/RunFailure.h"
#include "patch/UninstallList.h"
#include "ui/DialogMessages.h"
#include "ui/VersionCheck.h"
#include "json/ProfileJsonDocument.h"
#include "json/ProfileJsonMerge.h"
#include "json/ProfileJsonType.h"

namespace {

// The freshly installed file is the merge's source only when it parsed to an object
// whose System, if it has one, is an object too: a damaged copy (say, from a broken
// archive) would otherwise replace the installed System block and its version.
bool IsUsableSystemInfo(CProfileJsonDocument& document) {
    if (document.error || !document.root) {
        return false;
    }
    IProfileJson* system = document.GetRootMember("System");
    return !system || system->GetType() == kTypeObject;
}

// The version is always stored as a string: a merged number would be written back in
// the writer's form (1.10 as 1.1) and then compare differently at the next start.
IProfileJson* StringMember(IProfileJsonObject& object, const char* name) {
    IProfileJson* member = object.GetMember(name);
    if (member && member->GetType() == kTypeString) {
        return member;
    }
    object.RemoveMember(name);
    return object.AddValue(name, kTypeString);
}

// The merge reads the package's systemInfo.json from its staged copy; the commit then puts
// the staged files, the uninstall list and SystemInfo.json in place as a whole.
bool CompleteUpdate(CVarnelApp& app, CStagedUpdate& update, const CStringUTF8& packageVersion,
                    const CUpdateRunInput& input) {
    if (update.stagedSystemInfo) {
        CProfileJsonDocument installed;
        installed.Load(*update.stagedSystemInfo);
        if (IsUsableSystemInfo(installed) && app.m_systemInfo.root) {
            MergeObject(installed.root.get(), app.m_systemInfo.root.get());
        }
    }
    // Start-up made sure System is an object, and a usable source keeps it one.
    IProfileJson* system = app.m_systemInfo.GetRootMember("System");
    if (auto* object = dynamic_cast<IProfileJsonObject*>(system)) {
        StringMember(*object, "Version")->SetStringValue(packageVersion);
    }
    return CommitUpdate(update, {app.m_systemInfo, input.systemInfoPath}, *app.m_pFiles,
                        input.report);
}

} // namespace

CStringUTF8 PackageVersion(CVarnelApp& app) {
    return CStringUTF8(app.GetProfileString(L"UPDATE", L"VERSION", L"").GetString());
}

void CheckInstalledVersion(CVarnelApp& app, const CStringUTF8& packageVersion) {
    // Start-up refuses a SystemInfo.json without System/Version; an absent one would
    // read as an empty text here, which is version 0.
    CStringUTF8 installed;
    if (IProfileJson* system = app.m_systemInfo.GetRootMember("System")) {
        if (IProfileJson* version = system->GetMember("Version")) {
            installed = version->GetStringValue();
        }
    }
    app.m_report.Note("version: installed " + installed.ToStdString() + ", package " +
                      CStringUTF8(packageVersion).ToStdString());
    if (IsVersionInstalled(installed, packageVersion)) {
        throw CRunFailure(dialog_messages::kAlreadyInstalled, RunOutcome::alreadyInstalled);
    }
}

CUpdateRunInput GatherRunInput(CVarnelApp& app) {
    CUpdateRunInput input;
    CStringUTF8 packageFolder(app.m_strPackageFolder);
    input.archivePath = AddTrailingBackslash(packageFolder) + "update.dat";
    input.installFolder = app.m_strInstallFolder;
    input.uninstallListPath = UninstallListPath(app.m_systemInfo);
    input.systemInfoPath = app.m_strSystemInfoPath;
    input.checks = app.m_packageChecks;
    input.files = app.m_pFiles;
    input.report = app.m_report;
    return input;
}

RunOutcome EndUpdate(CVarnelApp& app, bool staged, CStagedUpdate& update,
                     const CStringUTF8& packageVersion, const CUpdateRunInput& input) {
    if (!staged || !CompleteUpdate(app, update, packageVersion, input)) {
        // The game's files are as before, and SystemInfo.json stays so byte for byte.
        app.m_bKeepSystemInfoFile = true;
        return update.outcome == RunOutcome::done ? RunOutcome::unexpected : update.outcome;
    }
    app.m_report.Tell(dialog_messages::kUpdateDone);
    return RunOutcome::done;
}
