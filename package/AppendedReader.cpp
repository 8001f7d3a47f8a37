/*
 * Reads the package appended to a program file in one pass and passes each record to a RecordSink
 * as soon as it is decompressed. RecordReader pulls compressed bytes through readNext, and that is
 * the only place position_ and left_ advance, so the PackageCheck sees every compressed byte
 * exactly once and in order. take and refill turn those bytes into decompressed output that the
 * record parser consumes. readAppendedPackage first checks where the trailer says the package
 * lies, then runs the reader. Afterwards it feeds the check whatever compressed bytes are left,
 * plus the padding, and only then trusts run's outcome.
 */
#include "package/AppendedReader.h"

#include "package/BranchFilter.h"
#include "package/PackageNames.h"
#include "package/StreamDecoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace appended {
namespace {

// Compressed input is read in 128 KiB pieces, while decompressed output and file data move in 256
// KiB buffers.
constexpr size_t kReadPiece = 1 << 17;
constexpr size_t kWritePiece = 1 << 18;

// Decompresses the record stream and hands its contents to the sink.
// Damaged for anything that does not fit the format; Failed when the sink
// refuses.
class RecordReader {
public:
    RecordReader(FileReader& input, const Trailer& trailer, RecordSink& sink, const ReadLimits& limits,
                 PackageCheck& check)
        : input_(input), compression_(trailer.compression), position_(trailer.packageOffset),
          left_(trailer.packageSize), unpackedLeft_(trailer.unpackedSize), sink_(sink), limits_(limits),
          check_(check), in_(kReadPiece), out_(kWritePiece), piece_(kWritePiece)
    {
    }

    Outcome run()
    {
        // A decoder that cannot be made is a local failure rather than a damaged package, so it
        // yields Failed.
        decoder_ = makeStreamDecoder(compression_, limits_.windowLogMax);
        if (!decoder_) return Outcome::Failed;
        uint64_t records = 0;
        for (;;) {
            unsigned char head[4];
            // Each record starts with a 4-byte head: byte 0 is the type, byte 1 the flags, and
            // bytes 2–3 the path length.
            if (!take(head, sizeof head)) return Outcome::Damaged;
            if (head[0] == RecordEnd) {
                unsigned char count[8];
                // The end record has no flags and no path, and is followed by an 8-byte count that
                // must equal the number of records seen.
                if (head[1] != 0 || getU16(head + 2) != 0 || !take(count, sizeof count))
                    return Outcome::Damaged;
                // Every byte the trailer announced was written, and nothing follows.
                if (getU64(count) != records || unpackedLeft_ != 0 || !atEnd()) return Outcome::Damaged;
                return Outcome::Extracted;
            }
            TextValue path;
            if (!readPath(getU16(head + 2), &path)) return Outcome::Damaged;
            // An unknown type, or flags other than those allowed for that type, leave the result
            // Damaged.
            Outcome result = Outcome::Damaged;
            if (head[0] == RecordFolder && head[1] == 0)
                result = sink_.folder(path) ? Outcome::Extracted : Outcome::Failed;
            else if (head[0] == RecordFile && (head[1] & ~FlagBranchFilter) == 0)
                result = readFile(path, (head[1] & FlagBranchFilter) != 0);
            if (result != Outcome::Extracted) return result;
            ++records;
        }
    }

    // Feeds what the records left of the package to the check, so that it
    // covers all of it whatever the records made of it.
    bool drain()
    {
        while (left_ > 0) {
            // These are the compressed bytes the decoder never asked for, such as those after a
            // record stream that ended early, so the check still covers the whole package.
            size_t n = size_t(std::min<uint64_t>(in_.size(), left_));
            if (!readNext(in_.data(), n)) return false;
        }
        return true;
    }

private:
    bool readNext(unsigned char* to, size_t n)
    {
        if (!input_.readAt(position_, to, n)) return false;
        check_.update(to, n);
        position_ += n;
        left_ -= n;
        return true;
    }

    bool readPath(size_t length, TextValue* path)
    {
        std::string name(length, '\0');
        // An empty name is refused before take is called, since std::string of length 0 has no
        // byte to write into.
        if (length == 0 || !take(&name[0], length)) return false;
        // A zero byte would end the name early in every system call.
        if (name.find('\0') != std::string::npos) return false;
        *path = TextValue(name.c_str(), limits_.codePage);
        // pathRoom limits the converted text length, not the raw byte length.
        return path->length() <= limits_.pathRoom && packagenames::usablePath(path->wide(), path->length());
    }

