// The certificate DER reader on arbitrary bytes: the element tree, every
// reader of its parts, and whole certificates, whose field spans must lie
// inside the input.
#include "fuzz/FuzzCheck.h"
#include "platform/ResultCodes.h"
#include "services/CertificateReader.h"

#include <cstdint>
#include <initializer_list>
#include <cstring>
#include <vector>

namespace {

void visit(const DerNode* node, uint32_t depth)
{
    for (; node; node = node->nextSibling) {
        FUZZ_CHECK(depth <= der::MaxDepth);
        char oid[80];
        if (ObjectIdText(node, oid, sizeof oid) == rc::Ok) {
            FUZZ_CHECK(strlen(oid) <= 64);
            uint32_t algorithm = 0, hash = 0;
            LookupAlgorithm(oid, &algorithm, &hash);
        }
        if (node->tag == der::Sequence) {
            uint32_t algorithm = 0, hash = 0;
            ReadAlgorithmIdentifier(node, &algorithm, &hash);
            PublicKeyRecord key;
            if (ReadPublicKey(node, &key) == rc::Ok) {
                FUZZ_CHECK(key.modulusLength <= PublicKeyRecord::IntegerCapacity);
                FUZZ_CHECK(key.exponentLength <= PublicKeyRecord::IntegerCapacity);
                FUZZ_CHECK(key.coordinateSize <= PublicKeyRecord::CoordinateCapacity);
            }
        }
        if (node->tag == der::BitString) {
            for (uint32_t algorithm : {uint32_t(AlgorithmRsa), uint32_t(AlgorithmSm2), uint32_t(0x101),
                                       uint32_t(0x112), uint32_t(AlgorithmEcPublicKey)}) {
                uint8_t signature[SignatureCapacity];
                uint32_t length = sizeof signature;
                if (DecodeSignatureValue(node, algorithm, signature, &length) == rc::Ok)
                    FUZZ_CHECK(length <= SignatureCapacity);
            }
        }
        visit(node->firstChild, depth + 1);
    }
}

void checkSpan(const ByteSpan& span, size_t size)
{
    FUZZ_CHECK(uint64_t(span.start) + span.length <= size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size > UINT32_MAX) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    DerNode* parsed = nullptr;
    if (ParseDerTree(bytes.data(), uint32_t(size), &parsed) == rc::Ok) {
        DerTree tree(parsed);
        FUZZ_CHECK(tree->totalLength() == size);
        visit(tree.get(), 0);
    } else {
        FUZZ_CHECK(parsed == nullptr);
    }
    for (bool extensions : {false, true}) {
        CertificateInfo info;
        info.locateExtensions = extensions;
        if (size == 0 || ReadCertificate(bytes.data(), uint32_t(size), &info) != rc::Ok) continue;
        for (const ByteSpan* span :
             {&info.issuer, &info.subject, &info.serialNumber, &info.validity, &info.extensions})
            checkSpan(*span, size);
    }
    return 0;
}
