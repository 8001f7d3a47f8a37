/*
 * Serializes undo-journal fields into a byte vector and reads them back with bounds checks. The
 * reader's ok flag stays false after the first short read, so a caller may read a whole record and
 * check ok() once.
 */
#include "services/RecordBytes.h"

#include <cstring>
#include <cwchar>

void RecordWriter::number(uint32_t value)
{
    // Low byte first: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) data_.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void RecordWriter::text(const wchar_t* value)
{
    const uint32_t length = value ? static_cast<uint32_t>(wcslen(value)) : 0;
    number(length);
    for (uint32_t i = 0; i < length; ++i) {
        // Two bytes per character, low first; a null text is written as length 0.
        data_.push_back(static_cast<uint8_t>(value[i] & 0xFF));
        data_.push_back(static_cast<uint8_t>(value[i] >> 8));
    }
}

void RecordWriter::bytes(const void* data, uint32_t size)
{
    number(size);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (size) data_.insert(data_.end(), p, p + size);
}

bool RecordReader::take(void* out, size_t size)
{
    if (!ok_ || size > left_) {
        ok_ = false;
        return false;
    }
    if (size) std::memcpy(out, data_, size);
    data_ += size;
    left_ -= size;
    return true;
}

uint32_t RecordReader::number()
{
    uint8_t b[4] = {};
    if (!take(b, 4)) return 0;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

std::wstring RecordReader::text()
{
    const uint32_t length = number();
    // Checked against half the remaining bytes before allocating, so a corrupt length cannot
    // allocate more than the record holds.
    if (!ok_ || length > left_ / 2) {
        ok_ = false;
        return std::wstring();
    }
    std::wstring out(length, L'\0');
    for (uint32_t i = 0; i < length; ++i) out[i] = static_cast<wchar_t>(data_[2 * i] | data_[2 * i + 1] << 8);
    data_ += 2 * size_t(length);
    left_ -= 2 * size_t(length);
    return out;
}

std::vector<uint8_t> RecordReader::bytes()
{
    const uint32_t size = number();
    if (!ok_ || size > left_) {
        ok_ = false;
        return std::vector<uint8_t>();
    }
    std::vector<uint8_t> out(data_, data_ + size);
    data_ += size;
    left_ -= size;
    return out;
}
