/*
 * Maps each run outcome to the fixed name the log uses, through a switch with one case per
 * enumerator; a value that matches no enumerator gets the same name as `unexpected`.
 */
#include "patch/RunOutcome.h"

const char* RunOutcomeName(RunOutcome outcome) {
    switch (outcome) {
    case RunOutcome::done:
        return "done";
    case RunOutcome::alreadyInstalled:
        return "already-installed";
    case RunOutcome::gameRunning:
        return "game-running";
    case RunOutcome::notInstalled:
        return "not-installed";
    case RunOutcome::systemInfo:
        return "systeminfo-missing-or-damaged";
    case RunOutcome::package:
        return "package-missing-or-damaged";
    case RunOutcome::noSpace:
        return "not-enough-space";
    case RunOutcome::fileInUse:
        return "file-in-use";
    case RunOutcome::readWrite:
        return "read-or-write-failure";
    case RunOutcome::recovered:
        return "recovered-previous-run";
    case RunOutcome::cancelled:
        return "closed-without-updating";
    case RunOutcome::usage:
        return "usage";
    case RunOutcome::unexpected:
        return "unexpected";
    }
    // Reached only by a value cast into the enum that matches no case, which is then logged as
    // unexpected.
    return "unexpected";
}
