#pragma once

// The text of "/?" and "/HELP": the switches and the exit codes.
const wchar_t* usageText();
