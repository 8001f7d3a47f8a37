/*
 * Tests the DER reader from the bottom up. ParseDerTree turns bytes into a linked tree of DerNode
 * that a DerTree owns. ObjectIdText, ReadAlgorithmIdentifier, ReadPublicKey and
 * DecodeSignatureValue each read one node of that tree, and ReadCertificate runs the whole path
 * from raw bytes into a CertificateInfo. Synthetic inputs are built with hex, tlv and cat so that
 * each case pins one encoding rule. Real certificates from the certs folder are checked against
 * CryptoAPI's decoding of the same bytes and against random damage.
 */
#include "services/CertificateReader.h"
#include "platform/ResultCodes.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes readFixture(const char* name)
{
    Bytes data;
    std::string path = std::string("certs\\") + name;
    // Binary mode keeps the Windows C runtime from translating CR/LF bytes inside DER data.
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + n);
        std::fclose(f);
    }
    return data;
}

// Converts hex text two digits at a time and skips single spaces, so "3008020105300301 01FF" gives
// 10 bytes. The loop needs both p[0] and p[1], so a lone final character such as a trailing
// newline is dropped rather than parsed.
Bytes hex(const char* text)
{
    Bytes out;
    for (const char* p = text; p[0] && p[1];) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        out.push_back(uint8_t(std::stoul(std::string(p, 2), nullptr, 16)));
        p += 2;
    }
    return out;
}

// One DER element with a minimal length.
Bytes tlv(uint32_t tag, const Bytes& content)
{
    Bytes out;
    // Tags above 0xFF are written high byte first, so 0xBF22 becomes BF 22 as a two-byte tag.
    if (tag > 0xFF) out.push_back(uint8_t(tag >> 8));
    out.push_back(uint8_t(tag));
    // Picks the shortest length form. Under 0x80 it uses one byte, up to 0xFF it uses 81 nn, and
    // beyond that 82 hi lo; for example, 200 content bytes get 81 C8 and 40000 get 82 9C 40.
    const size_t n = content.size();
    if (n < 0x80)
        out.push_back(uint8_t(n));
    else if (n < 0x100)
        out.insert(out.end(), {0x81, uint8_t(n)});
    else
        out.insert(out.end(), {0x82, uint8_t(n >> 8), uint8_t(n)});
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

// Joins encoded pieces in order, mostly to build the content of a constructed element from its
// children.
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes filled(size_t n, uint8_t value)
{
    return Bytes(n, value);
}

// Hands the parsed root to the DerTree through reset. This frees any tree left from an earlier
// call on the same object, which several tests rely on when they reuse one tree. The root starts
// null, so a failed parse that sets nothing leaves the tree empty.
uint32_t parse(const Bytes& data, DerTree& tree)
{
    DerNode* root = nullptr;
    // The size is narrowed to uint32_t; every input here is far below 4 GiB.
    const uint32_t result = ParseDerTree(data.data(), uint32_t(data.size()), &root);
    tree.reset(root);
    return result;
}

// Each constant is a complete OBJECT IDENTIFIER element (tag 06) shared by the algorithm, key and
// certificate tests. The DottedText test confirms the text of kOidRsa, kOidSm2 and kOidP384.
const Bytes kOidRsa = tlv(6, hex("2A864886F70D010101"));
const Bytes kOidEcPublicKey = tlv(6, hex("2A8648CE3D0201"));
const Bytes kOidP256 = tlv(6, hex("2A8648CE3D030107"));
const Bytes kOidP384 = tlv(6, hex("2B81040022"));
const Bytes kOidSm2 = tlv(6, hex("2A811CCF5501822D"));
const Bytes kOidSm2WithSm3 = tlv(6, hex("2A811CCF55018375"));
const Bytes kOidEcdsaSha256 = tlv(6, hex("2A8648CE3D040302"));
const Bytes kOidUnknown = tlv(6, hex("2A864886F70D01010E")); // sha224WithRSAEncryption
const Bytes kOidTag4 = tlv(6, hex("2B0601040186410107"));    // 1.3.6.1.4.1.4929.1.7
// An empty NULL element, 05 00. It serves as the RSA parameter and as a parameter that is not an
// OID.
const Bytes kNull = tlv(5, {});

} // namespace

