#pragma once

class SetupController;

// "/QUIET": the whole run without any window. Prepares the package, claims
// the single instance, runs the mode's list with the wizard's rules for
// failures, then the finishing list and the clean-up, as a silent install
// does; answers the program's exit status (ExitStatus.h).
int runQuietly(SetupController* controller);
