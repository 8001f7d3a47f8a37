// Placeholder until this group of kinds lands: every creator reports "no kind".
#include "actions/ActionCreators.h"

ScriptAction* createFileAction(ScriptElement*) { return nullptr; }
ScriptAction* createDelFileAction(ScriptElement*) { return nullptr; }
ScriptAction* createDelDirAction(ScriptElement*) { return nullptr; }