TEST(DerTree, HeaderFormsAndExactFit)
{
    struct Case {
        const char* name;
        Bytes input;
        uint32_t result;
    };
    // The rows set the parser's rules. The input must be exactly one element with nothing left
    // over, and children must fill their parent exactly. Lengths must use the shortest form: 04 82
    // 00 80 fails because 0x80 fits 81 80. Indefinite (80) and four-byte (84) lengths fail, while
    // a three-byte 83 length succeeds.
    const Case cases[] = {
        {"empty input", {}, rc::MalformedData},
        {"empty sequence", hex("3000"), rc::Ok},
        {"one integer", hex("3003020105"), rc::Ok},
        {"truncated content", hex("3004020105"), rc::MalformedData},
        {"truncated header", hex("30"), rc::MalformedData},
        {"trailing byte", hex("300302010500"), rc::MalformedData},
        {"indefinite length", hex("30800201050000"), rc::MalformedData},
        {"four length bytes", hex("308400000003020105"), rc::MalformedData},
        {"length 0xFF", hex("30FF"), rc::MalformedData},
        {"0x81 form shorter than needed", hex("308103020105"), rc::MalformedData},
        {"0x82 form for a short length", cat({hex("04820080"), filled(0x80, 7)}), rc::MalformedData},
        {"0x81 form", cat({hex("048180"), filled(0x80, 7)}), rc::Ok},
        {"0x82 form", cat({hex("04820100"), filled(0x100, 7)}), rc::Ok},
        {"0x83 form", cat({hex("0483010000"), filled(0x10000, 7)}), rc::Ok},
        {"0x83 length runs past the input", cat({hex("0483010000"), filled(0xFFFF, 7)}), rc::MalformedData},
        {"children leave a byte over", hex("30040201050A"), rc::MalformedData},
        {"child runs past its parent", hex("3003020501"), rc::MalformedData},
        {"bad length inside a child", hex("30053080020100"), rc::MalformedData},
        {"two-byte tag", hex("1F2201AA"), rc::Ok},
        {"two-byte tag without its second byte", hex("1F"), rc::MalformedData},
    };
    for (const Case& c : cases) {
        DerTree tree;
        EXPECT_EQ(c.result, parse(c.input, tree)) << c.name;
        // A failure must leave no tree, and a success must leave one.
        EXPECT_EQ(c.result == rc::Ok, tree != nullptr) << c.name;
    }
}

TEST(DerTree, NodesLinkChildrenInOrder)
{
    DerTree tree;
    // Here an 8-byte SEQUENCE holds INTEGER 5 and an inner SEQUENCE holding 01 01 FF. headerLength
    // counts the tag and length bytes (2), while contentLength counts only the 8 content bytes.
    ASSERT_EQ(rc::Ok, parse(hex("3008020105300301 01FF"), tree));
    const DerNode* root = tree.get();
    EXPECT_EQ(0x30u, root->tag);
    EXPECT_TRUE(root->constructed);
    EXPECT_EQ(2u, root->headerLength);
    EXPECT_EQ(8u, root->contentLength);
    const DerNode* integer = root->firstChild;
    ASSERT_NE(nullptr, integer);
    EXPECT_EQ(2u, integer->tag);
    EXPECT_FALSE(integer->constructed);
    EXPECT_EQ(0x05, integer->content[0]);
    EXPECT_EQ(root, integer->parent);
    const DerNode* inner = integer->nextSibling;
    ASSERT_NE(nullptr, inner);
    EXPECT_TRUE(inner->constructed);
    EXPECT_EQ(nullptr, inner->nextSibling);
    ASSERT_NE(nullptr, inner->firstChild);
    EXPECT_EQ(0xFF, inner->firstChild->content[0]);
    EXPECT_EQ(inner, inner->firstChild->parent);

    // BF has the constructed bit, so the INTEGER inside becomes firstChild. The two tag bytes plus
    // the length byte 03 make a 3-byte header.
    ASSERT_EQ(rc::Ok, parse(hex("BF22 03 020107"), tree));
    EXPECT_EQ(0xBF22u, tree->tag);
    EXPECT_EQ(3u, tree->headerLength);
    ASSERT_NE(nullptr, tree->firstChild);
    EXPECT_EQ(7, tree->firstChild->content[0]);

    // 200 content bytes need the 81 C8 length form, so this header is also 3 bytes.
    ASSERT_EQ(rc::Ok, parse(cat({hex("0481C8"), filled(200, 1)}), tree));
    EXPECT_EQ(3u, tree->headerLength);
}

