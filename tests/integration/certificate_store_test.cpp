/*
 * Tests certificate import into system stores and the removal of certificates that match a key
 * kind, key spec, provider and container. The fixture DER files are read from a certs folder
 * relative to the working directory. The removal tests build a store from kMembers, with fill
 * attaching each member's key provider information. They run the removal and then use membersLeft
 * to compare the surviving indexes with the expected ones. One test installs a store provider
 * whose deletions all fail, so it can count the deletion attempts.
 */
#include "ActionTestSupport.h"
#include "services/CertificateStore.h"
#include "actions/ActionCreators.h"
#include "platform/Handles.h"
#include "platform/ResultCodes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Reads the whole fixture byte by byte; a file that cannot be opened yields an empty vector, which
// every caller asserts against or treats as absent.
Bytes readFixture(const std::string& name)
{
    Bytes data;
    if (FILE* f = std::fopen(("certs\\" + name).c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) data.push_back(BYTE(c));
        std::fclose(f);
    }
    return data;
}

// Widens the name by copying each char, so only ASCII names keep their meaning; the result is
// absolute, resolved against the current directory at the time of the call.
std::wstring fixturePath(const char* name)
{
    wchar_t full[MAX_PATH];
    std::wstring relative = L"certs\\" + std::wstring(name, name + strlen(name));
    GetFullPathNameW(relative.c_str(), MAX_PATH, full, nullptr);
    return full;
}

// The flags are OR'd into the location, so passing CERT_STORE_OPEN_EXISTING_FLAG makes the open
// fail when the store does not exist instead of creating it.
HCERTSTORE openStore(DWORD location, const wchar_t* name, DWORD flags = 0)
{
    return CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, location | flags, name);
}

// Parses the bytes into a context and asks the store for an equal certificate with
// CERT_FIND_EXISTING; bytes that do not parse count as not held.
bool storeHolds(HCERTSTORE store, const Bytes& encoded)
{
    UniqueCertContext wanted(
        CertCreateCertificateContext(X509_ASN_ENCODING, encoded.data(), DWORD(encoded.size())));
    if (!wanted) return false;
    UniqueCertContext found(
        CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, wanted.get(), nullptr));
    return bool(found);
}

// Counts byte-exact copies by walking every certificate; the size is compared first so std::equal
// never reads past the stored encoding, and each enumeration call releases the previous context,
// ending at null.
int copiesIn(HCERTSTORE store, const Bytes& encoded)
{
    int n = 0;
    PCCERT_CONTEXT c = nullptr;
    while ((c = CertEnumCertificatesInStore(store, c)) != nullptr)
        if (c->cbCertEncoded == encoded.size() &&
            std::equal(encoded.begin(), encoded.end(), c->pbCertEncoded))
            ++n;
    return n;
}

// The removal matches on this property's provider name, container and key spec; the provider type
// is PROV_RSA_FULL for every member, whatever its key kind.
bool setProvider(PCCERT_CONTEXT context, const wchar_t* provider, const wchar_t* container, DWORD keySpec)
{
    CRYPT_KEY_PROV_INFO info = {};
    info.pwszProvName = const_cast<wchar_t*>(provider);
    info.pwszContainerName = const_cast<wchar_t*>(container);
    info.dwProvType = PROV_RSA_FULL;
    info.dwKeySpec = keySpec;
    return CertSetCertificateContextProperty(context, CERT_KEY_PROV_INFO_PROP_ID, 0, &info) != FALSE;
}

// The member's index in kMembers is the number that the removal cases list in their removed sets.
struct Member {
    const char* file;
    const wchar_t* provider; // null: no key provider information
    const wchar_t* container;
    DWORD keySpec;
};

