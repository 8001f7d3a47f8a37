// Placeholder until this group of kinds lands: every creator reports "no kind".
#include "actions/ActionCreators.h"

ScriptAction* createKillProcessAction(ScriptElement*) { return nullptr; }
ScriptAction* createStartProcessAction(ScriptElement*) { return nullptr; }
