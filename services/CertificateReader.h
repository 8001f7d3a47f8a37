#pragma once
#include <cstdint>
#include <memory>

// Reader of DER-encoded X.509 certificates: a tree of the DER elements, the
// fixed certificate structure, the public key and a normalized signature.
// Input is untrusted: every length is checked against the bytes it came with.

// One DER element. A tree owns its nodes and their content copies.
struct DerNode {
    uint32_t tag = 0; // 1 or 2 identifier bytes, big-endian
    bool constructed = false;
    uint32_t headerLength = 0; // tag bytes + minimal length encoding
    uint32_t contentLength = 0;
    uint8_t* content = nullptr; // private copy
    DerNode* firstChild = nullptr;
    DerNode* nextSibling = nullptr;
    DerNode* parent = nullptr;

    uint32_t totalLength() const { return headerLength + contentLength; }
};

// Frees a node, its children and its following siblings.
void FreeDerTree(DerNode* root);

struct DerTreeDeleter {
    void operator()(DerNode* root) const { FreeDerTree(root); }
};
using DerTree = std::unique_ptr<DerNode, DerTreeDeleter>;

namespace der {
constexpr uint32_t Integer = 0x02;
constexpr uint32_t BitString = 0x03;
constexpr uint32_t ObjectId = 0x06;
constexpr uint32_t Sequence = 0x30;
constexpr uint32_t Version = 0xA0;    // [0] EXPLICIT
constexpr uint32_t Extensions = 0xA3; // [3] EXPLICIT
// Deeper nesting than any certificate needs is refused, so hostile input
// cannot exhaust the stack.
constexpr uint32_t MaxDepth = 32;
} // namespace der

// The input must be exactly one element; 0xE0600003 otherwise. Lengths must
// use their minimal encoding (0x81..0x83 forms only).
uint32_t ParseDerTree(const uint8_t* bytes, uint32_t length, DerNode** root);

// Dotted text of an OBJECT IDENTIFIER node (at most 64 characters).
uint32_t ObjectIdText(const DerNode* node, char* text, uint32_t capacity);

enum AlgorithmCode : uint32_t {
    AlgorithmNone = 0,
    AlgorithmRsa = 1,
    AlgorithmSm2 = 2,
    AlgorithmEcPublicKey = 3,
    AlgorithmCurveFlag = 0x100,
};

enum HashCode : uint32_t {
    HashNone = 0,
    HashMd5 = 0x80000001,
    HashSha1 = 0x80000002,
    HashSha256 = 0x80000003,
    HashSha384 = 0x80000004,
    HashSha512 = 0x80000005,
    HashSm3 = 0x80000006,
};

// Codes of a dotted OID; 0xE0600003 for one the reader does not know.
uint32_t LookupAlgorithm(const char* dottedOid, uint32_t* algorithm, uint32_t* hash);

// Bytes per coordinate of an SM2 or curve code, 0 for any other code.
uint32_t CurveCoordinateSize(uint32_t algorithm);

uint32_t ReadAlgorithmIdentifier(const DerNode* node, uint32_t* algorithm, uint32_t* hash);

struct PublicKeyRecord {
    static constexpr uint32_t IntegerCapacity = 512;
    static constexpr uint32_t CoordinateCapacity = 66;

    uint32_t kind = 0; // AlgorithmCode: 1 RSA, 2 SM2 or a curve code
    uint8_t modulus[IntegerCapacity] = {};
    uint32_t modulusLength = 0;
    uint8_t exponent[IntegerCapacity] = {};
    uint32_t exponentLength = 0;
    uint32_t coordinateSize = 0;
    uint8_t x[CoordinateCapacity] = {};
    uint8_t y[CoordinateCapacity] = {};
};

// A SubjectPublicKeyInfo node into `key`.
uint32_t ReadPublicKey(const DerNode* node, PublicKeyRecord* key);

constexpr uint32_t SignatureCapacity = 512;

// The signature BIT STRING in normalized form: RSA unchanged, (EC)DSA as
// r followed by s, each right-aligned. `length` is in: capacity, out: bytes.
uint32_t DecodeSignatureValue(const DerNode* node, uint32_t algorithm, uint8_t* out, uint32_t* length);

struct ByteSpan {
    uint32_t start = 0;
    uint32_t length = 0; // header included; 0 for none
};

struct CertificateInfo {
    bool locateExtensions = false; // input
    ByteSpan issuer;
    ByteSpan subject;
    ByteSpan serialNumber;
    ByteSpan validity;
    PublicKeyRecord publicKey;
    ByteSpan extensions;
};

uint32_t ReadCertificate(const uint8_t* bytes, uint32_t length, CertificateInfo* info);
