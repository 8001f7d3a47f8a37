// setupbuilder: makes a setup program from a product folder and the engine.
//   setupbuilder [--codepage N] [--store] <product folder> <engine setup.exe> <output.exe>
//   setupbuilder --archive <archive file> <engine setup.exe> <output.exe>
// The product folder holds PackageFiles\SetupScript.xml and the payload. The
// script is checked first; with errors nothing is written. The second form
// embeds an archive file exactly as it is, unchecked (for test setups).
// The package is compressed and appended after the program's image; --store
// embeds it uncompressed as the program's package resource instead.
// Exit code 0 when the setup was built, 1 when not, 2 for a usage error.
#include "tools/setupbuilder/SetupBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <exception>
#include <vector>

int wmain(int argc, wchar_t** argv)
{
    SetupBuildRequest request;
    request.store = false;
    bool archive = false;
    std::vector<std::wstring> positional;
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--codepage") == 0 && i + 1 < argc)
            request.nameCodePage = static_cast<unsigned>(std::wcstoul(argv[++i], nullptr, 10));
        else if (std::wcscmp(argv[i], L"--archive") == 0)
            archive = true;
        else if (std::wcscmp(argv[i], L"--store") == 0)
            request.store = true;
        else
            positional.push_back(argv[i]);
    }
    if (positional.size() != 3) {
        std::fputs(
            "usage: setupbuilder [--codepage N] [--store] <product folder> <engine setup.exe> <output.exe>\n"
            "       setupbuilder --archive <archive file> <engine setup.exe> <output.exe>\n",
            stderr);
        return 2;
    }
    request.productFolder = positional[0];
    request.engine = positional[1];
    request.output = positional[2];

    std::string report;
    uint32_t code = 0;
    try {
        code = archive ? buildSetupFromArchive(request, &report) : buildSetup(request, &report);
    } catch (const std::exception& e) {
        report += std::string("the setup was not built: ") + e.what() + "\n";
        code = 1;
    }
    std::fwrite(report.data(), 1, report.size(), code == 0 ? stdout : stderr);
    return code == 0 ? 0 : 1;
}
