#pragma once
#include "tools/setupbuilder/ResourceTree.h"

#include <cstdint>
#include <string>
#include <vector>

// A 32- or 64-bit PE image held in memory, edited without any Windows API:
// its resources are read from the resource section and written back as a
// new one, the sections behind it (relocations and debug information, which
// nothing addresses) move up, and the headers follow. Bytes after the last section (an appended package,
// a signature) are the overlay.
class PeImage {
public:
    // False with `error` set when the bytes are no PE image this editor can
    // rewrite.
    bool read(ResourceBytes bytes, std::string* error);

    const ResourceTree& resources() const { return resources_; }
    ResourceTree& resources() { return resources_; }

    // Bytes after the image's last section, without a signature (which no
    // longer matches once anything changes).
    const ResourceBytes& overlay() const { return overlay_; }
    void setOverlay(ResourceBytes overlay) { overlay_ = std::move(overlay); }

    bool largeAddressAware() const;

    // The names of the DLLs in the import table (not the delay-load one), as
    // the image spells them; false when the table lies outside the sections.
    bool importedLibraries(std::vector<std::string>* names) const;

    // The image with the resources as they are now, then the overlay; the
    // header checksum is computed over the result.
    ResourceBytes write() const;

private:
    // The file offset of an address of the loaded image, or false.
    bool fileOffsetOf(uint32_t rva, uint32_t* offset) const;

    struct Section {
        uint32_t header = 0; // offset of the section header in `bytes_`
        uint32_t virtualSize = 0;
        uint32_t virtualAddress = 0;
        uint32_t rawSize = 0;
        uint32_t rawPointer = 0;
    };

    ResourceBytes bytes_; // headers and sections as read, without the overlay
    ResourceBytes overlay_;
    ResourceTree resources_;
    std::vector<Section> sections_;
    uint32_t optionalHeader_ = 0;
    uint32_t dataDirectories_ = 0;
    uint32_t directoryCount_ = 0;
    uint32_t fileAlignment_ = 0;
    uint32_t sectionAlignment_ = 0;
    size_t resourceSection_ = 0;
    size_t imageEnd_ = 0; // where the overlay began in the file read
};

// The standard PE checksum of `image`, whose checksum field is at `field`.
uint32_t peChecksum(const ResourceBytes& image, size_t field);