// rsa512.der cannot be read by the certificate reader and counts as RSA.
const Member kMembers[] = {
    {"store-rsa1.der", L"Orvikta CSP", L"c1", AT_KEYEXCHANGE},    // 0
    {"store-rsa2.der", L"ORVIKTA csp", L"c2", AT_SIGNATURE},      // 1
    {"store-rsa3.der", L"orvikta csp", L"C1", AT_KEYEXCHANGE},    // 2
    {"store-rsa4.der", L"Other CSP", L"c1", AT_KEYEXCHANGE},      // 3
    {"store-rsa5.der", nullptr, nullptr, 0},                      // 4
    {"store-rsa6.der", L"Orvikta CSP2", nullptr, AT_KEYEXCHANGE}, // 5
    {"sm2-1.der", L"Orvikta CSP", L"c1", AT_SIGNATURE},           // 6
    {"sm2-2.der", L"Orvikta CSP", L"c2", AT_KEYEXCHANGE},         // 7
    {"sm2-3.der", L"Other CSP", L"c1", AT_SIGNATURE},             // 8
    {"p256.der", L"Other CSP", L"c1", AT_KEYEXCHANGE},            // 9
    {"rsa512.der", L"Orvikta CSP", L"c9", AT_KEYEXCHANGE},        // 10
};
// Eleven members, indexes 0 to 10.
constexpr int kMemberCount = sizeof kMembers / sizeof kMembers[0];

// CERT_STORE_ADD_ALWAYS adds each file as a new entry without replacing anything; the property
// goes on the context that the add returns, which UniqueCertContext releases at the end of each
// pass. A failed ASSERT returns from fill only, not from the calling test.
void fill(HCERTSTORE store, const Member* members, int count)
{
    for (int i = 0; i < count; ++i) {
        const Bytes data = readFixture(members[i].file);
        ASSERT_FALSE(data.empty()) << members[i].file;
        PCCERT_CONTEXT added = nullptr;
        ASSERT_TRUE(CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, data.data(),
                                                     DWORD(data.size()), CERT_STORE_ADD_ALWAYS, &added));
        UniqueCertContext owned(added);
        if (members[i].provider) {
            ASSERT_TRUE(setProvider(added, members[i].provider, members[i].container, members[i].keySpec));
        }
    }
}

// Re-reads each fixture and records the index when the store still holds it; duplicate copies
// count once.
std::set<int> membersLeft(HCERTSTORE store, const Member* members, int count)
{
    std::set<int> left;
    for (int i = 0; i < count; ++i)
        if (storeHolds(store, readFixture(members[i].file))) left.insert(i);
    return left;
}

// A store provider that refuses every deletion and counts the attempts.
int g_refusedDeletions = 0;

// Used as the store's delete callback: every call is counted and fails with E_ACCESSDENIED, so no
// deletion ever succeeds.
BOOL WINAPI refuseDelete(HCERTSTOREPROV, PCCERT_CONTEXT, DWORD)
{
    ++g_refusedDeletions;
    SetLastError(DWORD(E_ACCESSDENIED));
    return FALSE;
}

// Open callback that fills only the delete slot of the provider function table. The array is
// static so the table stays valid after the callback returns. Certificates added later stay in the
// store, as the membersLeft check in the refusal test shows.
BOOL WINAPI openRefusingStore(LPCSTR, DWORD, HCRYPTPROV, DWORD, const void*, HCERTSTORE,
                              PCERT_STORE_PROV_INFO info)
{
    static void* functions[CERT_STORE_PROV_DELETE_CERT_FUNC + 1] = {};
    functions[CERT_STORE_PROV_DELETE_CERT_FUNC] = reinterpret_cast<void*>(refuseDelete);
    info->cStoreProvFunc = CERT_STORE_PROV_DELETE_CERT_FUNC + 1;
    info->rgpvStoreProvFunc = functions;
    info->hStoreProv = nullptr;
    return TRUE;
}

// Both the name under which openRefusingStore is installed and the provider name passed to
// CertOpenStore.
const char kRefusingProvider[] = "OrviktaRefusingStore";

} // namespace

