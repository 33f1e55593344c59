// The steps of an update that the dialog and the silent run share, so both check, run and
// complete with the same code: the version check, the run's input, and what follows the
// staging (the completion that records the new version, or keeping the files as they were).
#pragma once

#include "patch/RunOutcome.h"
#include "patch/UpdateRun.h"
#include "text/StringUTF8.h"

class CVarnelApp;

// VERSION of update.sc: the version this package installs.
CStringUTF8 PackageVersion(CVarnelApp& app);
// Throws CMultiString (already installed) when the installed System/Version is the
// package's version or not lower than it.
void CheckInstalledVersion(CVarnelApp& app, const CStringUTF8& packageVersion);
// What the run needs of the application, gathered on the application's thread.
CUpdateRunInput GatherRunInput(CVarnelApp& app);
// After the staging, on the application's thread: when every entry was staged, merges the
// package's systemInfo.json into the installed one, records `packageVersion`, commits and
// says that the update is done; otherwise (or when the commit fails) SystemInfo.json is
// kept as it is. Returns how the update ended.
RunOutcome EndUpdate(CVarnelApp& app, bool staged, CStagedUpdate& update,
                     const CStringUTF8& packageVersion, const CUpdateRunInput& input);
