#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The little-endian fields of the undo journal's records: numbers, wide texts
// and byte strings, each text and byte string preceded by its length.
class RecordWriter {
public:
    void number(uint32_t value);
    void text(const wchar_t* value);
    void bytes(const void* data, uint32_t size);
    const std::vector<uint8_t>& data() const { return data_; }

private:
    std::vector<uint8_t> data_;
};

// Reads what RecordWriter wrote. A field that runs past the end makes the
// reader fail for good; every later field then reads as 0 or empty.
class RecordReader {
public:
    RecordReader(const uint8_t* data, size_t size) : data_(data), left_(size) {}
    uint32_t number();
    std::wstring text();
    std::vector<uint8_t> bytes();
    bool ok() const { return ok_; }

private:
    bool take(void* out, size_t size);

    const uint8_t* data_;
    size_t left_;
    bool ok_ = true;
};
