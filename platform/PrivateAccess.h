#pragma once
#include "platform/Handles.h"

#include <windows.h>
#include <vector>

// A security descriptor whose protected DACL grants full access to SYSTEM, the
// Administrators group and the owner of this process's token, and to no one
// else. Nothing is inherited from the parent folder. For an elevated
// administrator the token's owner is the Administrators group itself, so the
// user's own unelevated processes are left out.
class PrivateAccess {
public:
    // `inheritable`: files and folders created below take the same grants.
    explicit PrivateAccess(bool inheritable);
    PrivateAccess(const PrivateAccess&) = delete;
    PrivateAccess& operator=(const PrivateAccess&) = delete;

    bool usable() const { return usable_; }
    SECURITY_ATTRIBUTES* attributes() { return usable_ ? &attributes_ : nullptr; }
    // The token owner granted above (the owner new objects get by default).
    PSID tokenOwner() const { return owner_.empty() ? nullptr : const_cast<BYTE*>(owner_.data()); }

private:
    bool build(bool inheritable);

    SECURITY_DESCRIPTOR descriptor_ = {};
    UniqueHeapMemory acl_;
    std::vector<BYTE> owner_;
    SECURITY_ATTRIBUTES attributes_ = {sizeof(SECURITY_ATTRIBUTES), &descriptor_, FALSE};
    bool usable_ = false;
};

// True when the Administrators group is enabled in the thread's effective
// token: an elevated administrator (under UAC) or an administrator of a
// system without UAC.
bool tokenIsElevatedAdministrator();
