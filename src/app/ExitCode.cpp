/*
 * Maps each RunOutcome to a process exit code: 0 when done, 1 to 3 for general endings, and 10 to
 * 18 for the specific refusals and failures. A value outside the listed cases falls through to 1.
 */
#include "app/ExitCode.h"

int ExitCodeOf(RunOutcome outcome) {
    switch (outcome) {
    case RunOutcome::done:
        return 0;
    case RunOutcome::unexpected:
        return 1;
    case RunOutcome::usage:
        return 2;
    case RunOutcome::cancelled:
        return 3;
    case RunOutcome::alreadyInstalled:
        return 10;
    case RunOutcome::gameRunning:
        return 11;
    case RunOutcome::notInstalled:
        return 12;
    case RunOutcome::systemInfo:
        return 13;
    case RunOutcome::package:
        return 14;
    case RunOutcome::noSpace:
        return 15;
    case RunOutcome::fileInUse:
        return 16;
    case RunOutcome::readWrite:
        return 17;
    case RunOutcome::recovered:
        return 18;
    }
    return 1;
}
