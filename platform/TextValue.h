#pragma once
#include <cstddef>
#include <cstdint>

// UTF-16 text with two narrow renderings kept in step: one in the system ANSI
// code page and one in a chosen code page (UTF-8 unless an operation names
// another). The empty text is held as no text at all.
class TextValue {
public:
    static constexpr uint32_t Utf8 = 65001;

    TextValue() = default;
    TextValue(const char* text, uint32_t sourceCodePage, uint32_t codedCodePage = Utf8);
    explicit TextValue(const wchar_t* text, uint32_t codedCodePage = Utf8);
    explicit TextValue(int value);
    TextValue(const TextValue& other);
    TextValue(TextValue&& other) noexcept;
    ~TextValue();

    TextValue& operator=(const char* ansiText);
    TextValue& operator=(const wchar_t* text);
    TextValue& operator=(const TextValue& other);
    TextValue& operator=(TextValue&& other) noexcept;

    TextValue& operator+=(const char* ansiText)
    {
        appendNarrow(ansiText, 0, Utf8);
        return *this;
    }
    TextValue& operator+=(const wchar_t* text)
    {
        appendWide(text, Utf8);
        return *this;
    }
    TextValue& operator+=(const TextValue& other)
    {
        append(other);
        return *this;
    }

    void appendNarrow(const char* text, uint32_t sourceCodePage, uint32_t codedCodePage = Utf8);
    void appendWide(const wchar_t* text, uint32_t codedCodePage = Utf8);
    void append(const TextValue& other);

    void clear();
    bool render(uint32_t codePage);

    void replaceAll(const wchar_t* pattern, const wchar_t* replacement);
    void replaceAll(const char* ansiPattern, const char* ansiReplacement);
    void replaceAll(const TextValue& pattern, const TextValue& replacement);

    const wchar_t* wide() const { return wide_ ? wide_ : L""; }
    const char* ansi() const { return ansi_ ? ansi_ : ""; }
    const char* coded() const { return coded_ ? coded_ : ""; }
    uint32_t codePage() const { return codePage_; }
    bool empty() const { return wide_ == nullptr; }
    size_t length() const;

private:
    void adoptWide(wchar_t* text, uint32_t codedCodePage);

    wchar_t* wide_ = nullptr;
    char* ansi_ = nullptr;
    char* coded_ = nullptr;
    uint32_t codePage_ = Utf8;
};
