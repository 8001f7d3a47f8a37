/*
 * Keeps key/value records in one buffer allocated once at construction and never grown. find walks
 * the records from the start by their stored lengths; set and get both go through it. set first
 * removes any record with the same key by closing the gap, then appends the new one at the end, so
 * records always lie packed in [0, used_). A null data pointer makes set a removal.
 */
#include "app/ParamBag.h"
#include "platform/ResultCodes.h"
#include "platform/TextFunctions.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t HeaderSize = 6; // u16 key, u32 length

uint16_t keyAt(const unsigned char* record)
{
    uint16_t key;
    memcpy(&key, record, sizeof key);
    return key;
}

uint32_t lengthAt(const unsigned char* record)
{
    uint32_t length;
    memcpy(&length, record + 2, sizeof length);
    return length;
}

} // namespace

// The buffer is zero-filled with at least one byte; if allocation fails, capacity_ becomes 0, so
// every later set with data returns OutOfMemory and find sees no records.
ParamBag::ParamBag(uint32_t capacity)
    : capacity_(capacity), buffer_(static_cast<unsigned char*>(calloc(capacity ? capacity : 1, 1)))
{
    if (!buffer_) capacity_ = 0;
}

ParamBag::~ParamBag()
{
    free(buffer_);
}

uint32_t ParamBag::find(uint16_t key) const
{
    // Each step jumps over the header and value of the current record; the loop stops once a full
    // header no longer fits in used_.
    for (uint32_t at = 0; at + HeaderSize <= used_; at += HeaderSize + lengthAt(buffer_ + at))
        if (keyAt(buffer_ + at) == key) return at;
    return NoRecord;
}

uint32_t ParamBag::set(uint16_t key, const void* data, uint32_t length)
{
    uint32_t at = find(key);
    uint32_t oldSize = at == NoRecord ? 0 : HeaderSize + lengthAt(buffer_ + at);
    if (data) {
        // Checked before the old record goes, so a value that does not fit leaves the bag as it was.
        uint64_t freeAfterRemoval = static_cast<uint64_t>(capacity_) - used_ + oldSize;
        if (freeAfterRemoval < static_cast<uint64_t>(length) + HeaderSize) return rc::OutOfMemory;
    }
    if (at != NoRecord) {
        memmove(buffer_ + at, buffer_ + at + oldSize, used_ - at - oldSize);
        used_ -= oldSize;
    }
    if (!data) return at == NoRecord ? rc::NotFound : rc::Ok;

    // The new record always goes at the end, so a replaced key moves behind every other record.
    unsigned char* record = buffer_ + used_;
    memcpy(record, &key, sizeof key);
    memcpy(record + 2, &length, sizeof length);
    memcpy(record + HeaderSize, data, length);
    used_ += HeaderSize + length;
    return rc::Ok;
}

uint32_t ParamBag::get(uint16_t key, void* buffer, uint32_t* length) const
{
    uint32_t at = find(key);
    if (at == NoRecord) return rc::NotFound;
    if (!length) return rc::MissingArgument;
    uint32_t stored = lengthAt(buffer_ + at);
    // A buffer that cannot take the whole value gets nothing; the needed size is reported back.
    if (!buffer || *length < stored) {
        *length = stored;
        return rc::BufferTooSmall;
    }
    memcpy(buffer, buffer_ + at + HeaderSize, stored);
    *length = stored;
    // On success the return value is the value's length, not rc::Ok.
    return stored;
}
