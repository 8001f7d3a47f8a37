#pragma once
#include "package/AppendedFormat.h"

#include <cstddef>
#include <memory>

// The decompressors of the package's stream (package/AppendedFormat.h), one
// per compression, behind one streaming call so that the record reader does
// not depend on which one made the package.
namespace appended {

class StreamDecoder {
public:
    enum class Step {
        More,  // consumed input or produced output; call again
        End,   // the stream is complete
        Error, // corrupt input, or it needs more memory than allowed
    };
    virtual ~StreamDecoder() = default;
    // Decodes from in[*inPos, inSize) into out[*outPos, outSize), moving both.
    virtual Step decode(const unsigned char* in, size_t inSize, size_t* inPos, unsigned char* out,
                        size_t outSize, size_t* outPos) = 0;
};

// Null when the decoder cannot be made (out of memory). `windowLogMax` caps
// the window or dictionary (2^n bytes) the decoder will allocate; a stream
// that asks for more is an Error.
std::unique_ptr<StreamDecoder> makeStreamDecoder(Compression compression, int windowLogMax);

} // namespace appended
