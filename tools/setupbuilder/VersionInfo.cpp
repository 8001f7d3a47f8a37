/*
 * Builds a Windows VS_VERSIONINFO resource from FileProperties and installs it in a ResourceTree.
 * Nodes are built bottom-up: string entries, then the string table, then StringFileInfo and
 * VarFileInfo, then the root holding the fixed block, each node patching its own length once its
 * children are in. utf16Of converts the UTF-8 property texts, and parseFileVersion supplies the
 * four numbers of the fixed block.
 */
#include "tools/setupbuilder/VersionInfo.h"
#include "tools/setupbuilder/ByteOrder.h"

#include <vector>

using namespace byteorder;

namespace {

constexpr uint16_t kUsEnglish = 0x0409;
constexpr uint16_t kUnicodeCodePage = 1200;

void putText(ResourceBytes& out, const std::u16string& text)
{
    for (char16_t c : text) appendU16(out, c);
    // Each text is stored with its terminating NUL.
    appendU16(out, 0);
}

void pad4(ResourceBytes& out)
{
    while (out.size() % 4) out.push_back(0);
}

// One node of the version tree: length, value length, type, key, value and
// children, each child on a 4-byte boundary. The length leaves out the
// padding after the last child.
ResourceBytes node(const std::u16string& key, const ResourceBytes& value, uint16_t valueLength, bool text,
                   const std::vector<ResourceBytes>& children)
{
    ResourceBytes out;
    // Placeholder for the node length, filled in once the whole node is built.
    appendU16(out, 0);
    // For text nodes the value length counts characters including the NUL. For binary nodes it
    // counts bytes, such as 4 for Translation.
    appendU16(out, valueLength);
    appendU16(out, text ? 1 : 0);
    putText(out, key);
    pad4(out);
    out.insert(out.end(), value.begin(), value.end());
    for (const ResourceBytes& child : children) {
        pad4(out);
        out.insert(out.end(), child.begin(), child.end());
    }
    // Padding is added only before each child, so the size taken here leaves out any padding after
    // the last child.
    out[0] = static_cast<unsigned char>(out.size());
    out[1] = static_cast<unsigned char>(out.size() >> 8);
    return out;
}

ResourceBytes stringNode(const std::u16string& key, const std::string& value)
{
    ResourceBytes bytes;
    std::u16string wide = utf16Of(value);
    putText(bytes, wide);
    // "Acme" gives a value length of 5, with four characters and the NUL.
    return node(key, bytes, static_cast<uint16_t>(wide.size() + 1), true, {});
}

} // namespace

std::u16string utf16Of(const std::string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Classifies the lead byte as 1 to 4 bytes long. A continuation byte or a 0xF8 to 0xFF
        // byte gets -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        uint32_t code = extra == 0 ? c : extra == 1 ? c & 0x1f : extra == 2 ? c & 0x0f : c & 0x07;
        // Checks that all continuation bytes lie within the text. The +1 makes a single-byte
        // character always pass.
        bool valid = extra >= 0 && i + extra < text.size() + (extra == 0 ? 1 : 0);
        for (int k = 1; valid && k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xc0) == 0x80;
            code = (code << 6) | (next & 0x3f);
        }
        if (!valid || code > 0x10ffff) {
            out.push_back(0xfffd);
            // Only one byte is consumed, so the bytes after a bad lead are read again as possible
            // leads.
            ++i;
            continue;
        }
        i += 1 + extra;
        if (code >= 0x10000) {
            code -= 0x10000;
            // Splits into a surrogate pair: U+1F600 becomes 0xD83D, 0xDE00.
            out.push_back(static_cast<char16_t>(0xd800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xdc00 + (code & 0x3ff)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

bool parseFileVersion(const std::string& text, uint16_t parts[4])
{
    for (int i = 0; i < 4; ++i) parts[i] = 0;
    int index = 0;
    uint32_t value = 0;
    bool digits = false;
    // The loop runs one step past the end so the last part is closed like a dotted one. An empty
    // part ("1..2", "1.", "") fails, and so does a fifth part.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '.') {
            if (!digits || index >= 4) return false;
            parts[index++] = static_cast<uint16_t>(value);
            value = 0;
            digits = false;
        } else if (text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + uint32_t(text[i] - '0');
            // Checked after every digit, so "65536" fails before the value can overflow. "1.2"
            // leaves {1, 2, 0, 0}.
            if (value > 0xffff) return false;
            digits = true;
        } else {
            return false;
        }
    }
    return true;
}

ResourceBytes makeVersionResource(const FileProperties& properties)
{
    uint16_t v[4];
    if (!parseFileVersion(properties.version, v)) v[0] = v[1] = v[2] = v[3] = 0;
    ResourceBytes fixed;
    appendU32(fixed, 0xFEEF04BD);             // signature
    appendU32(fixed, 0x00010000);             // structure version
    for (int twice = 0; twice < 2; ++twice) { // file version, then product version
        appendU32(fixed, (uint32_t(v[0]) << 16) | v[1]);
        appendU32(fixed, (uint32_t(v[2]) << 16) | v[3]);
    }
    appendU32(fixed, 0x3F);       // flags mask
    appendU32(fixed, 0);          // flags
    appendU32(fixed, 0x00040004); // VOS_NT_WINDOWS32
    appendU32(fixed, 1);          // VFT_APP
    appendU32(fixed, 0);          // subtype
    appendU32(fixed, 0);          // date
    appendU32(fixed, 0);

    std::vector<ResourceBytes> strings;
    strings.push_back(stringNode(u"CompanyName", properties.publisher));
    strings.push_back(stringNode(u"FileDescription", properties.description));
    strings.push_back(stringNode(u"FileVersion", properties.version));
    if (!properties.copyright.empty()) strings.push_back(stringNode(u"LegalCopyright", properties.copyright));
    strings.push_back(stringNode(u"ProductName", properties.productName));
    strings.push_back(stringNode(u"ProductVersion", properties.version));
    // The table's key spells the Translation pair below, 0409 and 04B0 (1200), in hexadecimal.
    ResourceBytes table = node(u"040904B0", {}, 0, true, strings);
    ResourceBytes stringInfo = node(u"StringFileInfo", {}, 0, true, {table});

    ResourceBytes translation;
    appendU16(translation, kUsEnglish);
    appendU16(translation, kUnicodeCodePage);
    ResourceBytes var = node(u"Translation", translation, 4, false, {});
    ResourceBytes varInfo = node(u"VarFileInfo", {}, 0, true, {var});

    return node(u"VS_VERSION_INFO", fixed, static_cast<uint16_t>(fixed.size()), false, {stringInfo, varInfo});
}

void setVersionResource(ResourceTree& resources, const FileProperties& properties)
{
    ResourceKey type = ResourceKey::number(restype::Version);
    if (const ResourceTree::Names* names = resources.find(type)) {
        std::vector<ResourceKey> old;
        // The keys are collected first so removing them does not change the collection being
        // walked.
        for (const auto& name : *names) old.push_back(name.first);
        for (const ResourceKey& name : old) resources.remove(type, name);
    }
    // Whatever names the version resources had before, only name 1 in US English remains.
    resources.set(type, ResourceKey::number(1), kUsEnglish, {makeVersionResource(properties), 0});
}
