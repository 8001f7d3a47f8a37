// The fixed structure of an X.509 certificate: field spans, public key and
// signature value.
#include "services/CertificateReader.h"

#include "platform/ResultCodes.h"
#include "platform/TextFunctions.h"

#include <initializer_list>

namespace {

// The RSA key BIT STRING needs at least 128 content bytes, its unused-bits byte included.
constexpr uint32_t kMinRsaKeyBitString = 128;
constexpr uint32_t kMinRsaModulus = 128; // more content bytes than this: at least 1024 bits
// Largest r or s after the sign byte; two of them fill SignatureCapacity exactly.
constexpr uint32_t kMaxSignatureInteger = 256;

// An INTEGER without its one sign byte; fails when longer than `capacity`.
uint32_t copyUnsigned(const DerNode* node, uint8_t* out, uint32_t capacity, uint32_t tooLong,
                      uint32_t* length)
{
    // Only one leading zero is stripped, the sign byte DER puts before a high bit. The caller
    // picks the error code for an integer that is too long.
    const uint8_t* bytes = node->content;
    uint32_t count = node->contentLength;
    if (count > 0 && bytes[0] == 0) {
        ++bytes;
        --count;
    }
    // Zero-length content copies nothing and reports length 0.
    if (count > capacity) return tooLong;
    copyBytes(out, capacity, bytes, count);
    *length = count;
    return rc::Ok;
}

uint32_t readRsaKey(const DerNode* bitString, PublicKeyRecord* key)
{
    if (bitString->contentLength < kMinRsaKeyBitString) return rc::MalformedData;
    DerNode* parsed = nullptr;
    // content + 1 skips the unused-bits byte, which ReadPublicKey has already checked to be 0; the
    // rest must be exactly one DER element, the RSAPublicKey SEQUENCE.
    uint32_t result = ParseDerTree(bitString->content + 1, bitString->contentLength - 1, &parsed);
    DerTree tree(parsed);
    if (result != rc::Ok) return result;

    // Modulus and exponent are the first two children; anything after the exponent is not
    // examined.
    const DerNode* modulus = tree->tag == der::Sequence ? tree->firstChild : nullptr;
    if (!modulus || modulus->tag != der::Integer || modulus->contentLength <= kMinRsaModulus)
        return rc::MalformedData;
    const DerNode* exponent = modulus->nextSibling;
    if (!exponent || exponent->tag != der::Integer || exponent->contentLength == 0) return rc::MalformedData;

    // Up to 512 bytes each after the sign byte, so a 4096-bit modulus fits; kind is set only after
    // both copies succeed.
    result = copyUnsigned(modulus, key->modulus, PublicKeyRecord::IntegerCapacity, rc::BufferTooSmall,
                          &key->modulusLength);
    if (result != rc::Ok) return result;
    result = copyUnsigned(exponent, key->exponent, PublicKeyRecord::IntegerCapacity, rc::BufferTooSmall,
                          &key->exponentLength);
    if (result != rc::Ok) return result;
    key->kind = AlgorithmRsa;
    return rc::Ok;
}

// An uncompressed point 04 || X || Y after the unused-bits byte.
uint32_t readPoint(const DerNode* bitString, uint32_t algorithm, PublicKeyRecord* key)
{
    // Codes without a coordinate size, AlgorithmNone included, are refused.
    const uint32_t size = CurveCoordinateSize(algorithm);
    if (size == 0 || size > PublicKeyRecord::CoordinateCapacity) return rc::MalformedData;
    // Unused-bits byte, 04, X and Y: prime256v1 has size 32, so its content must be 66 bytes.
    // Compressed points starting with 02 or 03 are refused.
    if (bitString->contentLength != 2 * size + 2 || bitString->content[1] != 0x04) return rc::MalformedData;
    // Coordinates keep their full width, leading zero bytes included.
    copyBytes(key->x, PublicKeyRecord::CoordinateCapacity, bitString->content + 2, size);
    copyBytes(key->y, PublicKeyRecord::CoordinateCapacity, bitString->content + 2 + size, size);
    key->coordinateSize = size;
    key->kind = algorithm;
    return rc::Ok;
}

struct SignatureIntegers {
    uint8_t r[kMaxSignatureInteger];
    uint32_t rLength = 0;
    uint8_t s[kMaxSignatureInteger];
    uint32_t sLength = 0;
};

// SEQUENCE { INTEGER r, INTEGER s } of an (EC)DSA-style signature.
uint32_t readSignatureIntegers(const uint8_t* value, uint32_t length, SignatureIntegers* out)
{
    DerNode* parsed = nullptr;
    uint32_t result = ParseDerTree(value, length, &parsed);
    DerTree tree(parsed);
    if (result != rc::Ok) return result;
    const DerNode* r = tree->tag == der::Sequence ? tree->firstChild : nullptr;
    const DerNode* s = r ? r->nextSibling : nullptr;
    // Exactly two INTEGERs and nothing after them; ParseDerTree already refuses bytes after the
    // SEQUENCE.
    if (!r || !s || s->nextSibling || r->tag != der::Integer || s->tag != der::Integer)
        return rc::MalformedData;
    for (const DerNode* n : {r, s})
        if (n->contentLength < 1 || n->contentLength > kMaxSignatureInteger + 1) return rc::MalformedData;
    // Still 257 bytes after the sign byte is gone: not a signature value.
    result = copyUnsigned(r, out->r, kMaxSignatureInteger, rc::MalformedData, &out->rLength);
    if (result != rc::Ok) return result;
    return copyUnsigned(s, out->s, kMaxSignatureInteger, rc::MalformedData, &out->sLength);
}

// Zero-fills width bytes and puts the number at their end; callers ensure length is at most width.
// Example: width 32 and a 31-byte r give one leading zero byte.
void putRightAligned(uint8_t* out, uint32_t width, const uint8_t* bytes, uint32_t length)
{
    fillBytes(out, 0, width);
    copyBytes(out + width - length, length, bytes, length);
}

// Tests the given node itself without advancing: callers pass the sibling they expect next, and
// null or any other tag yields null, which breaks the chain.
const DerNode* nextWithTag(const DerNode* node, uint32_t tag)
{
    return node && node->tag == tag ? node : nullptr;
}

} // namespace

