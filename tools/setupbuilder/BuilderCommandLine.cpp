/*
 * Turns the setup builder's command line into a BuilderCommand and then carries it out.
 * parseBuilderCommand reads the arguments once, filling the build request. Help and version stop
 * the reading at once, and the first problem stops it with a Usage command that carries the
 * message. After the loop it folds the older three-name form into the new one and checks the rules
 * that tie options together. runBuilderCommand prints help, version or the usage problem, or else
 * fills in the default engine, builds from a folder or an archive, and turns the result into an
 * exit code.
 */
#include "tools/setupbuilder/BuilderCommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace fs = std::filesystem;

const char kBuilderVersion[] = "setupbuilder 1.1 (Orvikta setup engine)";

const char kBuilderHelp[] =
    "usage: setupbuilder [options] <product folder> -o <setup.exe>\n"
    "\n"
    "Makes a setup program from a product folder holding PackageFiles/SetupScript.xml\n"
    "and the payload. The script is checked first; with errors nothing is written.\n"
    "When the script takes PackageFiles\\Uninstall.exe from the package, the builder\n"
    "makes that slim uninstaller (the engine with the script and what the uninstall\n"
    "lists use) and packs it in.\n"
    "\n"
    "options:\n"
    "  -o, --output <file>    the setup program to write\n"
    "  --engine <setup.exe>   the engine (default: setup.exe beside the builder)\n"
    "  --icon <file.ico>      the program icon of the setup and the uninstaller\n"
    "  --sign \"<command>\"     signs the uninstaller before it is packed and then the\n"
    "                         setup; {} stands for the file's path. A failure stops the build.\n"
    "  --store                the package uncompressed as the program's resource (the\n"
    "                         stored form); without it the package is compressed with\n"
    "                         zstd and appended after the program's image\n"
    "  --compression <name>   zstd (the default: fast to install) or lzma (LZMA2: about\n"
    "                         10 % smaller, slower to build and to install)\n"
    "  --codepage <N>         code page of the package's file names (default 20127, ASCII)\n"
    "  --winget <folder>      also write the winget manifest of the finished (signed) setup\n"
    "                         into the folder: <Id>.yaml, <Id>.installer.yaml and\n"
    "                         <Id>.locale.en-US.yaml\n"
    "  --winget-url <URL>     where the setup is downloaded from (needed with --winget)\n"
    "  --winget-id <Id>       the PackageIdentifier (default: <Publisher>.<ProductName>)\n"
    "  --archive              the product folder names a ready package archive, embedded\n"
    "                         unchecked as it is\n"
    "  -h, --help             this text\n"
    "  --version              the builder's version\n"
    "\n"
    "older form, still accepted:\n"
    "  setupbuilder [--codepage N] [--store] <product folder> <engine setup.exe> <output.exe>\n"
    "\n"
    "exit codes: 0 built, 1 usage error, 2 the setup could not be built\n";

namespace {

// Names the options that take the next argument as their value. --codepage has no branch of its
// own in the parser; it is handled by the final else. So an option added here without its own
// branch would be read as a code page.
bool takesValue(const std::string& option)
{
    return option == "-o" || option == "--output" || option == "--engine" || option == "--icon" ||
           option == "--sign" || option == "--codepage" || option == "--compression" || option == "--winget" ||
           option == "--winget-url" || option == "--winget-id";
}

} // namespace