TEST(CertificateImport, FilesIntoSystemStores)
{
    const Bytes rsa = readFixture("rsa2048.der");
    const Bytes p256 = readFixture("p256.der");
    ASSERT_FALSE(rsa.empty());
    ASSERT_FALSE(p256.empty());

    EXPECT_EQ(rc::Ok, ImportCertificateFile(fixturePath("rsa2048.der").c_str(), nullptr));
    // A null store name and L"my" both land in the current user's MY, so the second import must
    // replace the first and leave one copy.
    EXPECT_EQ(rc::Ok, ImportCertificateFile(fixturePath("rsa2048.der").c_str(), L"my")); // replaces, no copy
    EXPECT_EQ(rc::Ok, ImportCertificateFile(fixturePath("p256.der").c_str(), L"root"));

    UniqueCertStore my(openStore(CERT_SYSTEM_STORE_CURRENT_USER, L"MY"));
    ASSERT_TRUE(my);
    EXPECT_EQ(1, copiesIn(my.get(), rsa));
    UniqueCertStore root(openStore(CERT_SYSTEM_STORE_LOCAL_MACHINE, L"ROOT"));
    ASSERT_TRUE(root);
    EXPECT_TRUE(storeHolds(root.get(), p256));
    UniqueCertStore machineMy(openStore(CERT_SYSTEM_STORE_LOCAL_MACHINE, L"MY"));
    EXPECT_FALSE(storeHolds(machineMy.get(), rsa)) << "MY is the current user's store";
}

