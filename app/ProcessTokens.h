#pragma once

// True when the calling thread's token passes an access check against a
// descriptor that grants access to the built-in Administrators group only.
// Any failing step counts as false.
bool tokenIsAdministrator();