TEST(DerTree, NestingIsBounded)
{
    auto nested = [](int depth) {
        Bytes data = hex("0500");
        // Each pass wraps the previous data in one more SEQUENCE around the inner NULL, and tlv
        // moves to 81 or 82 length forms as the data grows.
        for (int i = 0; i < depth; ++i) data = tlv(0x30, data);
        return data;
    };
    DerTree tree;
    EXPECT_EQ(rc::Ok, parse(nested(20), tree));
    // 20 levels pass and 2000 are refused, so the parser limits depth somewhere between the two.
    EXPECT_EQ(rc::MalformedData, parse(nested(2000), tree));
    // A long flat run of siblings is fine and is freed without deep recursion.
    Bytes flat;
    // 20000 NULL elements make 40000 content bytes in a single SEQUENCE, one level deep.
    for (int i = 0; i < 20000; ++i) flat.insert(flat.end(), {0x05, 0x00});
    EXPECT_EQ(rc::Ok, parse(tlv(0x30, flat), tree));
}

TEST(DerObjectId, DottedText)
{
    struct Case {
        Bytes node;
        uint32_t result;
        const char* text;
    };
    const Case cases[] = {
        {kOidRsa, rc::Ok, "1.2.840.113549.1.1.1"},
        {kOidSm2, rc::Ok, "1.2.156.10197.1.301"},
        {kOidP384, rc::Ok, "1.3.132.0.34"},
        {tlv(6, hex("550403")), rc::Ok, "2.5.4.3"},
        {tlv(6, hex("608648016503040201")), rc::Ok, "2.16.840.1.101.3.4.2.1"},
        {tlv(6, hex("2A86")), rc::MalformedData, ""}, // last arc unfinished
        {tlv(6, {}), rc::MalformedData, ""},
        {tlv(4, hex("2A03")), rc::MalformedData, ""},                        // not an OID
        {tlv(6, hex("2A8FFFFFFFFF7F")), rc::MalformedData, ""},              // arc beyond 32 bits
        {tlv(6, cat({hex("2A"), filled(40, 0x7F)})), rc::MalformedData, ""}, // over 64 characters
    };
    for (const Case& c : cases) {
        DerTree tree;
        // Every row, even a bad OID, must be well-formed DER, so each expected failure comes from
        // ObjectIdText itself.
        ASSERT_EQ(rc::Ok, parse(c.node, tree));
        // The buffer holds 64 characters plus the terminator. In the 40 × 7F row, each 7F byte is
        // a complete arc 127, so the text would be "1.2" plus 40 copies of ".127", 163 characters
        // in all.
        char text[65] = "x";
        EXPECT_EQ(c.result, ObjectIdText(tree.get(), text, sizeof text)) << c.text;
        if (c.result == rc::Ok) {
            EXPECT_STREQ(c.text, text);
        }
    }
}

TEST(DerAlgorithm, IdentifierCodes)
{
    struct Case {
        const char* name;
        Bytes node;
        uint32_t result;
        uint32_t algorithm;
        uint32_t hash;
    };
    // Key OIDs give an algorithm code and hash 0, while the signature OIDs here also set a hash
    // code. After ecdsa-with-SHA256, a parameter that is not an OID is ignored. After
    // id-ecPublicKey, an unknown curve OID fails the whole identifier.
    const Case cases[] = {
        {"rsaEncryption", tlv(0x30, cat({kOidRsa, kNull})), rc::Ok, 1, 0},
        {"P-256 key", tlv(0x30, cat({kOidEcPublicKey, kOidP256})), rc::Ok, 0x103, 0},
        {"SM2 curve key", tlv(0x30, cat({kOidEcPublicKey, kOidSm2})), rc::Ok, 2, 0},
        {"ecdsa-with-SHA256 without parameters", tlv(0x30, kOidEcdsaSha256), rc::Ok, 0, 0x80000003},
        {"ecdsa parameter not an OID", tlv(0x30, cat({kOidEcdsaSha256, kNull})), rc::Ok, 0, 0x80000003},
        {"SM2 with SM3", tlv(0x30, kOidSm2WithSm3), rc::Ok, 2, 0x80000006},
        {"curve parameter unknown", tlv(0x30, cat({kOidEcPublicKey, kOidUnknown})), rc::MalformedData, 0, 0},
        {"unknown algorithm", tlv(0x30, kOidUnknown), rc::MalformedData, 0, 0},
        {"empty sequence", tlv(0x30, {}), rc::MalformedData, 0, 0},
        {"not a sequence", tlv(0x31, kOidRsa), rc::MalformedData, 0, 0},
        {"first element not an OID", tlv(0x30, kNull), rc::MalformedData, 0, 0},
    };
    for (const Case& c : cases) {
        DerTree tree;
        ASSERT_EQ(rc::Ok, parse(c.node, tree)) << c.name;
        // Both outputs start at 0xFFFF, so a passing case proves the reader wrote them, including
        // the zeros.
        uint32_t algorithm = 0xFFFF, hash = 0xFFFF;
        EXPECT_EQ(c.result, ReadAlgorithmIdentifier(tree.get(), &algorithm, &hash)) << c.name;
        if (c.result != rc::Ok) continue;
        EXPECT_EQ(c.algorithm, algorithm) << c.name;
        EXPECT_EQ(c.hash, hash) << c.name;
    }
}

