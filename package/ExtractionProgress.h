#pragma once
#include <cstdint>

// Told while a package is unpacked, so a window can show it move and a user
// can stop it. Called on the extracting thread.
class ExtractionProgress {
public:
    virtual ~ExtractionProgress() = default;
    // `bytes` of `totalBytes` of the package done, `files` written so far.
    // False stops the extraction; what was written is the caller's to remove.
    virtual bool advance(uint64_t bytes, uint64_t totalBytes, uint32_t files) = 0;
};

// The counts of one extraction, told to the progress (which may be null)
// every so often rather than for every piece.
class ExtractionCount {
public:
    ExtractionCount(ExtractionProgress* progress, uint64_t totalBytes)
        : progress_(progress), total_(totalBytes)
    {
    }

    // False once the progress said stop.
    bool addBytes(uint64_t bytes)
    {
        bytes_ += bytes;
        if (bytes_ - told_ < kStride) return !stopped_;
        return tell();
    }
    bool addFile()
    {
        ++files_;
        return tell();
    }
    bool stopped() const { return stopped_; }

private:
    static constexpr uint64_t kStride = 1 << 20;

    bool tell()
    {
        told_ = bytes_;
        if (progress_ && !stopped_ && !progress_->advance(bytes_, total_, files_)) stopped_ = true;
        return !stopped_;
    }

    ExtractionProgress* progress_;
    uint64_t total_;
    uint64_t bytes_ = 0;
    uint64_t told_ = 0;
    uint32_t files_ = 0;
    bool stopped_ = false;
};
