/*
 * Builds per-test copies of setup.exe. A Script holds the product fields, bilingual wizard
 * strings, four action lists and extra package files, and renders them as SetupScript.xml.
 * makeSetup packs that XML and the files with PackageWriter and embeds the blob as a resource in a
 * fresh copy of setup.exe. widen and narrow convert UTF-8 and UTF-16 for the paths and texts that
 * cross between the two. workspaceCount lets a test compare the number of package workspaces
 * before and after a run.
 */
#pragma once
// Test copies of setup.exe carrying a package made for one scenario: a small
// setup script with the wizard's strings and action lists of the test's
// choosing.
#include "tests/support/Pictures.h"
#include "tests/support/TempFolder.h"
#include "platform/Handles.h"
#include "tools/packager/PackageWriter.h"
#include <map>
#include <string>

namespace scenario {

using testsupport::tempDirectory;

inline std::wstring widen(const std::string& utf8)
{
    // A UTF-8 string never needs more UTF-16 units than it has bytes, so size() + 1 covers the
    // text and its terminator.
    std::wstring out(utf8.size() + 1, L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &out[0], static_cast<int>(out.size()));
    // With -1 as the input length the returned count includes the terminator, so one is dropped. A
    // failed conversion returns 0 and yields an empty string.
    out.resize(n > 0 ? n - 1 : 0);
    return out;
}

inline std::string narrow(const std::wstring& wide)
{
    // Each UTF-16 unit becomes at most three UTF-8 bytes, and a surrogate pair (two units) becomes
    // four, so size * 3 + 1 is always enough.
    std::string out(wide.size() * 3 + 1, '\0');
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &out[0], static_cast<int>(out.size()),
                                      nullptr, nullptr);
    out.resize(n > 0 ? n - 1 : 0);
    return out;
}

// The wizard's strings in English and Chinese (PRC).
inline std::map<std::string, std::pair<std::string, std::string>> wizardStrings()
{
    // Each value is (English, Chinese). Script::text reads only the English member, and xml()
    // writes both.
    return {
        {"IDS_MAIN_UI_INSTALL_TITLE", {"UI Test Setup", "界面测试 安装"}},
        {"IDS_MAIN_UI_UNINSTALL_TITLE", {"UI Test Removal", "界面测试 卸载"}},
        {"IDS_WELCOME_INSTALL",
         {"Welcome. Press Install to install UI Test.", "欢迎使用。请按“安装”安装界面测试。"}},
        {"IDS_WELCOME_UNINSTALL", {"Press Uninstall to remove UI Test.", "请按“卸载”删除界面测试。"}},
        {"IDS_BTN_INSTALL", {"Install", "安装"}},
        {"IDS_BTN_UNINSTALL", {"Uninstall", "卸载"}},
        {"IDS_BTN_CANCEL", {"Cancel", "取消"}},
        {"IDS_BTN_FININSH", {"Finish", "完成"}},
        {"IDS_INSTANCE_EXISTED", {"Setup is already running.", "安装程序已在运行。"}},
        {"IDS_INSTAL_EQUAL_WARNING",
         {"This version is installed already. Install again?", "已安装相同版本。是否重新安装？"}},
        {"IDS_INSTAL_HIGHER_WARNING",
         {"A newer version is installed. Continue?", "已安装更高版本。是否继续？"}},
        {"IDS_TIP_INSTALLING_PRODUCT", {"Installing, please wait...", "正在安装，请稍候……"}},
        {"IDS_TIP_UNINSTALLING_PRODUCT", {"Removing, please wait...", "正在卸载，请稍候……"}},
        {"IDS_INSTALL_OK", {"UI Test was installed.", "界面测试安装成功。"}},
        {"IDS_INSTALL_FAILED", {"Installation failed.", "安装失败。"}},
        {"IDS_UNINSTALL_OK", {"UI Test was removed.", "界面测试已卸载。"}},
        {"IDS_UNINSTALL_FAILED", {"Removal failed.", "卸载失败。"}},
    };
}

struct Script {
    std::string productCode = "{7C1E7A52-UI-TEST}";
    std::string version = "1.0.0.0";
    std::map<std::string, std::pair<std::string, std::string>> strings = wizardStrings();
    // Contents of the four lists (action elements).
    std::string install, installFinish, uninstall, uninstallFinish;
    // More files of the package, by path below PackageFiles ("/" separated).
    std::map<std::string, Bytes> files;
    // More SetupInfo elements (the wizard's optional pages).
    std::string setupInfo;

    std::string text(const std::string& key) const
    {
        auto it = strings.find(key);
        // A missing key yields an empty string, so callers then compare against an empty title or
        // message rather than failing.
        return it == strings.end() ? std::string() : it->second.first;
    }

