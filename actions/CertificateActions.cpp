// Placeholder until this group of kinds lands: every creator reports "no kind".
#include "actions/ActionCreators.h"

ScriptAction* createRegCertFileAction(ScriptElement*) { return nullptr; }
ScriptAction* createUnRegCertAction(ScriptElement*) { return nullptr; }
