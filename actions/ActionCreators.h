#pragma once
#include "script/ActionFactory.h"
#include "script/ScriptAction.h"

// Creators of the fourteen action kinds, one per element name. Each returns a
// new action (reference count 0) or none when memory runs out.
ScriptAction* createKillProcessAction(ScriptElement* element);
ScriptAction* createStartProcessAction(ScriptElement* element);
ScriptAction* createFileAction(ScriptElement* element);
ScriptAction* createDelFileAction(ScriptElement* element);
ScriptAction* createDelDirAction(ScriptElement* element);
ScriptAction* createCreateShortcutAction(ScriptElement* element);
ScriptAction* createAddRegisterAction(ScriptElement* element);
ScriptAction* createRunRegFileAction(ScriptElement* element);
ScriptAction* createDelRegisterAction(ScriptElement* element);
ScriptAction* createAddTrustedSiteAction(ScriptElement* element);
ScriptAction* createDelTrustedSiteAction(ScriptElement* element);
ScriptAction* createRegCertFileAction(ScriptElement* element);
ScriptAction* createUnRegCertAction(ScriptElement* element);
ScriptAction* createSetAppTaskSchedulerAction(ScriptElement* element);

using BuiltinKind = ActionKindEntry;
// The fourteen kinds in registration order.
extern const BuiltinKind kBuiltinKinds[14];

// Makes the fourteen kinds the ones every default ActionFactory registers;
// the program calls it at start-up, tests before they make such a factory.
void registerBuiltinActionKinds();
