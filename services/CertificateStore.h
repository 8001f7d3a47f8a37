#pragma once
#include <cstdint>
#include <vector>
#include <windows.h>
#include <wincrypt.h>
#include <cstdint>
#include <string>

// Certificate files into system stores, and removal of the certificates that
// belong to a key provider.

// Bits of the kind mask and of the KeySpec mask.
enum CertificateKindFlags : uint32_t {
    CertKindRsa = 1,
    CertKindSm2 = 2,
};
enum CertificateKeySpecFlags : uint32_t {
    CertKeyExchange = 1,
    CertSignature = 2,
};

// Two-bit mask from a text: bit 1 when `flag1` occurs in it, bit 2 when
// `flag2` does (letter case counts), e.g. "RSA"/"SM2", "KEYEXCHANGE"/"SIGNATURE".
uint32_t CertificateMaskOf(const wchar_t* text, const wchar_t* flag1, const wchar_t* flag2);

// "MY" (also for an empty name), "ROOT", "TRUST", "CA" (ignoring case) in
// their fixed locations; any other name in the current user's location,
// created when missing. Null with the error in GetLastError.
HCERTSTORE OpenSystemCertStore(const wchar_t* storeName);

// Where the system keeps that store's certificates in the registry (one key
// both registry views share).
std::wstring SystemCertStoreRegistryKey(const wchar_t* storeName, HKEY* root);

// One DER certificate file into the store, replacing an existing copy.
// Every certificate of a system store, with its properties, as serialized
// store bytes; and the store made to hold exactly those again (certificates
// added since are deleted, the saved ones put back).
uint32_t SaveSystemCertStore(const wchar_t* storeName, std::vector<uint8_t>* bytes);
uint32_t RestoreSystemCertStore(const wchar_t* storeName, const std::vector<uint8_t>& saved);

uint32_t ImportCertificateFile(const wchar_t* path, const wchar_t* storeName);

// Which certificates a removal takes: those with key provider information
// whose provider and container names match (ignoring case; null for any) and
// whose key usage and key kind are in the masks.
struct CertificateMatch {
    uint32_t kindMask = 0;
    uint32_t keySpecMask = 0;
    const wchar_t* providerName = nullptr;
    const wchar_t* containerName = nullptr;
};

// The walk over an open store. Each certificate is tried at most once, so a
// certificate that survives its deletion cannot keep the walk going.
void RemoveMatchingCertificatesInStore(HCERTSTORE store, const CertificateMatch& match);

// Opens the named system store and removes the matching certificates.
uint32_t RemoveMatchingCertificates(uint32_t kindMask, uint32_t keySpecMask, const wchar_t* providerName,
                                    const wchar_t* containerName, const wchar_t* storeName);
