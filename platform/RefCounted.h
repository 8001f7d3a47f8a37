#pragma once
#include <atomic>

// Common base of the controller's records, the actions and the script's
// element wrappers. Owners normally delete directly; the count is a facility.
class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    virtual ~RefCounted() = default;

    virtual long AddRef() { return ++refCount_; }
    virtual long Release()
    {
        long n = --refCount_;
        if (n == 0) delete this;
        return n;
    }

private:
    std::atomic<long> refCount_{0};
};
