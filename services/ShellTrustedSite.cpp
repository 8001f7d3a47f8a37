// Trusted Sites zone mappings through IInternetSecurityManager and
// IInternetZoneManager.
#include "services/ShellServices.h"

#include "platform/Handles.h"
#include "platform/ResultCodes.h"

#include <urlmon.h>

namespace {

// The zone's "require server verification (https:)" flag would refuse the
// mapping of a plain site, so it is lifted around the call and put back
// whatever the mapping gives.
HRESULT mapWithoutVerification(IInternetSecurityManager* security, IInternetZoneManager* zones,
                               const wchar_t* url, DWORD flags)
{
    ZONEATTRIBUTES attributes = {};
    attributes.cbSize = sizeof attributes;
    const bool known = SUCCEEDED(zones->GetZoneAttributes(URLZONE_TRUSTED, &attributes));
    if (!known || !(attributes.dwFlags & ZAFLAGS_REQUIRE_VERIFICATION))
        return security->SetZoneMapping(URLZONE_TRUSTED, url, flags);

    attributes.dwFlags &= ~DWORD(ZAFLAGS_REQUIRE_VERIFICATION);
    zones->SetZoneAttributes(URLZONE_TRUSTED, &attributes);
    const HRESULT mapped = security->SetZoneMapping(URLZONE_TRUSTED, url, flags);
    attributes.dwFlags |= ZAFLAGS_REQUIRE_VERIFICATION;
    zones->SetZoneAttributes(URLZONE_TRUSTED, &attributes);
    return mapped;
}

} // namespace

uint32_t MapTrustedSite(const wchar_t* url, bool deleteMapping)
{
    if (!url || !url[0]) return rc::MissingArgument;
    ComScope com;
    ComPtr<IInternetSecurityManager> security;
    HRESULT hr = CoCreateInstance(CLSID_InternetSecurityManager, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IInternetSecurityManager, security.putVoid());
    if (FAILED(hr)) return uint32_t(hr);
    ComPtr<IInternetZoneManager> zones;
    hr = CoCreateInstance(CLSID_InternetZoneManager, nullptr, CLSCTX_INPROC_SERVER, IID_IInternetZoneManager,
                          zones.putVoid());
    if (FAILED(hr)) return uint32_t(hr);
    return uint32_t(
        mapWithoutVerification(security.get(), zones.get(), url, deleteMapping ? SZM_DELETE : SZM_CREATE));
}
