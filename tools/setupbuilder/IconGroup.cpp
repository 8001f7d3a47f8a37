/*
 * Replaces a program's icon group in a ResourceTree with the images of an .ico file.
 * replaceIconGroup checks the file's header and every image's bounds before it changes anything.
 * It then takes the first RT_GROUP_ICON in map order, with that entry's first language, or name 1
 * and US English when there is none. It drops the icons only that group and language named, and
 * stores each image as an RT_ICON under the lowest free numeric ids. membersOf reads those ids
 * back out of a stored group.
 */
#include "tools/setupbuilder/IconGroup.h"
#include "tools/setupbuilder/ByteOrder.h"

#include <set>
#include <vector>

using namespace byteorder;

namespace {

constexpr size_t kIconDirSize = 6;
// An .ico directory entry: 12 bytes of image description, then a 32-bit file offset. A group entry
// keeps the same 12 bytes and ends in a 16-bit RT_ICON id instead.
constexpr size_t kFileEntrySize = 16;
constexpr size_t kGroupEntrySize = 14;
constexpr uint16_t kUsEnglish = 0x0409;

// The RT_ICON ids a group names.
std::vector<uint16_t> membersOf(const ResourceBytes& group)
{
    std::vector<uint16_t> ids;
    if (group.size() < kIconDirSize) return ids;
    size_t count = getU16(group, 4);
    // Stops at the declared count or at the last entry that fits whole. A 34-byte group that
    // claims 3 entries yields 2 ids: 6+28 is 34, which fits, but 6+42 is 48, which does not.
    for (size_t i = 0; i < count && kIconDirSize + (i + 1) * kGroupEntrySize <= group.size(); ++i)
        ids.push_back(static_cast<uint16_t>(getU16(group, kIconDirSize + i * kGroupEntrySize + 12)));
    return ids;
}

} // namespace

bool replaceIconGroup(ResourceTree& resources, const ResourceBytes& ico, std::string* error)
{
    // Reserved must be 0, type must be 1 (icon, not cursor), and the count must be nonzero.
    if (ico.size() < kIconDirSize || getU16(ico, 0) != 0 || getU16(ico, 2) != 1 || getU16(ico, 4) == 0) {
        *error = "not an icon file";
        return false;
    }
    size_t count = getU16(ico, 4);
    if (ico.size() < kIconDirSize + count * kFileEntrySize) {
        *error = "the icon file's directory is cut short";
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        size_t entry = kIconDirSize + i * kFileEntrySize;
        uint32_t size = getU32(ico, entry + 8), offset = getU32(ico, entry + 12);
        // The offset is checked before `size > ico.size() - offset`, so that subtraction cannot
        // wrap. A zero-length image is refused.
        if (size == 0 || offset > ico.size() || size > ico.size() - offset) {
            *error = "an image of the icon file lies outside it";
            return false;
        }
    }

    const ResourceKey iconType = ResourceKey::number(restype::Icon);
    const ResourceKey groupType = ResourceKey::number(restype::GroupIcon);
    ResourceKey groupName = ResourceKey::number(1);
    uint16_t language = kUsEnglish;
    // Named keys sort before numeric ones, so this picks a named group if there is one, otherwise
    // the lowest id.
    if (const ResourceTree::Names* groups = resources.find(groupType)) {
        if (!groups->empty() && !groups->begin()->second.empty()) {
            groupName = groups->begin()->first;
            language = groups->begin()->second.begin()->first;
        }
    }

    // Icons of the old group that no other group shares.
    std::set<uint16_t> oldMembers, shared;
    if (const ResourceTree::Names* groups = resources.find(groupType)) {
        for (const auto& group : *groups) {
            bool replaced = !(groupName < group.first) && !(group.first < groupName);
            for (const auto& version : group.second)
                for (uint16_t id : membersOf(version.second.bytes))
                    (replaced && version.first == language ? oldMembers : shared).insert(id);
        }
    }
    for (uint16_t id : oldMembers)
        if (!shared.count(id)) resources.remove(iconType, ResourceKey::number(id), language);
    resources.remove(groupType, groupName, language);

    // Numeric icon ids left in any language, so a new id never collides with one. Named icons take
    // no id.
    std::set<uint16_t> used;
    if (const ResourceTree::Names* icons = resources.find(iconType))
        for (const auto& icon : *icons)
            if (!icon.first.named) used.insert(icon.first.id);

    ResourceBytes group;
    appendU16(group, 0);
    appendU16(group, 1);
    appendU16(group, static_cast<uint32_t>(count));
    // Each image takes the next id not in use. With {1, 2, 4} in use and two images, the images
    // get 3 and 5.
    uint16_t next = 1;
    for (size_t i = 0; i < count; ++i) {
        while (used.count(next)) ++next;
        used.insert(next);
        size_t entry = kIconDirSize + i * kFileEntrySize;
        uint32_t size = getU32(ico, entry + 8), offset = getU32(ico, entry + 12);
        group.insert(group.end(), ico.begin() + entry,
                     ico.begin() + entry + 12); // size, colours, planes, bits, bytes
        appendU16(group, next);
        resources.set(iconType, ResourceKey::number(next), language,
                      {ResourceBytes(ico.begin() + offset, ico.begin() + offset + size), 0});
    }
    // The new group takes the old group's name and language, so it stands where Explorer looked
    // before.
    resources.set(groupType, groupName, language, {group, 0});
    return true;
}