TEST(DerAlgorithm, CoordinateSizes)
{
    // Each row pairs an algorithm code with its expected coordinate size in bytes. Codes 1, 3 and
    // 0x100 give 0.
    const uint32_t table[][2] = {{2, 32},     {0x101, 24}, {0x102, 28}, {0x103, 32}, {0x104, 48}, {0x105, 66},
                                 {0x111, 24}, {0x112, 29}, {0x113, 32}, {1, 0},      {3, 0},      {0x100, 0}};
    for (const auto& row : table) EXPECT_EQ(row[1], CurveCoordinateSize(row[0])) << std::hex << row[0];
}

TEST(DerPublicKey, KeyRules)
{
    // Builds BIT STRING content from an unused-bits byte 00, the form byte (04 by default) and
    // then x filled with 0x11 and y with 0x22. The distinct fills let the checks below see each
    // coordinate land in key.x and key.y.
    auto point = [](size_t coordinate, uint8_t form = 0x04) {
        return cat({Bytes{0x00, form}, filled(coordinate, 0x11), filled(coordinate, 0x22)});
    };
    // Builds a SEQUENCE of modulus and exponent INTEGERs behind a zero unused-bits byte. The
    // modulus is a 00 sign byte plus modulusBytes-1 bytes of C3. So 130 gives 129 value bytes, 128
    // gives only 127, which is rejected, and 600 gives 599, over the 512-byte limit.
    auto rsaKey = [](size_t modulusBytes, const Bytes& exponent) {
        Bytes inner =
            tlv(0x30, cat({tlv(2, cat({Bytes{0x00}, filled(modulusBytes - 1, 0xC3)})), tlv(2, exponent)}));
        return cat({Bytes{0x00}, inner});
    };
    // Wraps the algorithm content in a SEQUENCE and the key in a BIT STRING, both inside an outer
    // SEQUENCE.
    auto spki = [](const Bytes& algorithm, const Bytes& bitString) {
        return tlv(0x30, cat({tlv(0x30, algorithm), tlv(3, bitString)}));
    };
    const Bytes sm2Point = point(32);
    // Drops the last y byte, leaving 65 of the 66 bytes that point(32) produces.
    const Bytes shortPoint(sm2Point.begin(), sm2Point.end() - 1);
    Bytes unusedBits = sm2Point;
    // A nonzero unused-bits count must be refused even though the key bytes are whole.
    unusedBits[0] = 0x01;
    struct Case {
        const char* name;
        Bytes node;
        uint32_t result;
        uint32_t kind;
        uint32_t coordinate;
    };
    // The rows also fix which code each failure gives. A modulus over 512 bytes and a third
    // element in the outer SEQUENCE give BufferTooSmall; every other shape error here gives
    // MalformedData.
    const Case cases[] = {
        {"SM2 OID itself", spki(kOidSm2, point(32)), rc::Ok, 2, 32},
        {"SM2 as curve", spki(cat({kOidEcPublicKey, kOidSm2}), point(32)), rc::Ok, 2, 32},
        {"P-384", spki(cat({kOidEcPublicKey, kOidP384}), point(48)), rc::Ok, 0x104, 48},
        {"SM2 point too short", spki(kOidSm2, shortPoint), rc::MalformedData, 0, 0},
        {"SM2 compressed point", spki(kOidSm2, point(32, 0x02)), rc::MalformedData, 0, 0},
        {"P-256 coordinates of P-384", spki(cat({kOidEcPublicKey, kOidP256}), point(48)), rc::MalformedData,
         0, 0},
        {"unused bits not zero", spki(kOidSm2, unusedBits), rc::MalformedData, 0, 0},
        {"RSA 1032-bit modulus", spki(cat({kOidRsa, kNull}), rsaKey(130, hex("010001"))), rc::Ok, 1, 0},
        {"RSA 1024-bit modulus without sign byte", spki(cat({kOidRsa, kNull}), rsaKey(128, hex("03"))),
         rc::MalformedData, 0, 0},
        {"RSA empty exponent", spki(cat({kOidRsa, kNull}), rsaKey(130, {})), rc::MalformedData, 0, 0},
        {"RSA key too short", spki(cat({kOidRsa, kNull}), filled(100, 0)), rc::MalformedData, 0, 0},
        {"RSA modulus over 512 bytes", spki(cat({kOidRsa, kNull}), rsaKey(600, hex("03"))),
         rc::BufferTooSmall, 0, 0},
        {"curve without parameter", spki(kOidEcPublicKey, point(32)), rc::MalformedData, 0, 0},
        {"algorithm code 4", spki(kOidTag4, point(32)), rc::MalformedData, 0, 0},
        {"only the algorithm", tlv(0x30, tlv(0x30, kOidSm2)), rc::MalformedData, 0, 0},
        {"three elements", tlv(0x30, cat({tlv(0x30, kOidSm2), tlv(3, point(32)), kNull})), rc::BufferTooSmall,
         0, 0},
        {"key not a BIT STRING", tlv(0x30, cat({tlv(0x30, kOidSm2), tlv(4, point(32))})), rc::MalformedData,
         0, 0},
    };
    for (const Case& c : cases) {
        DerTree tree;
        ASSERT_EQ(rc::Ok, parse(c.node, tree)) << c.name;
        PublicKeyRecord key;
        EXPECT_EQ(c.result, ReadPublicKey(tree.get(), &key)) << c.name;
        if (c.result != rc::Ok) continue;
        EXPECT_EQ(c.kind, key.kind) << c.name;
        EXPECT_EQ(c.coordinate, key.coordinateSize) << c.name;
        // Only the 1032-bit row is an accepted RSA key. Its 130 encoded modulus bytes lose the 00
        // sign byte, leaving 129.
        if (c.kind == 1) {
            EXPECT_EQ(129u, key.modulusLength) << "sign byte removed";
            EXPECT_EQ(Bytes(129, 0xC3), Bytes(key.modulus, key.modulus + key.modulusLength));
            EXPECT_EQ(hex("010001"), Bytes(key.exponent, key.exponent + key.exponentLength));
        } else {
            EXPECT_EQ(Bytes(c.coordinate, 0x11), Bytes(key.x, key.x + c.coordinate)) << c.name;
            EXPECT_EQ(Bytes(c.coordinate, 0x22), Bytes(key.y, key.y + c.coordinate)) << c.name;
        }
    }
}

