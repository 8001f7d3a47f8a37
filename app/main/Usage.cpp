#include "app/main/Usage.h"

const wchar_t* usageText()
{
    return L"setup.exe [/S | /QUIET] [/LOG=file] [/DIR=\"folder\"] [/UNINSTALL | /REPAIR | /UPGRADE]\n"
           L"\n"
           L"/S, /SILENT, -S\tinstall without pages or questions\n"
           L"/QUIET\t\tinstall or uninstall unattended: no window at all,\n"
           L"\t\tno question (an installed version is replaced as with /S)\n"
           L"/LOG=file\t\tappend a UTF-8 log of the run to the file\n"
           L"/DIR=\"folder\"\tinstall into this folder (a full path); /D=folder,\n"
           L"\t\tlast and unquoted, does the same\n"
           L"/UNINSTALL\tremove the product\n"
           L"/REPAIR, /UPGRADE\trepair or upgrade, where the product's script offers it\n"
           L"/?, /HELP\t\tthis text\n"
           L"\n"
           L"Uninstall.exe [/S | /QUIET] [/LOG=file] removes the installed product;\n"
           L"with /QUIET it waits for the removal and ends with its exit code.\n"
           L"\n"
           L"Exit codes:\n"
           L"0\tsuccess\n"
           L"3010\tsuccess; files are replaced or deleted at the next restart\n"
           L"1602\tcancelled by the user, or declined at a version question\n"
           L"1603\tfailed\n"
           L"1618\tanother setup of the product is running\n"
           L"1639\tthe install folder of /DIR= cannot be used";
}