uint32_t ReadPublicKey(const DerNode* node, PublicKeyRecord* key)
{
    if (!node || !key) return rc::MissingArgument;
    if (node->tag != der::Sequence) return rc::MalformedData;
    uint32_t count = 0;
    // A SubjectPublicKeyInfo must have exactly two children, the AlgorithmIdentifier and the key
    // BIT STRING.
    for (const DerNode* child = node->firstChild; child; child = child->nextSibling) ++count;
    if (count > 2) return rc::BufferTooSmall;
    if (count < 2) return rc::MalformedData;

    uint32_t algorithm = 0;
    uint32_t hash = 0;
    uint32_t result = ReadAlgorithmIdentifier(node->firstChild, &algorithm, &hash);
    if (result != rc::Ok) return result;
    const DerNode* bitString = node->firstChild->nextSibling;
    // The first content byte of a BIT STRING counts unused bits; a key must use whole bytes, so
    // that byte must be 0.
    if (bitString->tag != der::BitString || bitString->contentLength == 0 || bitString->content[0] != 0)
        return rc::MalformedData;

    // The hash plays no part for a key. id-ecPublicKey without a known curve parameter arrives as
    // AlgorithmNone and is refused below.
    if (algorithm == AlgorithmRsa) return readRsaKey(bitString, key);
    if (algorithm == AlgorithmSm2 || (algorithm & AlgorithmCurveFlag))
        return readPoint(bitString, algorithm, key);
    return rc::MalformedData;
}

uint32_t DecodeSignatureValue(const DerNode* node, uint32_t algorithm, uint8_t* out, uint32_t* length)
{
    if (!node || !out || !length) return rc::MissingArgument;
    if (node->tag != der::BitString || node->contentLength < 1) return rc::MalformedData;
    const uint8_t* value = node->content + 1;
    const uint32_t valueLength = node->contentLength - 1;

    // RSA signatures are copied as they stand after the unused-bits byte; their length must fit
    // both SignatureCapacity and the caller's buffer.
    if (algorithm == AlgorithmRsa) {
        if (valueLength > SignatureCapacity || valueLength > *length) return rc::BufferTooSmall;
        copyBytes(out, *length, value, valueLength);
        *length = valueLength;
        return rc::Ok;
    }

    SignatureIntegers integers;
    uint32_t result = readSignatureIntegers(value, valueLength, &integers);
    if (result != rc::Ok) return result;
    // SM2 and the listed curves fix the width; for any other code, such as AlgorithmNone from
    // ecdsa-with-* without parameters, the longer integer sets it.
    uint32_t width = CurveCoordinateSize(algorithm);
    if (width != 0) {
        // Each half must fit its coordinate; a shorter one is simply a
        // smaller number and is padded like any other.
        if (integers.rLength > width || integers.sLength > width) return rc::MalformedData;
    } else {
        width = integers.rLength > integers.sLength ? integers.rLength : integers.sLength;
    }
    // Example: SM2 with a 32-byte r and a 31-byte s gives 64 bytes, with s preceded by one zero
    // byte. The largest width, 256, needs all of SignatureCapacity.
    if (2 * width > *length) return rc::BufferTooSmall;
    putRightAligned(out, width, integers.r, integers.rLength);
    putRightAligned(out + width, width, integers.s, integers.sLength);
    *length = 2 * width;
    return rc::Ok;
}