    std::string xml() const
    {
        // Every field and action fragment is pasted in raw with no XML escaping, so strings, paths
        // and list contents must already be valid XML text.
        std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Config>\n<SetupInfo>"
                        "<ProductCode>" +
                        productCode +
                        "</ProductCode><ProductName>UI Test</ProductName>"
                        "<Publisher>Orvikta tests</Publisher><Version>" +
                        version +
                        "</Version>"
                        "<InstallDir>C:\\UiTest</InstallDir>" +
                        setupInfo + "</SetupInfo>\n<CustomString>\n";
        // The Chinese text is written under both zh_cn and zh_tw. std::map emits the keys in
        // sorted order, not declaration order.
        for (const auto& s : strings)
            x += "<" + s.first + "><en_us>" + s.second.first + "</en_us><zh_cn>" + s.second.second +
                 "</zh_cn><zh_tw>" + s.second.second + "</zh_tw></" + s.first + ">\n";
        // Description templates for three action kinds, using $[path], $[url] and $[src]
        // placeholders that are filled from each action's attributes.
        x += "</CustomString>\n<ActionDescString>"
             "<CreateShortcut><en_us>Shortcut $[path]</en_us><zh_cn>快捷方式 "
             "$[path]</zh_cn><zh_tw>$[path]</zh_tw></CreateShortcut>"
             "<AddTrustedSite><en_us>Trusting "
             "$[url]</en_us><zh_cn>$[url]</zh_cn><zh_tw>$[url]</zh_tw></AddTrustedSite>"
             "<StartProcess><en_us>Starting $[src]</en_us><zh_cn>启动程序 "
             "$[src]</zh_cn><zh_tw>$[src]</zh_tw></StartProcess>"
             "</ActionDescString>\n";
        // All four Action elements are always written, so an empty list still produces an empty
        // element.
        x += "<Action name=\"Insall\">" + install + "</Action>\n";
        x += "<Action name=\"Install Finish\">" + installFinish + "</Action>\n";
        x += "<Action name=\"Uninstall\">" + uninstall + "</Action>\n";
        x += "<Action name=\"Uninstall Finish\">" + uninstallFinish + "</Action>\n</Config>\n";
        return x;
    }
};

using testsupport::solidBitmap;

// A shortcut action leaving `name`.lnk in `folder`.
inline std::string shortcut(const std::wstring& folder, const std::string& name)
{
    // The folder is narrowed to UTF-8 and the name goes in unescaped. The target is always
    // notepad.exe, so the shortcut's only role is to leave a file.
    return "<CreateShortcut RootPath=\"" + narrow(folder) + "\" Name=\"" + name +
           "\" Src=\"C:\\windows\\notepad.exe\"/>";
}

inline bool exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Number of package workspaces in the temporary directory.
inline int workspaceCount()
{
    WIN32_FIND_DATAW data;
    // Counts the entries matching OrviktaPackage_* directly in the temporary directory. No match
    // gives 0.
    UniqueFind find(FindFirstFileW((tempDirectory() + L"OrviktaPackage_*").c_str(), &data));
    int n = 0;
    if (find) do
            ++n;
        while (FindNextFileW(find.get(), &data));
    return n;
}

// A fresh folder for one scenario, holding a copy of setup.exe named
// `exeName` with the script's package embedded. Empty on failure.
inline std::wstring makeSetup(const std::wstring& folder, const std::wstring& exeName, const Script& script,
                              const std::wstring& binDirectory)
{
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring exe = folder + L"\\" + exeName;
    // Passing FALSE overwrites any setup.exe copy already in the folder, so repeated runs in one
    // test rebuild it.
    if (!CopyFileW((binDirectory + L"setup.exe").c_str(), exe.c_str(), FALSE)) return L"";
    PackageWriter writer;
    const std::string xml = script.xml();
    writer.addFile("SetupScript.xml", Bytes(xml.begin(), xml.end()));
    for (const auto& f : script.files) writer.addFile(f.first, f.second);
    const Bytes blob = writer.build();
    HANDLE update = BeginUpdateResourceW(exe.c_str(), FALSE);
    if (!update) return L"";
    // The blob is embedded as a language-neutral resource in the copy. The size is narrowed to
    // DWORD, so the package must stay under 4 GB.
    const BOOL ok = UpdateResourceW(update, MAKEINTRESOURCEW(256), MAKEINTRESOURCEW(170),
                                    MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                    const_cast<unsigned char*>(blob.data()), static_cast<DWORD>(blob.size()));
    // The second argument discards the pending changes when UpdateResourceW failed, so the copy is
    // left without the package and the function returns empty.
    if (!EndUpdateResourceW(update, !ok) || !ok) return L"";
    return exe;
}

} // namespace scenario
