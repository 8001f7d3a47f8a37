/*
 * Builds the message for a built-in macro whose folder value the script's character set cannot
 * hold, and passes it to reportError with the caller's silent flag.
 */
#include "app/MacroFailureMessage.h"
#include "app/ErrorMessage.h"

#include "platform/TextValue.h"
#include "script/SetupScript.h"

#include <windows.h>

void reportUnstoredMacro(const SetupScript& script, bool silent)
{
    // A null macro name means every macro was stored, so nothing is reported.
    if (!script.unstoredMacro()) return;
    TextValue text(L"The folder \"");
    text += script.unstoredMacroValue();
    text += L"\" (macro $(";
    // The macro name is narrow text and is widened through the ANSI code page before it joins the
    // wide message.
    text += TextValue(script.unstoredMacro(), CP_ACP);
    text += L")) cannot be written in the character set of the setup script, so the setup cannot "
            L"continue. Run the setup where that folder's name uses only characters of the script's "
            L"character set (for the temporary folder: set TEMP to such a folder).";
    reportError(silent, text.wide());
}
