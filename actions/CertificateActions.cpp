// The certificate kinds: RegCertFile and UnRegCert.
#include "actions/ActionCreators.h"

#include "platform/ResultCodes.h"
#include "script/ScriptElement.h"
#include "services/CertificateStore.h"

#include <new>

namespace {

const wchar_t* noneWhenEmpty(const TextValue& text)
{
    return text.empty() ? nullptr : text.wide();
}

class RegCertFileAction : public ScriptAction {
public:
    using ScriptAction::ScriptAction;

    uint32_t parse(int force) override
    {
        if (parsed_ && force != 1) return rc::Ok;
        parsed_ = false;
        if (!element_) return rc::MissingArgument;
        uint32_t result = readRequired("Src", src_);
        if (result != rc::Ok) return result;
        storeName_.clear();
        result = element_->attribute("StoreName", storeName_);
        if (result == rc::AttributeAbsent)
            storeName_ = L"MY";
        else if (result != rc::Ok)
            return result;
        else if (storeName_.empty())
            return rc::MissingArgument;
        parsed_ = true;
        return rc::Ok;
    }

    uint32_t describe(ScriptElement* descriptions, InstallContext*, TextValue& text) override
    {
        uint32_t result = parse(0);
        if (result == rc::Ok) result = describeTemplate(descriptions, "RegCertFile", text);
        if (result != rc::Ok) return result;
        fillPlaceholder(text, L"$[src]", src_);
        fillPlaceholder(text, L"$[store]", storeName_);
        return rc::Ok;
    }

    uint32_t execute(InstallContext*) override
    {
        const uint32_t result = parse(0);
        if (result != rc::Ok) return result;
        return ImportCertificateFile(src_.wide(), storeName_.wide());
    }

private:
    TextValue src_, storeName_;
};

class UnRegCertAction : public ScriptAction {
public:
    using ScriptAction::ScriptAction;

    uint32_t parse(int force) override
    {
        if (parsed_ && force != 1) return rc::Ok;
        parsed_ = false;
        if (!element_) return rc::MissingArgument;
        uint32_t result = readRequired("StoreName", storeName_);
        if (result == rc::Ok) result = readRequired("CertType", certType_);
        if (result == rc::Ok) result = readRequired("KeySpec", keySpec_);
        if (result != rc::Ok) return result;
        cspName_.clear();
        element_->attribute("CspName", cspName_);
        cntName_.clear();
        element_->attribute("CntName", cntName_);
        parsed_ = true;
        return rc::Ok;
    }

    uint32_t describe(ScriptElement* descriptions, InstallContext*, TextValue& text) override
    {
        uint32_t result = parse(0);
        if (result == rc::Ok) result = describeTemplate(descriptions, "UnRegCert", text);
        if (result != rc::Ok) return result;
        fillPlaceholder(text, L"$[store]", storeName_);
        fillPlaceholder(text, L"$[src]", certType_);
        return rc::Ok;
    }

    uint32_t execute(InstallContext*) override
    {
        const uint32_t result = parse(0);
        if (result != rc::Ok) return result;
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