TEST(DerSignature, NormalizedValue)
{
    auto integer = [](const Bytes& value) { return tlv(2, value); };
    auto ecSignature = [](const Bytes& r, const Bytes& s) {
        return cat({Bytes{0x00}, tlv(0x30, cat({r, s}))});
    };
    // The first byte 0x81 has its high bit set, so DER needs the 00 sign byte. The decoded r keeps
    // only the 32 value bytes.
    const Bytes r32 = cat({Bytes{0x00}, filled(32, 0x81)}); // sign byte + 32
    const Bytes s31 = filled(31, 0x22);
    struct Case {
        const char* name;
        uint32_t algorithm;
        Bytes bitString;
        uint32_t result;
        Bytes expected;
    };
    // RSA content is copied unchanged after the unused-bits byte. EC halves lose their sign byte
    // and are left-padded with zeros. With a curve code they pad to its coordinate size, so P-384
    // turns 05 and 0006 into two 48-byte halves. With code 0 they pad to the longer half, so
    // 010203 and 0405 become 010203 000405.
    const Case cases[] = {
        {"RSA value unchanged", 1, cat({Bytes{0x00}, hex("0102030405")}), rc::Ok, hex("0102030405")},
        {"RSA over 512 bytes", 1, cat({Bytes{0x00}, filled(513, 9)}), rc::BufferTooSmall, {}},
        {"SM2 right-aligned into 32", 2, ecSignature(integer(r32), integer(s31)), rc::Ok,
         cat({filled(32, 0x81), Bytes{0x00}, filled(31, 0x22)})},
        {"P-256 half longer than 32",
         0x103,
         ecSignature(integer(filled(33, 0x11)), integer(s31)),
         rc::MalformedData,
         {}},
        {"P-384 pads both halves", 0x104, ecSignature(integer(hex("05")), integer(hex("0006"))), rc::Ok,
         cat({filled(47, 0), hex("05"), filled(47, 0), hex("06")})},
        {"no curve: padded to the longer", 0, ecSignature(integer(hex("010203")), integer(hex("0405"))),
         rc::Ok, hex("010203 000405")},
        {"integer of 258 bytes",
         0,
         ecSignature(integer(filled(258, 1)), integer(hex("01"))),
         rc::MalformedData,
         {}},
        {"257 bytes without a sign byte",
         0,
         ecSignature(integer(filled(257, 1)), integer(hex("01"))),
         rc::MalformedData,
         {}},
        {"257 bytes with a sign byte", 0,
         ecSignature(integer(cat({Bytes{0}, filled(256, 0x80)})), integer(hex("01"))), rc::Ok,
         cat({filled(256, 0x80), filled(255, 0), hex("01")})},
        {"empty integer", 0, ecSignature(integer({}), integer(hex("01"))), rc::MalformedData, {}},
        {"three integers",
         0,
         cat({Bytes{0}, tlv(0x30, cat({integer(hex("01")), integer(hex("01")), integer(hex("01"))}))}),
         rc::MalformedData,
         {}},
        {"not a sequence", 2, cat({Bytes{0}, integer(hex("01"))}), rc::MalformedData, {}},
        {"empty BIT STRING", 1, {}, rc::MalformedData, {}},
    };
    for (const Case& c : cases) {
        DerTree tree;
        // Each row's content is wrapped as a BIT STRING. Even empty content parses as 03 00, so
        // the decoder itself must refuse it.
        ASSERT_EQ(rc::Ok, parse(tlv(3, c.bitString), tree)) << c.name;
        uint8_t out[SignatureCapacity];
        // length goes in as the buffer size and comes back as the number of bytes written; the
        // check slices out with it.
        uint32_t length = sizeof out;
        EXPECT_EQ(c.result, DecodeSignatureValue(tree.get(), c.algorithm, out, &length)) << c.name;
        if (c.result == rc::Ok) {
            EXPECT_EQ(c.expected, Bytes(out, out + length)) << c.name;
        }
    }
    DerTree integerNode;
    ASSERT_EQ(rc::Ok, parse(integer(hex("01")), integerNode));
    uint8_t out[SignatureCapacity];
    uint32_t length = sizeof out;
    // A bare INTEGER in place of a BIT STRING is refused, even for RSA.
    EXPECT_EQ(rc::MalformedData, DecodeSignatureValue(integerNode.get(), 1, out, &length));
}

