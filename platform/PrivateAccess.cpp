/*
 * Builds the descriptor of PrivateAccess from three SIDs: SYSTEM and Administrators from
 * CreateWellKnownSid, and the owner read from this process's token and copied into owner_ so that
 * it outlives the token buffer. build sizes one ACL for all three, adds an entry per distinct SID
 * and marks the DACL protected; any failed step leaves usable_ false.
 */
#include "platform/PrivateAccess.h"

namespace {

bool wellKnownSid(WELL_KNOWN_SID_TYPE type, BYTE (&buffer)[SECURITY_MAX_SID_SIZE])
{
    DWORD size = sizeof buffer;
    return CreateWellKnownSid(type, nullptr, buffer, &size) != FALSE;
}

bool readTokenOwner(std::vector<BYTE>& owner)
{
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
    DWORD size = 0;
    // The first call only asks for the size; 0 means the query failed outright.
    GetTokenInformation(token.get(), TokenOwner, nullptr, 0, &size);
    if (size == 0) return false;
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token.get(), TokenOwner, buffer.data(), size, &size)) return false;
    PSID sid = reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
    if (!IsValidSid(sid)) return false;
    // Copied out, since the SID lies inside the local buffer that is freed on return.
    owner.assign(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid));
    return true;
}

} // namespace

PrivateAccess::PrivateAccess(bool inheritable)
{
    usable_ = build(inheritable);
}

bool PrivateAccess::build(bool inheritable)
{
    BYTE system[SECURITY_MAX_SID_SIZE];
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    if (!wellKnownSid(WinLocalSystemSid, system) ||
        !wellKnownSid(WinBuiltinAdministratorsSid, administrators))
        return false;
    if (!readTokenOwner(owner_)) return false;

    PSID grants[] = {system, administrators, owner_.data()};
    DWORD size = sizeof(ACL);
    // sizeof(ACCESS_ALLOWED_ACE) already counts the SID's first DWORD, hence its subtraction; the
    // owner is counted even when it is skipped below, which only leaves spare room.
    for (PSID sid : grants) size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid);
    size = (size + 3) & ~3u;
    acl_.reset(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size));
    auto* acl = static_cast<PACL>(acl_.get());
    if (!acl || !InitializeAcl(acl, size, ACL_REVISION)) return false;
    const DWORD inheritance = inheritable ? OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE : 0;
    for (PSID sid : grants) {
        // The owner is usually the Administrators group again: one entry is enough.
        if (sid == owner_.data() && (EqualSid(sid, system) || EqualSid(sid, administrators))) continue;
        if (!AddAccessAllowedAceEx(acl, ACL_REVISION, inheritance, GENERIC_ALL, sid)) return false;
    }
    // SE_DACL_PROTECTED keeps a parent's inheritable entries from being merged into this DACL.
    return InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
           SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED) &&
           IsValidSecurityDescriptor(&descriptor_);
}

bool tokenIsElevatedAdministrator()
{
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    if (!wellKnownSid(WinBuiltinAdministratorsSid, administrators)) return false;
    BOOL member = FALSE;
    // A null token means the thread's impersonation token if there is one, else the process's; an
    // Administrators entry that is deny-only does not count as membership.
    return CheckTokenMembership(nullptr, administrators, &member) && member;
}
