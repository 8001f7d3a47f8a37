// Placeholder until this group of kinds lands: every creator reports "no kind".
#include "actions/ActionCreators.h"

ScriptAction* createAddRegisterAction(ScriptElement*) { return nullptr; }
ScriptAction* createRunRegFileAction(ScriptElement*) { return nullptr; }
ScriptAction* createDelRegisterAction(ScriptElement*) { return nullptr; }