TEST(Certificate, GeneratedCertificates)
{
    struct Case {
        const char* file;
        uint32_t result;
        uint32_t kind;
    };
    const Case cases[] = {
        {"rsa2048.der", rc::Ok, 1}, {"store-rsa1.der", rc::Ok, 1},        {"p256.der", rc::Ok, 0x103},
        {"sm2-1.der", rc::Ok, 2},   {"rsa512.der", rc::MalformedData, 0}, {"v1.der", rc::MalformedData, 0},
    };
    for (const Case& c : cases) {
        const Bytes data = readFixture(c.file);
        ASSERT_FALSE(data.empty()) << c.file;
        CertificateInfo info;
        // Extensions are located only when asked, so this test turns the option on.
        info.locateExtensions = true;
        EXPECT_EQ(c.result, ReadCertificate(data.data(), uint32_t(data.size()), &info)) << c.file;
        if (c.result == rc::Ok) {
            EXPECT_EQ(c.kind, info.publicKey.kind) << c.file;
        }
    }
}

// The spans and the key agree with what CryptoAPI decodes from the same bytes.
TEST(Certificate, SpansAndKeyMatchCryptoApi)
{
    for (const char* file : {"rsa2048.der", "p256.der", "sm2-1.der"}) {
        const Bytes data = readFixture(file);
        ASSERT_FALSE(data.empty()) << file;
        CertificateInfo info;
        info.locateExtensions = true;
        ASSERT_EQ(rc::Ok, ReadCertificate(data.data(), uint32_t(data.size()), &info)) << file;
        PCCERT_CONTEXT context =
            CertCreateCertificateContext(X509_ASN_ENCODING, data.data(), DWORD(data.size()));
        ASSERT_NE(nullptr, context) << file;
        const CERT_INFO* ci = context->pCertInfo;
        auto span = [&data](const ByteSpan& s) {
            return Bytes(data.begin() + s.start, data.begin() + s.start + s.length);
        };
        auto blob = [](const BYTE* p, DWORD n) { return Bytes(p, p + n); };
        EXPECT_EQ(blob(ci->Issuer.pbData, ci->Issuer.cbData), span(info.issuer)) << file;
        EXPECT_EQ(blob(ci->Subject.pbData, ci->Subject.cbData), span(info.subject)) << file;
        // The span covers the whole serialNumber INTEGER. Skipping its tag and one-byte length
        // leaves the big-endian value that is compared after reversal.
        Bytes serial = span(info.serialNumber);
        ASSERT_GE(serial.size(), 3u);
        Bytes serialValue(serial.begin() + 2, serial.end());
        std::reverse(serialValue.begin(), serialValue.end()); // CryptoAPI keeps it little-endian
        EXPECT_EQ(blob(ci->SerialNumber.pbData, ci->SerialNumber.cbData), serialValue) << file;
        const Bytes validity = span(info.validity);
        EXPECT_EQ(0x30, validity[0]);
        // The validity span is the whole SEQUENCE with a one-byte length, so its size is that
        // length plus 2.
        EXPECT_EQ(2u + validity[1], validity.size()) << file;
        // With locateExtensions set, the span starts at the A3 context tag that wraps the
        // extensions.
        EXPECT_EQ(0xA3, data[info.extensions.start]) << file;
        EXPECT_EQ(ci->cExtension > 0, info.extensions.length > 0) << file;

        const CRYPT_BIT_BLOB& key = ci->SubjectPublicKeyInfo.PublicKey;
        if (info.publicKey.kind == 1) {
            BYTE* decoded = nullptr;
            DWORD size = 0;
            // With RSA_CSP_PUBLICKEYBLOB, CryptoAPI lays out a BLOBHEADER, then an RSAPUBKEY, then
            // the modulus of bitlen/8 bytes in little-endian order. CRYPT_DECODE_ALLOC_FLAG means
            // the buffer is released with LocalFree.
            ASSERT_TRUE(CryptDecodeObjectEx(X509_ASN_ENCODING, RSA_CSP_PUBLICKEYBLOB, key.pbData, key.cbData,
                                            CRYPT_DECODE_ALLOC_FLAG, nullptr, &decoded, &size));
            const RSAPUBKEY* rsa = reinterpret_cast<const RSAPUBKEY*>(decoded + sizeof(BLOBHEADER));
            Bytes modulus(decoded + sizeof(BLOBHEADER) + sizeof(RSAPUBKEY),
                          decoded + sizeof(BLOBHEADER) + sizeof(RSAPUBKEY) + rsa->bitlen / 8);
            // Reversing the modulus makes it big-endian like the reader's modulus.
            std::reverse(modulus.begin(), modulus.end());
            EXPECT_EQ(modulus,
                      Bytes(info.publicKey.modulus, info.publicKey.modulus + info.publicKey.modulusLength));
            uint32_t exponent = 0;
            // Folds the big-endian exponent bytes into one number to compare with pubexp; 01 00 01
            // gives 65537.
            for (uint32_t i = 0; i < info.publicKey.exponentLength; ++i)
                exponent = exponent << 8 | info.publicKey.exponent[i];
            EXPECT_EQ(rsa->pubexp, exponent);
            LocalFree(decoded);
        } else {
            const uint32_t c = info.publicKey.coordinateSize;
            // CryptoAPI keeps the EC key as 04, x, y, so cbData is 2c+1 and x starts one byte in.
            ASSERT_EQ(2 * c + 1, key.cbData) << file;
            EXPECT_EQ(blob(key.pbData + 1, c), Bytes(info.publicKey.x, info.publicKey.x + c)) << file;
            EXPECT_EQ(blob(key.pbData + 1 + c, c), Bytes(info.publicKey.y, info.publicKey.y + c)) << file;
        }
        CertFreeCertificateContext(context);

        CertificateInfo plain;
        ASSERT_EQ(rc::Ok, ReadCertificate(data.data(), uint32_t(data.size()), &plain));
        // A default CertificateInfo leaves extensions unlocated, so their length stays 0.
        EXPECT_EQ(0u, plain.extensions.length) << "extensions are located only on request";
    }
}