uint32_t ReadCertificate(const uint8_t* bytes, uint32_t length, CertificateInfo* info)
{
    if (!bytes || length == 0 || !info) return rc::MissingArgument;
    // Cleared first, so extensions read as absent whenever the call fails or the certificate has
    // none.
    info->extensions = ByteSpan();

    DerNode* parsed = nullptr;
    uint32_t result = ParseDerTree(bytes, length, &parsed);
    DerTree root(parsed);
    if (result != rc::Ok) return result;

    // Certificate ::= SEQUENCE { tbsCertificate, signatureAlgorithm, signatureValue }
    if (root->tag != der::Sequence) return rc::MalformedData;
    const DerNode* tbs = nextWithTag(root->firstChild, der::Sequence);
    const DerNode* signatureAlgorithm = tbs ? nextWithTag(tbs->nextSibling, der::Sequence) : nullptr;
    if (!signatureAlgorithm) return rc::MalformedData;
    uint32_t algorithm = 0;
    uint32_t hash = 0;
    result = ReadAlgorithmIdentifier(signatureAlgorithm, &algorithm, &hash);
    if (result != rc::Ok) return result;
    const DerNode* signatureValue = nextWithTag(signatureAlgorithm->nextSibling, der::BitString);
    if (!signatureValue) return rc::MalformedData;
    // Decoded only to check that the signature value is well formed; the bytes are not stored in
    // info.
    uint8_t signature[SignatureCapacity];
    uint32_t signatureLength = sizeof signature;
    result = DecodeSignatureValue(signatureValue, algorithm, signature, &signatureLength);
    if (result != rc::Ok) return result;

    // tbsCertificate: [0] version (so version 1 is refused), serialNumber,
    // signature, issuer, validity, subject, subjectPublicKeyInfo, ...
    const DerNode* version = nextWithTag(tbs->firstChild, der::Version);
    const DerNode* serial = version ? nextWithTag(version->nextSibling, der::Integer) : nullptr;
    const DerNode* innerSignature = serial ? nextWithTag(serial->nextSibling, der::Sequence) : nullptr;
    const DerNode* issuer =
        innerSignature ? nextWithTag(innerSignature->nextSibling, der::Sequence) : nullptr;
    const DerNode* validity = issuer ? nextWithTag(issuer->nextSibling, der::Sequence) : nullptr;
    const DerNode* subject = validity ? nextWithTag(validity->nextSibling, der::Sequence) : nullptr;
    const DerNode* publicKey = subject ? nextWithTag(subject->nextSibling, der::Sequence) : nullptr;
    // A missing element or a wrong tag anywhere breaks the chain here, so version and every
    // element before publicKey are non-null below.
    if (!publicKey) return rc::MalformedData;

    // Offsets into the input bytes: the serial number starts after the outer and tbs headers and
    // the whole version element. Example: two 4-byte headers 30 82 xx xx and a version A0 03 02 01
    // 02 put the serial at 13.
    uint32_t position = root->headerLength + tbs->headerLength + version->totalLength();
    // Returns the span of an element, header included, and moves position past it, so elements
    // must be passed in their input order.
    auto spanOf = [&position](const DerNode* node) {
        ByteSpan span{position, node->totalLength()};
        position += node->totalLength();
        return span;
    };
    info->serialNumber = spanOf(serial);
    // Not stored; called only to move position past the element.
    spanOf(innerSignature);
    info->issuer = spanOf(issuer);
    info->validity = spanOf(validity);
    info->subject = spanOf(subject);
    spanOf(publicKey);

    // The spans above are already written when reading the key fails.
    result = ReadPublicKey(publicKey, &info->publicKey);
    if (result != rc::Ok) return result;

    if (info->locateExtensions) {
        // issuerUniqueID [1] and subjectUniqueID [2] may stand before [3].
        const DerNode* next = publicKey->nextSibling;
        // 0x81 and 0x82 are the primitive forms of [1] and [2], 0xA1 and 0xA2 the constructed
        // ones; each is stepped over so the extensions span starts at the right offset.
        while (next && (next->tag == 0x81 || next->tag == 0x82 || next->tag == 0xA1 || next->tag == 0xA2))
            spanOf(next), next = next->nextSibling;
        if (next && next->tag == der::Extensions) info->extensions = spanOf(next);
    }
    return rc::Ok;
}
