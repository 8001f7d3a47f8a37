// Algorithm identifiers the certificate reader knows: RSA (PKCS #1), the
// Chinese SM2/SM3 family and the SEC 2 / X9.62 curves.
#include "services/CertificateReader.h"

#include "platform/ResultCodes.h"

#include <cstring>

namespace {

// One row per known OID: algorithm is an AlgorithmCode or a curve code, and hash is a HashCode.
// Rows for plain digest OIDs carry algorithm 0 and only a hash.
struct AlgorithmEntry {
    const char* oid;
    uint32_t algorithm;
    uint32_t hash;
};

// Searched linearly by exact text, so an OID that extends another, such as the SM2 signature arc
// under SM2, needs its own row. Every curve code here has the 0x100 bit that ReadPublicKey tests
// as AlgorithmCurveFlag. The SM2 encryption code 1024 lacks that bit and has no coordinate size,
// so ReadPublicKey refuses a key that carries it.
const AlgorithmEntry kAlgorithms[] = {
    {"1.2.840.113549.1.1.1", 1, HashNone},    // rsaEncryption
    {"1.3.14.3.2.26", 0, HashSha1},           // SHA-1
    {"1.2.156.10197.1.301", 2, HashNone},     // SM2
    {"1.2.156.10197.1.301.1", 2, HashNone},   // SM2 signature
    {"1.2.156.10197.1.401", 0, HashSm3},      // SM3
    {"1.2.840.113549.1.1.5", 1, HashSha1},    // sha1WithRSAEncryption
    {"1.3.14.3.2.29", 1, HashSha1},           // sha1WithRSA
    {"1.2.840.113549.1.1.4", 1, HashMd5},     // md5WithRSAEncryption
    {"1.2.840.113549.1.1.11", 1, HashSha256}, // sha256WithRSAEncryption
    {"1.2.840.113549.1.1.12", 1, HashSha384}, // sha384WithRSAEncryption
    {"1.2.840.113549.1.1.13", 1, HashSha512}, // sha512WithRSAEncryption
    {"1.2.156.10197.1.501", 2, HashSm3},      // SM2 with SM3
    {"1.2.156.10197.1.504", 1, HashSm3},      // RSA with SM3
    {"1.3.6.1.4.1.4929.1.7", 4, HashNone},
    {"1.2.156.10197.1.301.3", 1024, HashNone}, // SM2 encryption
    {"1.2.840.113549.2.5", 1, HashMd5},        // MD5
    {"2.16.840.1.101.3.4.2.1", 0, HashSha256}, // SHA-256
    {"2.16.840.1.101.3.4.2.2", 0, HashSha384}, // SHA-384
    {"2.16.840.1.101.3.4.2.3", 0, HashSha512}, // SHA-512
    {"1.2.840.10045.2.1", 3, HashNone},        // id-ecPublicKey
    {"1.3.132.0.31", 0x111, HashNone},         // secp192k1
    {"1.2.840.10045.3.1.1", 0x101, HashNone},  // prime192v1
    {"1.3.132.0.32", 0x112, HashNone},         // secp224k1
    {"1.3.132.0.33", 0x102, HashNone},         // secp224r1
    {"1.3.132.0.10", 0x113, HashNone},         // secp256k1
    {"1.2.840.10045.3.1.7", 0x103, HashNone},  // prime256v1
    {"1.3.132.0.34", 0x104, HashNone},         // secp384r1
    {"1.3.132.0.35", 0x105, HashNone},         // secp521r1
    {"1.2.840.10045.4.1", 3, HashSha1},        // ecdsa-with-SHA1
    {"1.2.840.10045.4.3.2", 3, HashSha256},    // ecdsa-with-SHA256
    {"1.2.840.10045.4.3.3", 3, HashSha384},    // ecdsa-with-SHA384
    {"1.2.840.10045.4.3.4", 3, HashSha512},    // ecdsa-with-SHA512
};

struct CurveEntry {
    uint32_t algorithm;
    uint32_t size;
};

// Bytes per coordinate, which DecodeSignatureValue also uses as the width of each signature half;
// a code not listed gives 0.
const CurveEntry kCurveSizes[] = {
    {AlgorithmSm2, 32}, {0x101, 24}, {0x102, 28}, {0x103, 32}, {0x104, 48},
    {0x105, 66},        {0x111, 24}, {0x112, 29}, {0x113, 32},
};

uint32_t oidCodes(const DerNode* node, uint32_t* algorithm, uint32_t* hash)
{
    // 65 bytes hold the 64 characters ObjectIdText allows plus the terminator.
    char dotted[65];
    const uint32_t result = ObjectIdText(node, dotted, sizeof dotted);
    if (result != rc::Ok) return result;
    return LookupAlgorithm(dotted, algorithm, hash);
}

} // namespace

// The first row with identical text wins; on any failure both outputs are left as they were.
uint32_t LookupAlgorithm(const char* dottedOid, uint32_t* algorithm, uint32_t* hash)
{
    if (!dottedOid || !algorithm || !hash) return rc::MissingArgument;
    for (const AlgorithmEntry& entry : kAlgorithms) {
        if (std::strcmp(entry.oid, dottedOid) == 0) {
            *algorithm = entry.algorithm;
            *hash = entry.hash;
            return rc::Ok;
        }
    }
    return rc::MalformedData;
}

uint32_t CurveCoordinateSize(uint32_t algorithm)
{
    for (const CurveEntry& entry : kCurveSizes)
        if (entry.algorithm == algorithm) return entry.size;
    return 0;
}

uint32_t ReadAlgorithmIdentifier(const DerNode* node, uint32_t* algorithm, uint32_t* hash)
{
    if (!node || !algorithm || !hash) return rc::MissingArgument;
    // The OID must be the first child of the SEQUENCE; a further child is looked at only for
    // id-ecPublicKey.
    if (node->tag != der::Sequence || !node->firstChild) return rc::MalformedData;
    uint32_t result = oidCodes(node->firstChild, algorithm, hash);
    if (result != rc::Ok) return result;
    // Every algorithm but 3 is final here; for 3 the curve OID replaces it, while the hash from
    // the first OID is kept.
    if (*algorithm != AlgorithmEcPublicKey) return rc::Ok;

    // id-ecPublicKey and ecdsa-with-*: the parameter names the curve (or SM2).
    const DerNode* parameter = node->firstChild->nextSibling;
    // An absent or non-OID parameter, as with ecdsa-with-SHA256 in a signatureAlgorithm, yields
    // AlgorithmNone rather than an error; DecodeSignatureValue then sizes the halves by the longer
    // integer.
    if (!parameter || parameter->tag != der::ObjectId) {
        *algorithm = AlgorithmNone;
        return rc::Ok;
    }
    uint32_t parameterHash = 0;
    // The curve row's hash is discarded; an unknown curve OID fails with MalformedData and leaves
    // *algorithm at 3.
    return oidCodes(parameter, algorithm, &parameterHash);
}
