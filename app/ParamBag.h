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
    virtual uint32_t get(uint16_t key, void* buffer, uint32_t* length) const;

private:
    uint32_t capacity_;
    unsigned char* buffer_;
    uint32_t used_ = 0;
};
