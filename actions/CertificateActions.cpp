// The certificate kinds: RegCertFile and UnRegCert.
#include "actions/ActionCreators.h"
#include "actions/UndoRecords.h"

#include "platform/ResultCodes.h"
#include "script/ActionKind.h"
#include "script/ScriptElement.h"
#include "services/CertificateStore.h"

#include <new>

namespace {

// An empty CspName or CntName becomes a null pointer, so RemoveMatchingCertificates gets no name
// instead of an empty string.
const wchar_t* noneWhenEmpty(const TextValue& text)
{
    return text.empty() ? nullptr : text.wide();
}

class RegCertFileAction : public ActionKind {
public:
    using ActionKind::ActionKind;

protected:
    const char* kindName() const override { return "RegCertFile"; }

    uint32_t readAttributes() override
    {
        uint32_t result = readRequired("Src", src_);
        if (result != rc::Ok) return result;
        bool present = false;
        // readOptionalNotEmpty reports through present whether StoreName was given; its error
        // still stops the read, while an absent name falls back to "MY".
        result = readOptionalNotEmpty("StoreName", storeName_, &present);
        if (result != rc::Ok) return result;
        if (!present) storeName_ = L"MY";
        return rc::Ok;
    }

    void fillDescription(TextValue& text) const override
    {
        fillPlaceholder(text, L"$[src]", src_);
        fillPlaceholder(text, L"$[store]", storeName_);
    }

    uint32_t run(InstallContext*) override
    {
        // With a journal active, the store is saved before it changes so the import can be undone;
        // a failed save returns its code and nothing is imported.
        if (ChangeRecorder* recorder = activeChangeRecorder()) {
            if (uint32_t result = recorder->saveCertificateStore(storeName_.wide())) return result;
        }
        return ImportCertificateFile(src_.wide(), storeName_.wide());
    }

private:
    TextValue src_, storeName_;
};

class UnRegCertAction : public ActionKind {
public:
    using ActionKind::ActionKind;

protected:
    const char* kindName() const override { return "UnRegCert"; }

    uint32_t readAttributes() override
    {
        // StoreName, CertType and KeySpec are required and read in that order, stopping at the
        // first failure; the results for CspName and CntName are ignored.
        uint32_t result = readRequired("StoreName", storeName_);
        if (result == rc::Ok) result = readRequired("CertType", certType_);
        if (result == rc::Ok) result = readRequired("KeySpec", keySpec_);
        if (result != rc::Ok) return result;
        readOptional("CspName", cspName_);
        readOptional("CntName", cntName_);
        return rc::Ok;
    }

    void fillDescription(TextValue& text) const override
    {
        fillPlaceholder(text, L"$[store]", storeName_);
        // The certificate type fills the $[src] placeholder, the same one RegCertFile uses for its
        // source file.
        fillPlaceholder(text, L"$[src]", certType_);
    }

    uint32_t run(InstallContext*) override
    {
        if (ChangeRecorder* recorder = activeChangeRecorder()) {
            if (uint32_t result = recorder->saveCertificateStore(storeName_.wide())) return result;
        }
        // CertificateMaskOf matches the type against RSA or SM2 and the key spec against
        // KEYEXCHANGE or SIGNATURE.
        return RemoveMatchingCertificates(CertificateMaskOf(certType_.wide(), L"RSA", L"SM2"),
                                          CertificateMaskOf(keySpec_.wide(), L"KEYEXCHANGE", L"SIGNATURE"),
                                          noneWhenEmpty(cspName_), noneWhenEmpty(cntName_),
                                          storeName_.wide());
    }

private:
    TextValue storeName_, certType_, keySpec_, cspName_, cntName_;
};

} // namespace

ScriptAction* createRegCertFileAction(ScriptElement* element)
{
    return new (std::nothrow) RegCertFileAction(element);
}

ScriptAction* createUnRegCertAction(ScriptElement* element)
{
    return new (std::nothrow) UnRegCertAction(element);
}
