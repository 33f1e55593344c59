// The process's exit code for each outcome, silent or not. Published in the README; a
// launcher relies on these numbers, so they never change meaning.
#pragma once

#include "patch/RunOutcome.h"

int ExitCodeOf(RunOutcome outcome);