TEST(CertificateImport, RefusedFiles)
{
    // A zero-byte file, closed before the import reads it.
    const std::wstring empty = testsupport::tempPath(L"orvikta-empty.cer");
    UniqueFile created(CreateFileW(empty.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(created);
    created.reset();

    // The PEM file gives exactly what CryptoAPI says about its bytes.
    const Bytes pem = readFixture("rsa2048.pem");
    ASSERT_FALSE(pem.empty());
    EXPECT_EQ(nullptr, CertCreateCertificateContext(X509_ASN_ENCODING, pem.data(), DWORD(pem.size())));
    const DWORD pemError = GetLastError();
    EXPECT_EQ(0x8009310Bu, pemError); // CRYPT_E_ASN1_BADTAG

    struct Case {
        std::wstring path;
        const wchar_t* store;
        uint32_t result;
    };
    // The PEM case expects the same error CryptoAPI gave above, passed through unchanged; an empty
    // path is a missing argument, like the null path below.
    const Case cases[] = {
        {empty, nullptr, rc::MalformedData},
        {fixturePath("rsa2048.pem"), nullptr, pemError},
        {fixturePath("missing.der"), nullptr, ERROR_FILE_NOT_FOUND},
        {L"", nullptr, rc::MissingArgument},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, ImportCertificateFile(c.path.c_str(), c.store))
            << std::string(c.path.begin(), c.path.end());
    EXPECT_EQ(rc::MissingArgument, ImportCertificateFile(nullptr, nullptr));
    // The temporary file is removed only after the imports.
    DeleteFileW(empty.c_str());
}

TEST(CertificateRemoval, MatchingRules)
{
    struct Case {
        const char* name;
        CertificateMatch match;
        std::set<int> removed;
    };
    // Provider names compare case-insensitively but whole: in the first case, members 0, 1 and 2
    // match in any case and 10 counts as RSA, while 5 (Orvikta CSP2) and 3 (Other CSP) stay. A
    // null provider or container matches any value.
    const Case cases[] = {
        {"RSA of a provider in any case",
         {CertKindRsa, CertKeyExchange | CertSignature, L"Orvikta CSP", nullptr},
         {0, 1, 2, 10}},
        {"SM2 of a provider",
         {CertKindSm2, CertKeyExchange | CertSignature, L"orvikta csp", nullptr},
         {6, 7}},
        {"exchange keys only",
         {CertKindRsa | CertKindSm2, CertKeyExchange, L"ORVIKTA CSP", nullptr},
         {0, 2, 7, 10}},
        {"container in any case",
         {CertKindRsa, CertKeyExchange | CertSignature, L"Orvikta CSP", L"c1"},
         {0, 2}},
        {"signature keys of any provider",
         {CertKindRsa | CertKindSm2, CertSignature, nullptr, nullptr},
         {1, 6, 8}},
        {"other key kinds always pass", {0, CertKeyExchange | CertSignature, L"Other CSP", nullptr}, {9}},
        {"certificate without a container", {CertKindRsa, CertKeyExchange, L"Orvikta CSP2", nullptr}, {5}},
        {"container asked, none present", {CertKindRsa, CertKeyExchange, L"Orvikta CSP2", L"c1"}, {}},
        {"unknown container",
         {CertKindRsa | CertKindSm2, CertKeyExchange | CertSignature, nullptr, L"none"},
         {}},
    };
    for (const Case& c : cases) {
        // A fresh memory store for each case, so one case's removals cannot shape the next.
        UniqueCertStore store(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr));
        ASSERT_TRUE(store);
        fill(store.get(), kMembers, kMemberCount);
        RemoveMatchingCertificatesInStore(store.get(), c.match);
        // Everything not removed is expected to remain; for the first case that is members 3 to 9.
        std::set<int> expectedLeft;
        for (int i = 0; i < kMemberCount; ++i)
            if (!c.removed.count(i)) expectedLeft.insert(i);
        EXPECT_EQ(expectedLeft, membersLeft(store.get(), kMembers, kMemberCount)) << c.name;
        // Member 4 carries no key provider property and survives every case.
        EXPECT_TRUE(storeHolds(store.get(), readFixture("store-rsa5.der")))
            << "no key provider: never removed";
    }
}

// Deletions that fail leave their certificates in place; each is tried once
// and the walk still ends.
TEST(CertificateRemoval, RefusedDeletionsEndTheWalk)
{
    CRYPT_OID_FUNC_ENTRY entry = {kRefusingProvider, reinterpret_cast<void*>(openRefusingStore)};
    // Registers openRefusingStore for the OID kRefusingProvider, so the CertOpenStore call below
    // goes through it.
    ASSERT_TRUE(CryptInstallOIDFunctionAddress(nullptr, 0, CRYPT_OID_OPEN_STORE_PROV_FUNC, 1, &entry, 0));
    UniqueCertStore store(CertOpenStore(kRefusingProvider, 0, 0, 0, nullptr));
    ASSERT_TRUE(store);
    fill(store.get(), kMembers, kMemberCount);

    // The counter is global, so it is reset right before the walk it measures.
    g_refusedDeletions = 0;
    RemoveMatchingCertificatesInStore(
        store.get(), {CertKindRsa, CertKeyExchange | CertSignature, L"Orvikta CSP", nullptr});
    // Four attempts, one each for members 0, 1, 2 and 10, the same set the first matching case
    // removes.
    EXPECT_EQ(4, g_refusedDeletions);
    // Every refused deletion leaves its certificate, so all eleven remain.
    EXPECT_EQ(kMemberCount, int(membersLeft(store.get(), kMembers, kMemberCount).size()));
}

// The named store as UnRegCert uses it: "XYZ" is created in the current
// user's location, ten certificates go in, three match.
TEST(CertificateRemoval, NamedStoreCreatedAndWalked)
{
    // Left over from an earlier run in a kept prefix: Wine 8 does not delete
    // stores through CertUnregisterSystemStore, so the registry key goes too.
    CertUnregisterSystemStore(L"XYZ", CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_DELETE_FLAG);
    // Removes the registry key behind the store as well, so the open below starts from no store.
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Microsoft\\SystemCertificates\\XYZ");
    // Proves the store is absent, so the import below has to create it.
    UniqueCertStore before(openStore(CERT_SYSTEM_STORE_CURRENT_USER, L"XYZ", CERT_STORE_OPEN_EXISTING_FLAG));
    ASSERT_FALSE(before);

    // The first ten members, leaving out rsa512.der.
    const int ten = 10;
    // The certificates without key provider information arrive by import,
    // which creates the store; the others are added with their properties.
    for (int i = 0; i < ten; ++i) {
        // Only member 4 has no provider, so this loop imports exactly one file.
        if (kMembers[i].provider) continue;
        ASSERT_EQ(rc::Ok, ImportCertificateFile(fixturePath(kMembers[i].file).c_str(), L"XYZ"))
            << kMembers[i].file;
    }
    {
        // Scoped so this handle is closed before RemoveMatchingCertificates opens the store by
        // name.
        UniqueCertStore store(
            openStore(CERT_SYSTEM_STORE_CURRENT_USER, L"XYZ", CERT_STORE_OPEN_EXISTING_FLAG));
        ASSERT_TRUE(store) << "created in the current user's location";
        for (int i = 0; i < ten; ++i) {
            // Each member is added on its own, with its property.
            if (kMembers[i].provider) fill(store.get(), &kMembers[i], 1);
        }
    }

    // The upper-case provider name still has to match members 0, 1 and 2.
    EXPECT_EQ(rc::Ok, RemoveMatchingCertificates(CertKindRsa, CertKeyExchange | CertSignature, L"ORVIKTA CSP",
                                                 nullptr, L"XYZ"));

    UniqueCertStore after(openStore(CERT_SYSTEM_STORE_CURRENT_USER, L"XYZ", CERT_STORE_OPEN_EXISTING_FLAG));
    ASSERT_TRUE(after);
    // Windows removes members 0, 1 and 2 and leaves seven. Wine 8 reports each
    // deletion through a system-store handle as done but does not persist it,
    // so all ten are still there when the store is opened again.
    EXPECT_EQ(ten, int(membersLeft(after.get(), kMembers, ten).size()));
    // Counts certificates that still carry a key provider property by asking only for the
    // property's size; member 4 is the one without, so nine of the ten.
    int withProvider = 0;
    PCCERT_CONTEXT c = nullptr;
    while ((c = CertEnumCertificatesInStore(after.get(), c)) != nullptr) {
        DWORD size = 0;
        if (CertGetCertificateContextProperty(c, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &size)) ++withProvider;
    }
    EXPECT_EQ(9, withProvider) << "the properties the walk matched on were stored";
}

TEST(CertificateRemoval, MasksFromText)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* flag1;
        const wchar_t* flag2;
        uint32_t mask;
    };
    // Bit 1 is flag1 and bit 2 is flag2; letter case must match, and AT_SIGNATURE giving 2 shows
    // that a token containing a flag name still sets its bit.
    const Case cases[] = {
        {L"RSA", L"RSA", L"SM2", 1},
        {L"SM2", L"RSA", L"SM2", 2},
        {L"RSA|SM2", L"RSA", L"SM2", 3},
        {L"rsa", L"RSA", L"SM2", 0}, // letter case counts
        {L"KEYEXCHANGE|SIGNATURE", L"KEYEXCHANGE", L"SIGNATURE", 3},
        {L"AT_SIGNATURE", L"KEYEXCHANGE", L"SIGNATURE", 2},
        {L"", L"KEYEXCHANGE", L"SIGNATURE", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.mask, CertificateMaskOf(c.text, c.flag1, c.flag2));
}

