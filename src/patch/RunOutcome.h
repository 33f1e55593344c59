// How a run of the updater ended, one value per outcome a player, support or a launcher
// tells apart. The application turns it into the process's exit code (app/ExitCode.h).
#pragma once

enum class RunOutcome {
    done,             // the update is installed
    alreadyInstalled, // this version, or a later one, is installed already
    gameRunning,      // the game (or another copy of the updater) holds its mutex
    notInstalled,     // no installation of the game was found
    systemInfo,       // the installed SystemInfo.json (or the uninstall list it names)
    package,          // update.sc, update.dat or update.sig missing or damaged
    noSpace,          // not enough free space in the installation folder
    fileInUse,        // another program holds a file the update replaces
    readWrite,        // a file could not be read or written
    recovered,        // an interrupted update was finished or undone, nothing more done
    cancelled,        // the dialog was closed without updating
    usage,            // an argument the program does not know
    unexpected,       // anything else (no memory, a failure without a message of its own)
};

// The outcome's name in the log ("done", "file-in-use", ...).
const char* RunOutcomeName(RunOutcome outcome);
