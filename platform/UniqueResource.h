#pragma once
#include <cstdio>
#include <utility>

// The owner template of platform/Handles.h and the owner of C run-time
// streams, which need nothing of Windows.

template <class Traits> class UniqueResource {
public:
    using Type = typename Traits::Type;
    UniqueResource() = default;
    explicit UniqueResource(Type value) : value_(value) {}
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept
    {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~UniqueResource() { reset(); }

    Type get() const { return value_; }
    Type* put()
    {
        reset();
        return &value_;
    }
    Type release() { return std::exchange(value_, Traits::invalid()); }
    void reset(Type value = Traits::invalid())
    {
        if (Traits::valid(value_)) Traits::close(value_);
        value_ = value;
    }
    explicit operator bool() const { return Traits::valid(value_); }

private:
    Type value_ = Traits::invalid();
};

// C run-time stream (fopen/_wfopen); closed without looking at the result.
// Where a failed final flush matters, call closeChecked instead.
struct StdFileTraits {
    using Type = FILE*;
    static Type invalid() { return nullptr; }
    static bool valid(Type f) { return f != nullptr; }
    static void close(Type f) { fclose(f); }
};

using UniqueStdFile = UniqueResource<StdFileTraits>;

// Closes the stream and reports whether the last buffered bytes reached the file.
inline bool closeChecked(UniqueStdFile& file)
{
    FILE* f = file.release();
    return f != nullptr && fclose(f) == 0;
}
