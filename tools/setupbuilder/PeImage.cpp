/*
 * Parses a PE file into headers, section table, resource tree and overlay, and writes it back with
 * a rebuilt resource section. read accepts only a layout it can rewrite: the resources fill a
 * section of their own, only discardable sections follow it, and no earlier section's data reaches
 * into it. It keeps the bytes up to the end of the last section, plus an overlay that ends before
 * any certificate table. write puts the new resource section in place of the old one and shifts
 * the later sections and the directories that point into them. It drops the certificate entry,
 * rebases or clears the symbol table pointer, appends the overlay and sets the checksum. read must
 * succeed before any other member is used.
 */
#include "tools/setupbuilder/PeImage.h"
#include "tools/setupbuilder/ByteOrder.h"

#include <algorithm>

using namespace byteorder;

namespace {

constexpr uint16_t kPe32 = 0x10b;
constexpr uint16_t kPe32Plus = 0x20b;
constexpr uint32_t kImportDirectory = 1;
constexpr uint32_t kResourceDirectory = 2;
constexpr size_t kImportDescriptorSize = 20;
constexpr uint32_t kSecurityDirectory = 4;
constexpr uint32_t kLargeAddressAware = 0x0020;
constexpr size_t kSectionHeaderSize = 40;

// `alignment` must be nonzero; read refuses zero alignments. For example, alignUp(0x1234, 0x200)
// is 0x1400.
uint32_t alignUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

bool fail(std::string* error, const std::string& what)
{
    *error = what;
    return false;
}

// Written as a subtraction, so that `at + length` can never overflow.
bool fits(const ResourceBytes& bytes, size_t at, size_t length)
{
    return at <= bytes.size() && length <= bytes.size() - at;
}

constexpr uint32_t kDiscardable = 0x02000000;

// Relocations and debug information: nothing in the program addresses them,
// so they may move.
bool isMovableSection(const ResourceBytes& bytes, uint32_t header)
{
    // The characteristics field sits at offset 36 of a 40-byte section header.
    return (getU32(bytes, header + 36) & kDiscardable) != 0;
}

} // namespace

// Adds the image as 16-bit little-endian words and folds the carry back after each addition. It
// skips the two words of the checksum field, then adds the file length. An odd trailing byte
// counts as a word whose high byte is zero.
uint32_t peChecksum(const ResourceBytes& image, size_t field)
{
    uint64_t sum = 0;
    for (size_t at = 0; at < image.size(); at += 2) {
        if (at == field || at == field + 2) continue;
        uint32_t word = image[at] | (at + 1 < image.size() ? image[at + 1] << 8 : 0);
        sum += word;
        // For example, 0xFFFF plus 2 gives 0x10001, which folds to 0x0001 + 0x1 = 0x0002.
        sum = (sum & 0xffff) + (sum >> 16);
    }
    sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<uint32_t>(sum + image.size());
}