BuilderCommand parseBuilderCommand(const std::vector<std::string>& arguments)
{
    BuilderCommand command;
    command.request.store = false; // the command line builds the compressed form unless told
    std::vector<std::string> positional;
    bool outputGiven = false;
    bool compressionGiven = false;
    // Sets the action and the message, then returns a copy of the command. Each caller returns
    // that copy at once, so only the first problem is reported.
    auto usage = [&command](std::string problem) {
        command.action = BuilderCommand::Usage;
        command.problem = std::move(problem);
        return command;
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // Help and version return where they stand, and later arguments are never read. A bad
        // argument before them has already returned Usage.
        if (a == "-h" || a == "--help") {
            command.action = BuilderCommand::Help;
            return command;
        }
        if (a == "--version") {
            command.action = BuilderCommand::Version;
            return command;
        }
        if (a == "--archive") {
            command.archive = true;
            continue;
        }
        if (a == "--store") {
            command.request.store = true;
            continue;
        }
        if (takesValue(a)) {
            // A value option in last place, such as a trailing "-o", has nothing to take.
            if (i + 1 >= arguments.size()) return usage(a + " needs a value");
            const std::string& value = arguments[++i];
            if (a == "-o" || a == "--output") {
                command.request.output = fs::u8path(value);
                outputGiven = true;
            } else if (a == "--engine") {
                command.request.engine = fs::u8path(value);
                command.engineGiven = true;
            } else if (a == "--icon") {
                command.request.icon = fs::u8path(value);
            } else if (a == "--winget") {
                command.request.winget.folder = fs::u8path(value);
            } else if (a == "--winget-url") {
                command.request.winget.installerUrl = value;
            } else if (a == "--winget-id") {
                command.request.winget.identifier = value;
            } else if (a == "--sign") {
                // The sign command must hold {} for the file's path. A command without it is
                // refused here, not when the build runs.
                if (value.find("{}") == std::string::npos)
                    return usage("--sign needs a command with {} for the file");
                command.request.signCommand = value;
            } else if (a == "--compression") {
                if (!compressionByName(value, &command.request.compression))
                    return usage("--compression needs zstd or lzma, not \"" + value + "\"");
                compressionGiven = true;
            } else {
                char* end = nullptr;
                // A non-empty end means text after the digits, so "1252x" is refused. An empty
                // value or "0" gives 0, and "70000" is above the 16-bit range; the check below
                // refuses all of these, while "437" is accepted.
                unsigned long page = std::strtoul(value.c_str(), &end, 10);
                if (value.empty() || *end || page == 0 || page > 65535)
                    return usage("--codepage needs a code page number, not \"" + value + "\"");
                command.request.nameCodePage = static_cast<unsigned>(page);
            }
            continue;
        }
        // A lone "-" is one character long, so it passes this check and is taken as a folder name.
        if (a.size() > 1 && a[0] == '-') return usage("unknown option " + a);
        positional.push_back(a);
    }
    // Only without -o: "app setup.exe out.exe" makes setup.exe the engine and out.exe the output,
    // and leaves "app" as the folder. With -o given, three names fail below as more than one
    // product folder.
    if (!outputGiven && positional.size() == 3) { // the older form
        command.request.engine = fs::u8path(positional[1]);
        command.request.output = fs::u8path(positional[2]);
        command.engineGiven = true;
        positional.resize(1);
        outputGiven = true;
    }
    // These checks run after the loop, so the order of the options on the line does not change the
    // result.
    if (compressionGiven && (command.request.store || command.archive))
        return usage("--compression is for the compressed form, not with --store or --archive");
    // The winget options make sense only together. The URL and the id need the folder, the folder
    // needs the URL, and a ready archive has no product folder to describe.
    const WingetRequest& winget = command.request.winget;
    if (winget.folder.empty() && (!winget.installerUrl.empty() || !winget.identifier.empty()))
        return usage("--winget-url and --winget-id need --winget <folder>");
    if (!winget.folder.empty() && winget.installerUrl.empty())
        return usage("--winget needs --winget-url <URL>");
    if (command.archive && !winget.folder.empty())
        return usage("--winget needs a product folder, not --archive");
    // Folder problems are checked before the output, so a line with neither reports the missing
    // folder first.
    if (positional.empty()) return usage("no product folder given");
    if (positional.size() > 1) return usage("more than one product folder given");
    if (!outputGiven) return usage("no output given (-o <setup.exe>)");
    command.request.productFolder = fs::u8path(positional[0]);
    return command;
}

int runBuilderCommand(BuilderCommand command, const fs::path& builderFolder)
{
    switch (command.action) {
    case BuilderCommand::Help:
        std::fputs(kBuilderHelp, stdout);
        return builderexit::Ok;
    case BuilderCommand::Version:
        std::printf("%s\n", kBuilderVersion);
        return builderexit::Ok;
    case BuilderCommand::Usage:
        std::fprintf(stderr, "setupbuilder: %s\nTry 'setupbuilder --help'.\n", command.problem.c_str());
        return builderexit::Usage;
    case BuilderCommand::Build:
        break;
    }
    // The default engine is setup.exe in the builder's own folder. The error_code overload does
    // not throw, so an unreadable path counts as no engine.
    if (!command.engineGiven) {
        command.request.engine = builderFolder / "setup.exe";
        std::error_code status;
        if (!fs::is_regular_file(command.request.engine, status)) {
            std::fprintf(stderr, "setupbuilder: no engine beside the builder (%s); name one with --engine\n",
                         command.request.engine.u8string().c_str());
            return builderexit::Failed;
        }
    }
    std::string report;
    uint32_t code = 0;
    // Any std::exception from either build path becomes a WriteFailed result with its message, so
    // the report is still printed below.
    try {
        code = command.archive ? buildSetupFromArchive(command.request, &report)
                               : buildSetup(command.request, &report);
    } catch (const std::exception& e) { // out of memory for a stored package
        report += std::string("the setup was not built: ") + e.what() + "\n";
        code = buildcode::WriteFailed;
    }
    // The report goes to stdout on success and to stderr otherwise. Every nonzero build code maps
    // to the single Failed exit.
    std::fwrite(report.data(), 1, report.size(), code == 0 ? stdout : stderr);
    return code == 0 ? builderexit::Ok : builderexit::Failed;
}