TEST(Certificate, P256SignatureIsRThenS)
{
    const Bytes data = readFixture("p256.der");
    const Bytes expectedText = readFixture("p256-signature.hex");
    ASSERT_FALSE(expectedText.empty());
    std::string text(expectedText.begin(), expectedText.end());
    const size_t newline = text.find('\n');
    // The fixture holds r on its first line and s on its second, in hex.
    Bytes r = hex(text.substr(0, newline).c_str());
    Bytes s = hex(text.substr(newline + 1).c_str());
    const size_t width = std::max(r.size(), s.size());
    // Both halves are padded to the longer one, matching what code 0 makes DecodeSignatureValue
    // do.
    r.insert(r.begin(), width - r.size(), 0);
    s.insert(s.begin(), width - s.size(), 0);

    DerTree tree;
    ASSERT_EQ(rc::Ok, parse(data, tree));
    // A certificate is tbsCertificate, signatureAlgorithm and signatureValue, so the third child
    // is the signature BIT STRING.
    const DerNode* signatureValue = tree->firstChild->nextSibling->nextSibling;
    uint8_t out[SignatureCapacity];
    uint32_t length = sizeof out;
    // ecdsa-with-SHA256 carries no curve parameter: algorithm code 0.
    ASSERT_EQ(rc::Ok, DecodeSignatureValue(signatureValue, 0, out, &length));
    EXPECT_EQ(cat({r, s}), Bytes(out, out + length));
}