bool PeImage::read(ResourceBytes bytes, std::string* error)
{
    // The 0x40-byte DOS header is needed because the offset of the PE header lies at 0x3c.
    if (!fits(bytes, 0, 0x40) || bytes[0] != 'M' || bytes[1] != 'Z')
        return fail(error, "not a Windows program");
    uint32_t pe = getU32(bytes, 0x3c);
    // The PE signature and the 20-byte COFF header together span 24 bytes. The section count is at
    // +6 and the optional header's size at +20.
    if (!fits(bytes, pe, 24) || getU32(bytes, pe) != 0x00004550) return fail(error, "not a Windows program");
    uint32_t sectionCount = getU16(bytes, pe + 6);
    uint32_t optionalSize = getU16(bytes, pe + 20);
    optionalHeader_ = pe + 24;
    // 96 bytes is the shortest optional header that reaches the PE32 data directories.
    if (!fits(bytes, optionalHeader_, optionalSize) || optionalSize < 96)
        return fail(error, "the program's headers are cut short");
    uint32_t magic = getU16(bytes, optionalHeader_);
    if (magic != kPe32 && magic != kPe32Plus) return fail(error, "unknown optional header");
    // PE32+ stores its four stack and heap sizes as 64-bit values, which moves the directories
    // from 96 to 112. The directory count is the 32-bit field just before them.
    dataDirectories_ = optionalHeader_ + (magic == kPe32 ? 96 : 112);
    directoryCount_ = getU32(bytes, dataDirectories_ - 4);
    // The security entry (index 4) must be present, which also ensures the import (1) and resource
    // (2) entries exist. All entries must lie inside the optional header.
    if (directoryCount_ <= kSecurityDirectory ||
        dataDirectories_ + 8 * directoryCount_ > optionalHeader_ + optionalSize)
        return fail(error, "the program has no resource directory entry");
    sectionAlignment_ = getU32(bytes, optionalHeader_ + 32);
    fileAlignment_ = getU32(bytes, optionalHeader_ + 36);
    if (fileAlignment_ == 0 || sectionAlignment_ == 0)
        return fail(error, "the program's alignments are zero");

    uint32_t table = optionalHeader_ + optionalSize;
    if (!fits(bytes, table, size_t(sectionCount) * kSectionHeaderSize))
        return fail(error, "the section table is cut short");
    sections_.clear();
    // Starts at SizeOfHeaders and grows to the furthest end of any section's raw data.
    uint32_t imageEnd = getU32(bytes, optionalHeader_ + 60); // the headers
    for (uint32_t i = 0; i < sectionCount; ++i) {
        Section s;
        s.header = table + i * kSectionHeaderSize;
        s.virtualSize = getU32(bytes, s.header + 8);
        s.virtualAddress = getU32(bytes, s.header + 12);
        s.rawSize = getU32(bytes, s.header + 16);
        s.rawPointer = getU32(bytes, s.header + 20);
        // A section without raw data, such as uninitialized data, has no file bytes to check.
        if (s.rawSize && !fits(bytes, s.rawPointer, s.rawSize))
            return fail(error, "a section lies past the file's end");
        // Addresses must rise strictly. write relies on this order when it moves every section
        // after the resource one.
        if (i > 0 && s.virtualAddress <= sections_.back().virtualAddress)
            return fail(error, "the sections are not in address order");
        if (s.rawSize) imageEnd = std::max(imageEnd, s.rawPointer + s.rawSize);
        sections_.push_back(s);
    }

    // The resource RVA must be a section's exact start. Resources that sit inside a larger section
    // are refused.
    uint32_t resourceRva = getU32(bytes, dataDirectories_ + 8 * kResourceDirectory);
    resourceSection_ = sections_.size();
    for (size_t i = 0; i < sections_.size(); ++i)
        if (sections_[i].virtualAddress == resourceRva && resourceRva != 0) resourceSection_ = i;
    if (resourceSection_ == sections_.size())
        return fail(error, "the program has no resource section of its own");
    const Section& rsrc = sections_[resourceSection_];
    for (size_t i = 0; i < sections_.size(); ++i) {
        const Section& s = sections_[i];
        // Sections after the resource section must be discardable, because write moves them
        // without fixing any reference to them.
        if (i > resourceSection_ && !isMovableSection(bytes, s.header))
            return fail(error,
                        "a section other than relocations or debug information follows the resource section");
        // write keeps the file only up to the resource section's raw start. Any earlier section's
        // data must therefore end there.
        if (i < resourceSection_ && s.rawSize && s.rawPointer + s.rawSize > rsrc.rawPointer)
            return fail(error, "a section's data lies behind the resource section's");
    }
    if (getU32(bytes, optionalHeader_ + 60) > rsrc.rawPointer)
        return fail(error, "the headers overlap the resource section");

    ResourceBytes section(bytes.begin() + rsrc.rawPointer, bytes.begin() + rsrc.rawPointer + rsrc.rawSize);
    if (!resources_.read(section, rsrc.virtualAddress, error)) return false;

    // A signature covers the old bytes only: it goes, and what lay before it stays.
    uint32_t overlayEnd = static_cast<uint32_t>(bytes.size());
    uint32_t certificates = getU32(bytes, dataDirectories_ + 8 * kSecurityDirectory);
    uint32_t certificatesSize = getU32(bytes, dataDirectories_ + 8 * kSecurityDirectory + 4);
    // The certificate table counts only when it starts at or after the end of the last section and
    // inside the file. The overlay then ends where it starts. For example, in a 0x5000-byte file
    // whose image ends at 0x4000, with certificates at 0x4800, the overlay is 0x4000 to 0x4800.
    if (certificates >= imageEnd && certificatesSize != 0 && certificates <= bytes.size())
        overlayEnd = certificates;
    // The min keeps the overlay's range valid when SizeOfHeaders or the sections' ends would run
    // past `overlayEnd`.
    imageEnd_ = std::min<size_t>(imageEnd, overlayEnd);
    overlay_.assign(bytes.begin() + imageEnd_, bytes.begin() + overlayEnd);
    bytes.resize(std::min<size_t>(imageEnd, bytes.size()));
    bytes_ = std::move(bytes);
    return true;
}

bool PeImage::largeAddressAware() const
{
    // The COFF characteristics field lies 2 bytes before the optional header.
    return (getU16(bytes_, optionalHeader_ - 2) & kLargeAddressAware) != 0;
}

bool PeImage::fileOffsetOf(uint32_t rva, uint32_t* offset) const
{
    for (const Section& s : sections_) {
        // Only an address backed by raw data maps to a file offset. An address in a section's
        // zero-filled tail returns false.
        if (rva >= s.virtualAddress && rva - s.virtualAddress < s.rawSize) {
            *offset = rva - s.virtualAddress + s.rawPointer;
            return *offset < bytes_.size();
        }
    }
    return false;
}

