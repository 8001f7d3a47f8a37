#pragma once

class SetupScript;

// Tells the user, unless the run is silent, that a built-in macro the script
// uses has a value (a folder of this computer) that the script's encoding
// cannot spell, so the setup cannot go on. Nothing when every macro was stored.
void reportUnstoredMacro(const SetupScript& script, bool silent);