TEST(Certificate, DamagedCertificatesFail)
{
    const Bytes good = readFixture("rsa2048.der");
    ASSERT_FALSE(good.empty());
    Bytes trailing = good;
    trailing.push_back(0);
    Bytes truncated(good.begin(), good.end() - 1);
    Bytes unknownSignature = good;
    const Bytes sha256Rsa = hex("2A864886F70D01010B");
    auto last =
        std::find_end(unknownSignature.begin(), unknownSignature.end(), sha256Rsa.begin(), sha256Rsa.end());
    ASSERT_NE(unknownSignature.end(), last);
    last[8] = 0x0E; // sha224WithRSAEncryption, which the reader does not know
    Bytes indefinite = good;
    // The outer length byte becomes 80, the indefinite form, which the header tests show is
    // refused.
    indefinite[1] = 0x80;

    for (const Bytes* bad : {&trailing, &truncated, &unknownSignature, &indefinite}) {
        CertificateInfo info;
        EXPECT_EQ(rc::MalformedData, ReadCertificate(bad->data(), uint32_t(bad->size()), &info));
    }
    CertificateInfo info;
    // A null buffer, a zero length or a null output must each give MissingArgument.
    EXPECT_EQ(rc::MissingArgument, ReadCertificate(nullptr, 10, &info));
    EXPECT_EQ(rc::MissingArgument, ReadCertificate(good.data(), 0, &info));
    EXPECT_EQ(rc::MissingArgument, ReadCertificate(good.data(), uint32_t(good.size()), nullptr));
}

// Random damage to real certificates: every read ends with a known code.
TEST(Certificate, MutatedInputNeverCrashes)
{
    uint32_t seed = 12345;
    // This is a fixed linear congruential generator, so every run applies the same edits. The
    // shift drops the low 8 bits, which repeat with a short period.
    auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    int accepted = 0;
    for (const char* file : {"rsa2048.der", "p256.der", "sm2-1.der"}) {
        const Bytes good = readFixture(file);
        ASSERT_FALSE(good.empty());
        for (int round = 0; round < 1500; ++round) {
            Bytes data = good;
            const int edits = 1 + int(next() % 4);
            for (int e = 0; e < edits; ++e) {
                // Truncation always keeps at least one byte, so data.size() is never 0 for this
                // modulo.
                const size_t at = next() % data.size();
                // The four edits are overwriting a byte, flipping one bit, cutting everything
                // after at, and inserting a byte.
                switch (next() % 4) {
                case 0:
                    data[at] = uint8_t(next());
                    break;
                case 1:
                    data[at] ^= uint8_t(1u << (next() % 8));
                    break;
                case 2:
                    data.resize(at + 1);
                    break;
                default:
                    data.insert(data.begin() + at, uint8_t(next()));
                    break;
                }
            }
            CertificateInfo info;
            // Odd rounds also locate extensions, so both paths of the reader meet damaged input.
            info.locateExtensions = (round & 1) != 0;
            const uint32_t result = ReadCertificate(data.data(), uint32_t(data.size()), &info);
            ASSERT_TRUE(result == rc::Ok || result == rc::MalformedData || result == rc::BufferTooSmall)
                << std::hex << result;
            if (result == rc::Ok) ++accepted;
        }
    }
    // 3 files × 1500 rounds make 4500 reads. Fewer than 4500 accepted means at least one mutation
    // was rejected.
    EXPECT_LT(accepted, 4500);
}
