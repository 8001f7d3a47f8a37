/*
 * Decides whether the caller counts as an administrator by running the system's access check
 * against a descriptor built in memory. The thread first impersonates its own process so that a
 * thread token exists, then that token is opened. A DACL with one ACE for the built-in
 * Administrators SID is made, and read access is requested against it. The impersonation is undone
 * before the result is returned, and a failed revert turns the answer to false.
 */
#include "app/ProcessTokens.h"
#include "platform/Handles.h"

#include <windows.h>

namespace {

// Undoes ImpersonateSelf; a failed revert makes the whole check fail.
class Impersonation {
public:
    Impersonation() : active_(ImpersonateSelf(SecurityImpersonation) != FALSE) {}
    // On every early return from tokenIsAdministrator the destructor still ends the impersonation;
    // revert() clears active_, so it never reverts twice.
    ~Impersonation() { revert(); }
    Impersonation(const Impersonation&) = delete;
    Impersonation& operator=(const Impersonation&) = delete;
    bool active() const { return active_; }
    bool revert()
    {
        if (!active_) return true;
        active_ = false;
        return RevertToSelf() != FALSE;
    }

private:
    bool active_;
};

bool openCallerToken(UniqueHandle& token)
{
    // The thread token is opened with the process's own rights (TRUE); if the thread has no token,
    // the process token is used instead.
    if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.put())) return true;
    if (GetLastError() != ERROR_NO_TOKEN) return false;
    return OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put()) != FALSE;
}

bool accessGranted(HANDLE token, PSID administrators)
{
    constexpr DWORD AccessRead = 1;
    constexpr DWORD AccessWrite = 2;
    // The ACL header (8 bytes) plus an access-allowed ACE whose 4-byte SidStart overlaps the SID
    // gives the SID length plus 16.
    DWORD aclSize = GetLengthSid(administrators) + 16;
    // Sized for the largest possible SID, so any Administrators SID fits without a heap
    // allocation.
    DWORD aclBuffer[(SECURITY_MAX_SID_SIZE + 16) / sizeof(DWORD) + 1] = {};
    auto* acl = reinterpret_cast<PACL>(aclBuffer);
    SECURITY_DESCRIPTOR descriptor;
    if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !InitializeAcl(acl, aclSize, ACL_REVISION2) ||
        !AddAccessAllowedAce(acl, ACL_REVISION2, AccessRead | AccessWrite, administrators) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorGroup(&descriptor, administrators, FALSE) ||
        !SetSecurityDescriptorOwner(&descriptor, administrators, FALSE) ||
        !IsValidSecurityDescriptor(&descriptor))
        return false;

    // Generic read and write map onto the two private rights, so AccessCheck can resolve the
    // requested access.
    GENERIC_MAPPING mapping = {AccessRead, AccessWrite, 0, AccessRead | AccessWrite};
    PRIVILEGE_SET privileges = {};
    DWORD privilegesLength = sizeof privileges;
    DWORD granted = 0;
    BOOL status = FALSE;
    if (!AccessCheck(&descriptor, token, AccessRead, &mapping, &privileges, &privilegesLength, &granted,
                     &status))
        return false;
    // The call's own result only says the check ran; status says whether access was granted.
    return status != FALSE;
}

} // namespace

bool tokenIsAdministrator()
{
    Impersonation impersonation;
    if (!impersonation.active()) return false;
    UniqueHandle token;
    if (!openCallerToken(token)) return false;

    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    UniqueSid administrators;
    if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                  0, administrators.put()))
        return false;
    bool granted = accessGranted(token.get(), administrators.get());
    // The token is closed before the revert, which runs last so its failure decides the result.
    token.reset();
    return impersonation.revert() && granted;
}