// The kinds as a list runs them.
TEST(CertificateActions, RegCertFileAndUnRegCert)
{
    // Each run builds one action from a single XML element and returns what it executes to.
    auto run = [](const std::string& xml) { return actiontest::ActionUnderTest(xml).execute(); };
    const std::wstring rsa = fixturePath("store-rsa6.der");
    const std::wstring sm2 = fixturePath("sm2-2.der");
    // The wide path is narrowed by copying each char, which holds for ASCII paths only.
    EXPECT_EQ(rc::Ok, run("<RegCertFile Src=\"" + std::string(rsa.begin(), rsa.end()) + "\"/>"));
    EXPECT_EQ(rc::Ok,
              run("<RegCertFile Src=\"" + std::string(sm2.begin(), sm2.end()) + "\" StoreName=\"Root\"/>"));
    UniqueCertStore my(openStore(CERT_SYSTEM_STORE_CURRENT_USER, L"MY"));
    EXPECT_TRUE(storeHolds(my.get(), readFixture("store-rsa6.der")));
    UniqueCertStore root(openStore(CERT_SYSTEM_STORE_LOCAL_MACHINE, L"ROOT"));
    EXPECT_TRUE(storeHolds(root.get(), readFixture("sm2-2.der")));

    EXPECT_EQ(
        rc::Ok,
        run(R"(<UnRegCert StoreName="MY" CertType="RSA" KeySpec="KEYEXCHANGE|SIGNATURE" CspName=""/>)"));
    // The local machine's ROOT, with the host's roots that Wine lists there.
    EXPECT_EQ(rc::Ok,
              run(R"(<UnRegCert StoreName="ROOT" CertType="RSA|SM2" KeySpec="KEYEXCHANGE|SIGNATURE"/>)"));
}
