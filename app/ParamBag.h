#pragma once
#include "platform/RefCounted.h"
#include <cstdint>

// Key/value records back to back in one buffer of fixed capacity:
// u16 key, u32 length, then the value bytes.
class ParamBag : public RefCounted {
public:
    explicit ParamBag(uint32_t capacity = 2048);
    ~ParamBag() override;

    virtual uint32_t set(uint16_t key, const void* data, uint32_t length);
    // The stored length, with the value copied into buffer; 0xE0600008 when absent.
    // A buffer smaller than the value receives nothing: 0xE0600005 with the
    // needed length written back.
    virtual uint32_t get(uint16_t key, void* buffer, uint32_t* length) const;

    uint32_t usedBytes() const { return used_; }

private:
    static constexpr uint32_t NoRecord = 0xFFFFFFFF;
    uint32_t find(uint16_t key) const;

    uint32_t capacity_;
    unsigned char* buffer_;
    uint32_t used_ = 0;
};
