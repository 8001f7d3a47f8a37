// CryptoAPI system stores: import of certificate files and removal of a key
// provider's certificates.
#include "services/CertificateStore.h"

#include "platform/Handles.h"
#include "platform/ResultCodes.h"
#include "platform/TextFunctions.h"
#include "services/CertificateReader.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <new>
#include <vector>

namespace {

struct StoreLocation {
    const wchar_t* name;
    DWORD location;
};

// Names are matched case-insensitively, and the listed spelling is passed to the store with its
// location. Any other name opens under the current user as given.
const StoreLocation kKnownStores[] = {
    {L"MY", CERT_SYSTEM_STORE_CURRENT_USER},
    {L"ROOT", CERT_SYSTEM_STORE_LOCAL_MACHINE},
    {L"TRUST", CERT_SYSTEM_STORE_LOCAL_MACHINE},
    {L"CA", CERT_SYSTEM_STORE_LOCAL_MACHINE},
};

bool nameMatches(const wchar_t* wanted, const wchar_t* actual)
{
    // A null wanted name matches anything; a wanted name against an absent provider value does
    // not.
    return !wanted || (actual && compareWideTextNoCase(wanted, actual) == 0);
}

// The key kind as the reader sees it; an unreadable certificate counts as RSA.
uint32_t keyKind(PCCERT_CONTEXT context)
{
    // Allocation failure gives CertKindRsa as well. Otherwise the reader's key kind is returned as
    // it stands, so a curve key yields its curve code.
    std::unique_ptr<CertificateInfo> info(new (std::nothrow) CertificateInfo());
    if (!info) return CertKindRsa;
    if (ReadCertificate(context->pbCertEncoded, context->cbCertEncoded, info.get()) != rc::Ok)
        return CertKindRsa;
    return info->publicKey.kind;
}

bool matches(PCCERT_CONTEXT context, const CertificateMatch& rule, std::vector<uint8_t>& property)
{
    const auto getProperty = SYSTEM_FUNCTION(crypt32, CertGetCertificateContextProperty);
    DWORD size = 0;
    // The first call only asks for the size; a certificate without key provider information never
    // matches.
    if (!getProperty || !getProperty(context, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size) || size == 0)
        return false;
    // The buffer is shared across the whole walk and only grows, so later certificates reuse it.
    if (property.size() < size) property.resize(size);
    if (!getProperty(context, CERT_KEY_PROV_INFO_PROP_ID, property.data(), &size)) return false;
    const auto* provider = reinterpret_cast<const CRYPT_KEY_PROV_INFO*>(property.data());

    if (!nameMatches(rule.providerName, provider->pwszProvName)) return false;
    if (!nameMatches(rule.containerName, provider->pwszContainerName)) return false;
    // Key specs other than these two pass whatever the mask holds.
    if (provider->dwKeySpec == AT_KEYEXCHANGE && !(rule.keySpecMask & CertKeyExchange)) return false;
    if (provider->dwKeySpec == AT_SIGNATURE && !(rule.keySpecMask & CertSignature)) return false;

    const uint32_t kind = keyKind(context);
    // A kind equal to neither constant is not filtered by kindMask.
    if (kind == CertKindRsa && !(rule.kindMask & CertKindRsa)) return false;
    if (kind == CertKindSm2 && !(rule.kindMask & CertKindSm2)) return false;
    return true;
}

// Certificates the walk has already tried to delete, by their encoding.
class AttemptedCertificates {
public:
    bool contains(PCCERT_CONTEXT context) const
    {
        // Compares whole encodings, so an entry stays usable after the context it came from is
        // freed; each lookup is linear in the number of attempts.
        for (const auto& encoded : encodings_)
            if (encoded.size() == context->cbCertEncoded &&
                std::equal(encoded.begin(), encoded.end(), context->pbCertEncoded))
                return true;
        return false;
    }
    void add(PCCERT_CONTEXT context)
    {
        // Copies the encoding, because a deleted context's memory is freed.
        encodings_.emplace_back(context->pbCertEncoded, context->pbCertEncoded + context->cbCertEncoded);
    }

private:
    std::vector<std::vector<uint8_t>> encodings_;
};

} // namespace

uint32_t CertificateMaskOf(const wchar_t* text, const wchar_t* flag1, const wchar_t* flag2)
{
    if (!text) return 0;
    uint32_t mask = 0;
    // Case-sensitive substring tests set bit 1 for flag1 and bit 2 for flag2; null text gives 0,
    // and a null flag sets no bit.
    if (flag1 && std::wcsstr(text, flag1)) mask |= 1;
    if (flag2 && std::wcsstr(text, flag2)) mask |= 2;
    return mask;
}

