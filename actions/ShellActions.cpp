// Placeholder until this group of kinds lands: every creator reports "no kind".
#include "actions/ActionCreators.h"

ScriptAction* createCreateShortcutAction(ScriptElement*) { return nullptr; }
ScriptAction* createAddTrustedSiteAction(ScriptElement*) { return nullptr; }
ScriptAction* createDelTrustedSiteAction(ScriptElement*) { return nullptr; }
ScriptAction* createSetAppTaskSchedulerAction(ScriptElement*) { return nullptr; }
