// The DER element tree and object identifiers of the certificate reader.
#include "services/CertificateReader.h"

#include "platform/ResultCodes.h"
#include "platform/TextFunctions.h"

#include <cstring>
#include <new>

namespace {

// Decoded header of one element, read before a node is built; headerLength counts the tag and
// length bytes actually used.
struct ElementHeader {
    uint32_t tag = 0;
    bool constructed = false;
    uint32_t headerLength = 0;
    uint32_t contentLength = 0;
};

// Tag and length of the element at `bytes`; header and content must fit in
// `left`. Only the definite forms below 0x80 and 0x81..0x83 are DER here, and
// a length must use the shortest of them (longer forms would make the
// computed positions of a certificate's fields wrong).
uint32_t readHeader(const uint8_t* bytes, uint32_t left, ElementHeader* header)
{
    // Two bytes is the least an element can take: one tag byte and one length byte.
    if (left < 2) return rc::MalformedData;
    uint32_t used = 1;
    uint32_t tag = bytes[0];
    // Low five bits all set mark a high tag number; only the one following byte is folded in,
    // giving a two-byte tag.
    if ((bytes[0] & 0x1F) == 0x1F) {
        tag = (uint32_t(bytes[0]) << 8) | bytes[1];
        used = 2;
    }
    if (used >= left) return rc::MalformedData;
    const uint8_t lengthByte = bytes[used++];
    uint32_t length = 0;
    if (lengthByte < 0x80) {
        length = lengthByte;
    } else if (lengthByte >= 0x81 && lengthByte <= 0x83) {
        // 0x81..0x83 give one to three length bytes, so content is at most 0xFFFFFF bytes and
        // header plus content cannot overflow 32 bits.
        const uint32_t count = lengthByte - 0x80u;
        if (count > left - used) return rc::MalformedData;
        for (uint32_t i = 0; i < count; ++i) length = (length << 8) | bytes[used + i];
        used += count;
        static const uint32_t kShortest[4] = {0, 0x80, 0x100, 0x10000};
        // Minimal form: 0x81 0x7F is refused because 0x7F fits the short form, and 0x82 0x00 0xFF
        // because one length byte would do.
        if (length < kShortest[count]) return rc::MalformedData;
    } else {
        return rc::MalformedData;
    }
    // Content must fit in what remains, so later reads of the content never go past the caller's
    // bytes.
    if (length > left - used) return rc::MalformedData;
    header->tag = tag;
    header->constructed = (bytes[0] & 0x20) != 0;
    header->headerLength = used;
    header->contentLength = length;
    return rc::Ok;
}

uint32_t parseElement(const uint8_t* bytes, uint32_t length, uint32_t depth, DerNode** out)
{
    if (depth > der::MaxDepth) return rc::MalformedData;
    ElementHeader header;
    uint32_t result = readHeader(bytes, length, &header);
    if (result != rc::Ok) return result;
    // The element must fill its span exactly: trailing bytes after a root, or a child whose
    // declared size disagrees with its span, are refused.
    if (header.headerLength + header.contentLength != length) return rc::MalformedData;

    // Held by DerTree until released, so every early return frees this node and any children
    // already linked under it.
    DerTree node(new (std::nothrow) DerNode);
    if (!node) return rc::OutOfMemory;
    node->tag = header.tag;
    node->constructed = header.constructed;
    node->headerLength = header.headerLength;
    node->contentLength = header.contentLength;
    if (header.contentLength > 0) {
        // Content is copied, so the tree does not depend on the input buffer afterwards; empty
        // content leaves the pointer null.
        node->content = new (std::nothrow) uint8_t[header.contentLength];
        if (!node->content) return rc::OutOfMemory;
        copyBytes(node->content, header.contentLength, bytes + header.headerLength, header.contentLength);
    }

    if (node->constructed) {
        const uint8_t* content = node->content;
        const uint32_t size = node->contentLength;
        DerNode* last = nullptr;
        for (uint32_t offset = 0; offset < size;) {
            ElementHeader childHeader;
            // The child's header is read here only to learn its size; the recursive call reads it
            // again over exactly that span.
            result = readHeader(content + offset, size - offset, &childHeader);
            if (result != rc::Ok) return result;
            const uint32_t childSize = childHeader.headerLength + childHeader.contentLength;
            DerNode* child = nullptr;
            result = parseElement(content + offset, childSize, depth + 1, &child);
            if (result != rc::Ok) return result;
            child->parent = node.get();
            if (last)
                last->nextSibling = child;
            else
                node->firstChild = child;
            last = child;
            offset += childSize;
        }
    }
    *out = node.release();
    return rc::Ok;
}

} // namespace

void FreeDerTree(DerNode* node)
{
    // Siblings iteratively: a flat sequence may hold thousands of elements.
    while (node) {
        // Saved before the node is deleted. Recursion goes only into children, so its depth
        // follows the nesting, which parsing bounds by MaxDepth.
        DerNode* next = node->nextSibling;
        FreeDerTree(node->firstChild);
        delete[] node->content;
        delete node;
        node = next;
    }
}

uint32_t ParseDerTree(const uint8_t* bytes, uint32_t length, DerNode** root)
{
    // The output is cleared before the input checks, so a caller may wrap it in DerTree whatever
    // the result.
    if (!root) return rc::MissingArgument;
    *root = nullptr;
    if (!bytes || length == 0) return rc::MalformedData;
    return parseElement(bytes, length, 0, root);
}

uint32_t ObjectIdText(const DerNode* node, char* text, uint32_t capacity)
{
    if (!node || !text || capacity == 0) return rc::MissingArgument;
    text[0] = '\0';
    if (node->tag != der::ObjectId || node->contentLength == 0) return rc::MalformedData;

    constexpr uint32_t kMaxText = 64;
    char dotted[kMaxText + 1] = "";
    size_t used = 0;
    uint64_t value = 0;
    bool firstArc = true;
    for (uint32_t i = 0; i < node->contentLength; ++i) {
        const uint8_t byte = node->content[i];
        // Base 128 with the high bit as continuation: content 2A 86 48 gives 42, then 6·128+72 =
        // 840, printed as 1.2.840.
        value = (value << 7) | (byte & 0x7F);
        // Arcs above 32 bits are refused, which also keeps the next shift from overflowing.
        if (value > 0xFFFFFFFFull) return rc::MalformedData;
        if (byte & 0x80) continue;

        char arc[32];
        if (firstArc) {
            // The first subidentifier carries the first two arcs (X.690 8.19.4).
            const uint32_t v = uint32_t(value);
            // Example: 42 falls in 40..79, so it prints as 1.2; any value from 80 up gives arc 2
            // and the remainder.
            const uint32_t top = v < 40 ? 0 : v < 80 ? 1 : 2;
            formatText(arc, sizeof arc, "%u.%u", top, v - top * 40);
            firstArc = false;
        } else {
            formatText(arc, sizeof arc, ".%u", uint32_t(value));
        }
        const size_t arcLength = std::strlen(arc);
        // Text beyond 64 characters counts as malformed data, not as a small buffer.
        if (used + arcLength > kMaxText) return rc::MalformedData;
        appendText(dotted, sizeof dotted, arc);
        used += arcLength;
        value = 0;
    }
    if (node->content[node->contentLength - 1] & 0x80) return rc::MalformedData; // last arc unfinished
    // Until here text stays empty; only a complete result is copied out.
    if (used + 1 > capacity) return rc::BufferTooSmall;
    copyText(text, capacity, dotted);
    return rc::Ok;
}