HCERTSTORE OpenSystemCertStore(const wchar_t* storeName)
{
    const wchar_t* name = L"MY";
    DWORD location = CERT_SYSTEM_STORE_CURRENT_USER;
    // A null or empty name opens MY of the current user.
    if (storeName && storeName[0]) {
        name = storeName;
        for (const StoreLocation& known : kKnownStores) {
            if (compareWideTextNoCase(storeName, known.name) == 0) {
                name = known.name;
                location = known.location;
                break;
            }
        }
    }
    const auto openStore = SYSTEM_FUNCTION(crypt32, CertOpenStore);
    return openStore ? openStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, location, name) : nullptr;
}

uint32_t ImportCertificateFile(const wchar_t* path, const wchar_t* storeName)
{
    if (!path || !path[0]) return rc::MissingArgument;
    // Checked first so that a missing path reports ERROR_FILE_NOT_FOUND rather than the error from
    // opening it.
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES) return ERROR_FILE_NOT_FOUND;

    UniqueFile file(
        CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return GetLastError();
    DWORD sizeHigh = 0;
    const DWORD size = GetFileSize(file.get(), &sizeHigh);
    // Beyond 4 GB is no certificate either; the low part alone would mislead.
    if (size == INVALID_FILE_SIZE || size == 0 || sizeHigh != 0) return rc::MalformedData;
    // One spare zero byte is allocated beyond the file size.
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size_t(size) + 1]());
    if (!bytes) return rc::OutOfMemory;
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes.get(), size, &read, nullptr)) return GetLastError();
    // Closed before the store is touched; share mode 0 kept the file exclusive until now.
    file.reset();

    UniqueCertStore store(OpenSystemCertStore(storeName));
    if (!store) return GetLastError();
    // DER only: PEM text and PKCS #7 bundles are refused here.
    const auto createContext = SYSTEM_FUNCTION(crypt32, CertCreateCertificateContext);
    const auto addToStore = SYSTEM_FUNCTION(crypt32, CertAddCertificateContextToStore);
    if (!createContext || !addToStore) return GetLastError();
    // Only the bytes ReadFile returned are handed over, so a short read yields a shorter encoding.
    UniqueCertContext context(createContext(X509_ASN_ENCODING, bytes.get(), read));
    if (!context) return GetLastError();
    // An identical certificate already in the store is replaced.
    if (!addToStore(store.get(), context.get(), CERT_STORE_ADD_REPLACE_EXISTING, nullptr)) return GetLastError();
    return rc::Ok;
}

void RemoveMatchingCertificatesInStore(HCERTSTORE store, const CertificateMatch& match)
{
    const auto enumerate = SYSTEM_FUNCTION(crypt32, CertEnumCertificatesInStore);
    const auto deleteFromStore = SYSTEM_FUNCTION(crypt32, CertDeleteCertificateFromStore);
    if (!enumerate || !deleteFromStore) return;
    std::vector<uint8_t> property;
    // A deletion frees its context, so the walk starts again after each one.
    // A certificate is tried once: one that survives its deletion (refused,
    // or not persisted by the store) would otherwise be found again forever.
    AttemptedCertificates attempted;
    bool restart = true;
    // Ends after a full pass that deletes nothing.
    while (restart) {
        restart = false;
        PCCERT_CONTEXT context = nullptr;
        // Passing the previous context lets the enumeration free it, and a finished pass leaves no
        // context held.
        while ((context = enumerate(store, context)) != nullptr) {
            if (attempted.contains(context) || !matches(context, match, property)) continue;
            attempted.add(context);
            // The delete call frees the context even when it fails, so the walk breaks off here
            // and starts over from null.
            deleteFromStore(context);
            restart = true;
            break;
        }
    }
}

uint32_t RemoveMatchingCertificates(uint32_t kindMask, uint32_t keySpecMask, const wchar_t* providerName,
                                    const wchar_t* containerName, const wchar_t* storeName)
{
    UniqueCertStore store(OpenSystemCertStore(storeName));
    if (!store) return GetLastError();
    CertificateMatch match;
    match.kindMask = kindMask;
    match.keySpecMask = keySpecMask;
    match.providerName = providerName;
    match.containerName = containerName;
    RemoveMatchingCertificatesInStore(store.get(), match);
    // Returns Ok once the store has opened, however many certificates were deleted or refused.
    return rc::Ok;
}
