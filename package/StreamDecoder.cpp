/*
 * Wraps zstd and raw LZMA2 decompression behind StreamDecoder::decode. On every call it copies the
 * caller's in and out positions into the library's own buffer state, and copies them back
 * afterwards. makeStreamDecoder chooses a decoder by compression, and any value other than Lzma2
 * gets zstd. Each decoder enforces its window limit: zstd as a context parameter, LZMA2 by
 * checking the dictionary byte that comes before the data.
 */
#include "package/StreamDecoder.h"

#include <lzma.h>
#include <zstd.h>

#include <cstdlib>

namespace appended {
namespace {

class ZstdDecoder : public StreamDecoder {
public:
    ~ZstdDecoder() override { ZSTD_freeDCtx(context_); }

    bool open(int windowLogMax)
    {
        context_ = ZSTD_createDCtx();
        return context_ && !ZSTD_isError(ZSTD_DCtx_setParameter(context_, ZSTD_d_windowLogMax, windowLogMax));
    }

    Step decode(const unsigned char* in, size_t inSize, size_t* inPos, unsigned char* out, size_t outSize,
                size_t* outPos) override
    {
        ZSTD_inBuffer input = {in, inSize, *inPos};
        ZSTD_outBuffer output = {out, outSize, *outPos};
        size_t hint = ZSTD_decompressStream(context_, &output, &input);
        *inPos = input.pos;
        *outPos = output.pos;
        if (ZSTD_isError(hint)) return Step::Error;
        // ZSTD_decompressStream returns 0 only once a frame is fully decoded and flushed. Any
        // other non-error value means it needs more input or more output space.
        return hint == 0 ? Step::End : Step::More;
    }

private:
    ZSTD_DCtx* context_ = nullptr;
};

// Raw LZMA2 after one byte giving its dictionary size: no container and no
// check of its own (the package's check covers the stream).
class Lzma2Decoder : public StreamDecoder {
public:
    explicit Lzma2Decoder(int windowLogMax) : windowLogMax_(windowLogMax) {}
    ~Lzma2Decoder() override { lzma_end(&stream_); }

    Step decode(const unsigned char* in, size_t inSize, size_t* inPos, unsigned char* out, size_t outSize,
                size_t* outPos) override
    {
        // The first input byte holds the dictionary property, not LZMA2 data. With no input yet
        // there is nothing to judge, so the call asks for more and consumes nothing.
        if (!started_) {
            if (*inPos == inSize) return Step::More;
            if (!start(in[*inPos])) return Step::Error;
            ++*inPos;
        }
        stream_.next_in = in + *inPos;
        stream_.avail_in = inSize - *inPos;
        stream_.next_out = out + *outPos;
        stream_.avail_out = outSize - *outPos;
        lzma_ret result = lzma_code(&stream_, LZMA_RUN);
        *inPos = inSize - stream_.avail_in;
        *outPos = outSize - stream_.avail_out;
        if (result == LZMA_STREAM_END) return Step::End;
        return result == LZMA_OK ? Step::More : Step::Error;
    }

private:
    bool start(unsigned char dictionaryByte)
    {
        lzma_filter filter = {LZMA_FILTER_LZMA2, nullptr};
        if (lzma_properties_decode(&filter, nullptr, &dictionaryByte, 1) != LZMA_OK) return false;
        lzma_options_lzma* options = static_cast<lzma_options_lzma*>(filter.options);
        // For example, windowLogMax 26 admits dictionaries up to 64 MiB. A larger dictionary makes
        // start fail, so decode returns Error before the decoder allocates anything that large.
        bool fits = options->dict_size <= (uint32_t(1) << windowLogMax_);
        lzma_filter filters[2] = {filter, {LZMA_VLI_UNKNOWN, nullptr}};
        bool ok = fits && lzma_raw_decoder(&stream_, filters) == LZMA_OK;
        std::free(options); // liblzma allocated it with malloc (no allocator was given)
        started_ = true;
        return ok;
    }

    int windowLogMax_;
    lzma_stream stream_ = LZMA_STREAM_INIT;
    bool started_ = false;
};

} // namespace

std::unique_ptr<StreamDecoder> makeStreamDecoder(Compression compression, int windowLogMax)
{
    if (compression == Compression::Lzma2)
        return std::unique_ptr<StreamDecoder>(new Lzma2Decoder(windowLogMax));
    std::unique_ptr<ZstdDecoder> zstd(new ZstdDecoder);
    if (!zstd->open(windowLogMax)) return nullptr;
    return zstd;
}

} // namespace appended
