/*
 * Expands $(name) references against the variables document and escapes each inserted value for
 * XML. expandMacroText alternates between two buffers of equal size, and each expandPass reads one
 * and writes the other. This repeats until a pass replaces nothing or the pass limit is reached.
 * xmlEscape gives the same escaping as a new malloc'd string.
 */
#include "script/MacroExpansion.h"

#include "platform/ResultCodes.h"
#include "platform/TextFunctions.h"
#include "script/VariableTable.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

const char* const kEntities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};

// Keeps an ampersand that already begins one of these five entities, so "&amp;" stays and "&x"
// becomes "&amp;x".
bool beginsEntity(const char* p)
{
    for (const char* entity : kEntities)
        if (strncmp(p, entity, strlen(entity)) == 0) return true;
    return false;
}

// The replacement of one character, or none when it is kept.
const char* escapeOf(const char* p)
{
    switch (*p) {
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\'':
        return "&apos;";
    case '&':
        return beginsEntity(p) ? nullptr : "&amp;";
    default:
        return nullptr;
    }
}

// Uses the same escapeOf as writeEscaped, so the length always matches what is written. For
// example, "a<b" gives 1 + 4 + 1 = 6.
size_t escapedLength(const char* text)
{
    size_t n = 0;
    for (const char* p = text; *p; ++p) {
        const char* escape = escapeOf(p);
        n += escape ? strlen(escape) : 1;
    }
    return n;
}

// Writes the escaped text and its terminator; `dest` has escapedLength + 1 bytes.
void writeEscaped(char* dest, const char* text)
{
    for (const char* p = text; *p; ++p) {
        if (const char* escape = escapeOf(p)) {
            size_t n = strlen(escape);
            memcpy(dest, escape, n);
            dest += n;
        } else {
            *dest++ = *p;
        }
    }
    *dest = 0;
}

// One output buffer of a pass with its fixed capacity.
struct PassOutput {
    char* data;
    size_t capacity;
    size_t used = 0;

    // `length` more bytes and a terminating zero must fit.
    bool fits(size_t length) const { return used + length + 1 <= capacity; }
    void append(const char* bytes, size_t length)
    {
        copyBytes(data + used, capacity - used, bytes, length);
        used += length;
        data[used] = 0;
    }
};

enum class PassResult { Unchanged, Replaced };

// One pass over `in` into `out`; references brought in by the inserted values
// are left for the next pass.
uint32_t expandPass(const char* in, PassOutput& out, const TiXmlDocument* variables, PassResult& result)
{
    result = PassResult::Unchanged;
    // used is reset, so the same buffer can serve every pass.
    out.used = 0;
    const char* rest = in;
    for (const char* open; (open = strstr(rest, "$(")) != nullptr;) {
        const size_t before = static_cast<size_t>(open - rest);
        if (!out.fits(before)) return rc::BufferTooSmall;
        out.append(rest, before);

        const char* nameStart = open + 2;
        const char* close = strchr(nameStart, ')');
        // An unclosed "$(" fails the whole expansion.
        if (!close) return rc::MalformedData;
        const size_t nameLength = static_cast<size_t>(close - nameStart);
        // The name needs room for its terminator in name[].
        if (nameLength >= kMacroNameCapacity) return rc::MalformedData; // longer names are no variables
        char name[kMacroNameCapacity];
        copyBytes(name, sizeof name, nameStart, nameLength);
        name[nameLength] = 0;

        const TiXmlElement* variable = findVariable(variables, name);
        // An unknown name is an error, not left in the text.
        if (!variable) return rc::MalformedData;
        const char* value = variableValue(variable);
        const size_t valueLength = escapedLength(value);
        if (!out.fits(valueLength)) return rc::BufferTooSmall;
        // fits already counted the terminator that writeEscaped puts after the value.
        writeEscaped(out.data + out.used, value);
        out.used += valueLength;

        result = PassResult::Replaced;
        // Scanning resumes after ")", so a "$(" inside an inserted value is expanded only by the
        // next pass.
        rest = close + 1;
    }
    const size_t tail = strlen(rest);
    if (!out.fits(tail)) return rc::BufferTooSmall;
    out.append(rest, tail);
    return rc::Ok;
}

} // namespace

char* xmlEscape(const char* text)
{
    if (!text) return nullptr;
    // The caller releases the result with free.
    auto* escaped = static_cast<char*>(malloc(escapedLength(text) + 1));
    if (escaped) writeEscaped(escaped, text);
    return escaped;
}

uint32_t expandMacroText(const char* text, uint32_t length, const TiXmlDocument* variables,
                         std::unique_ptr<char[]>& expanded)
{
    if (!text || !variables) return rc::MissingArgument;
    // Each buffer is twice the input length, or 1 byte for length 0. A longer result fails with
    // BufferTooSmall: length 10 allows 19 characters and the terminator.
    const size_t capacity = 2 * static_cast<size_t>(length) + (length == 0 ? 1 : 0);
    std::unique_ptr<char[]> current(new (std::nothrow) char[capacity]());
    std::unique_ptr<char[]> other(new (std::nothrow) char[capacity]());
    if (!current || !other) return rc::OutOfMemory;
    // At most length bytes are copied, stopping at the first zero. The zeroed buffer keeps the
    // copy terminated.
    copyBytes(current.get(), capacity, text, strnlen(text, length));

    for (uint32_t pass = 0; pass < kMaxExpansionPasses; ++pass) {
        PassOutput out{other.get(), capacity};
        PassResult result;
        if (uint32_t code = expandPass(current.get(), out, variables, result)) return code;
        // An unchanged pass wrote a copy of its input, so other holds the final text.
        if (result == PassResult::Unchanged) {
            expanded = std::move(other);
            return rc::Ok;
        }
        // This pass's output becomes the next pass's input.
        std::swap(current, other);
    }
    return rc::MalformedData; // still replacing after the last pass: a reference cycle
}