    Outcome readFile(const TextValue& path, bool filtered)
    {
        unsigned char sizeBytes[8];
        if (!take(sizeBytes, sizeof sizeBytes)) return Outcome::Damaged;
        uint64_t size = getU64(sizeBytes);
        // The trailer's unpacked size caps everything the sink is given.
        if (size > unpackedLeft_) return Outcome::Damaged;
        unpackedLeft_ -= size;
        if (!sink_.beginFile(path, size)) return Outcome::Failed;

        // When filtering, decodeBranches may leave up to four trailing bytes unfinished. For
        // example, an E8 at offset 262141 of a full 262144-byte piece makes final 262141, so 3
        // bytes are moved to the front and the next take fills only piece_.size() - 3.
        uint64_t position = 0; // file position of piece[0]
        size_t held = 0;       // carried over for the branch filter
        while (position + held < size) {
            // want never goes past the file's remaining bytes, so take never reads into the next
            // record's head.
            size_t want = size_t(std::min<uint64_t>(piece_.size() - held, size - position - held));
            if (!take(piece_.data() + held, want)) return Outcome::Damaged;
            size_t have = held + want;
            size_t final = have;
            if (filtered) {
                size_t done = decodeBranches(piece_.data(), have, position);
                // In the last piece of the file, the leftover bytes are written as they are, so
                // held drops to 0 and the loop ends with position equal to size.
                if (position + have != size) final = done;
            }
            if (!sink_.write(piece_.data(), final)) return Outcome::Failed;
            held = have - final;
            std::memmove(piece_.data(), piece_.data() + final, held);
            position += final;
        }
        return sink_.endFile() ? Outcome::Extracted : Outcome::Failed;
    }

    // Fills `out` with the next `size` decompressed bytes; false when the
    // stream ends early or is corrupt.
    bool take(void* out, size_t size)
    {
        unsigned char* to = static_cast<unsigned char*>(out);
        while (size > 0) {
            if (outPos_ < outEnd_) {
                size_t n = std::min(size, outEnd_ - outPos_);
                std::memcpy(to, out_.data() + outPos_, n);
                outPos_ += n;
                to += n;
                size -= n;
                continue;
            }
            if (!refill()) return false;
        }
        return true;
    }

    bool refill()
    {
        for (;;) {
            // Once the frame has ended, no more output exists, so any further take fails.
            if (frameDone_) return false;
            // New input is read only after the decoder has consumed the previous piece, because
            // the decoder works on in_ from inPos_ onward.
            if (inPos_ == inEnd_ && left_ > 0) {
                size_t n = size_t(std::min<uint64_t>(in_.size(), left_));
                if (!readNext(in_.data(), n)) return false;
                inPos_ = 0;
                inEnd_ = n;
            }
            size_t produced = 0;
            StreamDecoder::Step step =
                decoder_->decode(in_.data(), inEnd_, &inPos_, out_.data(), out_.size(), &produced);
            if (step == StreamDecoder::Step::Error) return false;
            if (step == StreamDecoder::Step::End) frameDone_ = true;
            outPos_ = 0;
            outEnd_ = produced;
            if (outEnd_ > 0) return true;
            // Producing no output with all input used and the frame still open means the stream
            // was cut short.
            if (inPos_ == inEnd_ && left_ == 0 && !frameDone_) return false;
        }
    }

    // The end record must close the frame, and the frame the package.
    bool atEnd()
    {
        if (outPos_ != outEnd_) return false;
        while (!frameDone_) {
            // If refill yields output after the end record, the frame holds extra data, which
            // counts as damage.
            if (refill()) return false;
            if (!frameDone_) return false;
        }
        // No compressed bytes may follow the frame inside the package.
        return inPos_ == inEnd_ && left_ == 0;
    }

    FileReader& input_;
    Compression compression_;
    uint64_t position_;
    uint64_t left_;
    uint64_t unpackedLeft_;
    RecordSink& sink_;
    const ReadLimits& limits_;
    PackageCheck& check_;
    std::unique_ptr<StreamDecoder> decoder_;
    std::vector<unsigned char> in_, out_, piece_;
    size_t inPos_ = 0, inEnd_ = 0, outPos_ = 0, outEnd_ = 0;
    bool frameDone_ = false;
};

} // namespace

Outcome readAppendedPackage(FileReader& file, const ProgramLayout& layout, RecordSink& sink,
                            const ReadLimits& limits)
{
    // An image with nothing after it has no package, which is different from a damaged one.
    if (layout.dataEnd <= layout.overlayStart) return Outcome::Absent;
    // Anything after the image is a package, and then it has to verify.
    unsigned char bytes[TrailerSize];
    Trailer trailer;
    if (layout.dataEnd - layout.overlayStart < TrailerSize) return Outcome::Damaged;
    uint64_t trailerAt = layout.dataEnd - TrailerSize;
    if (!file.readAt(trailerAt, bytes, TrailerSize) || !decodeTrailer(bytes, &trailer))
        return Outcome::Damaged;
    // The package must start inside the appended data and end before the trailer, and the gap
    // before the trailer is padding shorter than Alignment.
    if (trailer.packageOffset < layout.overlayStart || trailer.packageOffset > trailerAt ||
        trailer.packageSize > trailerAt - trailer.packageOffset ||
        trailerAt - trailer.packageOffset - trailer.packageSize >= Alignment)
        return Outcome::Damaged;

    PackageCheck check;
    RecordReader records(file, trailer, sink, limits, check);
    // run's outcome is held back until the check confirms it; a mismatch turns even Extracted or
    // Failed into Damaged.
    Outcome outcome = records.run();
    unsigned char padding[Alignment];
    size_t paddingSize = size_t(trailerAt - trailer.packageOffset - trailer.packageSize);
    if (!records.drain() || !file.readAt(trailerAt - paddingSize, padding, paddingSize))
        return Outcome::Damaged;
    check.update(padding, paddingSize);
    if (check.finish(bytes) != trailer.check) return Outcome::Damaged;
    return outcome;
}

} // namespace appended