bool PeImage::importedLibraries(std::vector<std::string>* names) const
{
    names->clear();
    if (!fits(bytes_, dataDirectories_ + 8 * kImportDirectory, 8)) return false;
    const uint32_t table = getU32(bytes_, dataDirectories_ + 8 * kImportDirectory);
    // A zero import RVA means the program imports nothing: the result is true, with an empty list.
    if (table == 0) return true;
    uint32_t at = 0;
    if (!fileOffsetOf(table, &at)) return false;
    // Descriptors up to the one that is all zero.
    for (;; at += kImportDescriptorSize) {
        if (!fits(bytes_, at, kImportDescriptorSize)) return false;
        bool empty = true;
        for (size_t i = 0; i < kImportDescriptorSize; ++i) empty = empty && bytes_[at + i] == 0;
        if (empty) return true;
        uint32_t name = 0;
        // The name RVA is at offset 12 of each 20-byte descriptor.
        if (!fileOffsetOf(getU32(bytes_, at + 12), &name)) return false;
        std::string text;
        while (name < bytes_.size() && bytes_[name] != 0) text.push_back(static_cast<char>(bytes_[name++]));
        // A name that runs to the end of the bytes without a terminating zero makes the table
        // unreadable.
        if (name >= bytes_.size()) return false;
        names->push_back(text);
    }
}

ResourceBytes PeImage::write() const
{
    const Section& rsrc = sections_[resourceSection_];
    // The tree is serialized for the section's own RVA, because data entries hold RVAs, not
    // offsets.
    ResourceBytes section = resources_.write(rsrc.virtualAddress);
    ResourceBytes out(bytes_.begin(), bytes_.begin() + rsrc.rawPointer);

    // VirtualSize gets the exact length and SizeOfRawData the length rounded up to the file
    // alignment. With an alignment of 0x200, 0x1234 bytes become 0x1400.
    uint32_t rawSize = alignUp(static_cast<uint32_t>(section.size()), fileAlignment_);
    setU32(out, rsrc.header + 8, static_cast<uint32_t>(section.size()));
    setU32(out, rsrc.header + 16, rawSize);
    section.resize(rawSize, 0);
    out.insert(out.end(), section.begin(), section.end());
    setU32(out, dataDirectories_ + 8 * kResourceDirectory + 4, static_cast<uint32_t>(section.size()));
    uint32_t initialized = getU32(out, optionalHeader_ + 8);
    // SizeOfInitializedData changes by the difference between the old and new raw sizes.
    setU32(out, optionalHeader_ + 8, initialized - rsrc.rawSize + rawSize);

    // The relocations behind it move up; directories that point into them follow.
    uint32_t nextAddress =
        alignUp(rsrc.virtualAddress + static_cast<uint32_t>(section.size()), sectionAlignment_);
    // With resources at 0x5000, 0x2300 bytes long, and a section alignment of 0x1000, the next
    // section moves to 0x8000.
    uint32_t imageSize = nextAddress;
    for (size_t i = resourceSection_ + 1; i < sections_.size(); ++i) {
        const Section& s = sections_[i];
        // The larger of the two sizes covers both the mapped span and the file data.
        uint32_t span = std::max(s.virtualSize, s.rawSize);
        for (uint32_t d = 0; d < directoryCount_; ++d) {
            // The security entry holds a file offset, not an RVA, so it is not shifted; it is
            // cleared below.
            if (d == kSecurityDirectory) continue;
            uint32_t rva = getU32(out, dataDirectories_ + 8 * d);
            // Each directory that points inside a moved section, such as the base relocations,
            // shifts by the same amount as the section.
            if (rva >= s.virtualAddress && rva < s.virtualAddress + span)
                setU32(out, dataDirectories_ + 8 * d, rva - s.virtualAddress + nextAddress);
        }
        setU32(out, s.header + 12, nextAddress);
        // Each moved section's data follows at the current end of `out`, in the old order.
        setU32(out, s.header + 20, s.rawSize ? static_cast<uint32_t>(out.size()) : 0);
        if (s.rawSize)
            out.insert(out.end(), bytes_.begin() + s.rawPointer, bytes_.begin() + s.rawPointer + s.rawSize);
        nextAddress = alignUp(nextAddress + span, sectionAlignment_);
        imageSize = nextAddress;
    }
    // SizeOfImage becomes the aligned end of the last section, or of the resource section when no
    // sections follow it.
    setU32(out, optionalHeader_ + 56, imageSize);
    setU32(out, dataDirectories_ + 8 * kSecurityDirectory, 0);
    setU32(out, dataDirectories_ + 8 * kSecurityDirectory + 4, 0);
    // A symbol table (of a program that is not stripped) lies in the overlay and moves with it.
    uint32_t symbols = getU32(out, optionalHeader_ - 12);
    if (symbols >= imageEnd_ && symbols < imageEnd_ + overlay_.size())
        setU32(out, optionalHeader_ - 12, static_cast<uint32_t>(symbols - imageEnd_ + out.size()));
    else if (symbols != 0) {
        setU32(out, optionalHeader_ - 12, 0);
        setU32(out, optionalHeader_ - 8, 0);
    }

    out.insert(out.end(), overlay_.begin(), overlay_.end());
    // The checksum comes last, so it covers every other byte; its own field is skipped.
    setU32(out, optionalHeader_ + 64, peChecksum(out, optionalHeader_ + 64));
    return out;
}
