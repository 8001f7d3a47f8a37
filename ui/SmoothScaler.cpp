/*
 * Resamples premultiplied BGRA in two separable passes. buildContributions computes the weights
 * for each output column and row once. The source rows that any output row needs are filtered
 * horizontally into a float buffer, and that buffer is then filtered vertically into the output
 * bytes. Only the requested window of the scaled picture is computed, and its offsets shift the
 * sample centres.
 */
#include "ui/SmoothScaler.h"
#include "platform/ResultCodes.h"
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// The source pixels that make one output pixel along one axis.
struct Contribution {
    uint32_t first = 0;
    std::vector<float> weights;
};

void buildContributions(uint32_t sourceLength, uint32_t scaledLength, uint32_t offset, uint32_t count,
                        std::vector<Contribution>& out)
{
    // ratio is source pixels per output pixel; the filter reaches radius source pixels on each
    // side, at least one, so enlarging interpolates between neighbours.
    const double ratio = static_cast<double>(sourceLength) / scaledLength;
    const double radius = std::max(1.0, ratio);
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const double centre = (offset + i + 0.5) * ratio - 0.5;
        // lo and hi bound the source pixels strictly inside the radius. For source 4, scaled 2 and
        // i = 0, centre is 0.5 and radius 2, giving pixels 0 to 2 with weights 0.75, 0.75 and
        // 0.25, normalised to about 0.43, 0.43 and 0.14.
        const long long lo = static_cast<long long>(std::floor(centre - radius)) + 1;
        const long long hi = static_cast<long long>(std::ceil(centre + radius)) - 1;
        // Clipping at the picture's edges drops weights; the normalising step below brings their
        // sum back to 1.
        const long long first = std::max<long long>(0, lo);
        const long long last = std::min<long long>(sourceLength - 1, hi);
        Contribution& c = out[i];
        c.first = static_cast<uint32_t>(first);
        double sum = 0;
        for (long long j = first; j <= last; ++j) {
            const double w = 1.0 - std::fabs(j - centre) / radius;
            c.weights.push_back(static_cast<float>(w > 0 ? w : 0));
            sum += c.weights.back();
        }
        if (c.weights.empty() || sum <= 0) {
            // Past the edge: take the nearest border pixel.
            c.first = static_cast<uint32_t>(std::clamp<long long>(std::llround(centre), 0, sourceLength - 1));
            c.weights.assign(1, 1.0f);
            continue;
        }
        for (float& w : c.weights) w = static_cast<float>(w / sum);
    }
}

uint8_t toByte(float v)
{
    // Rounds to nearest and clamps to 0..255.
    const float r = v + 0.5f;
    return r <= 0 ? 0 : r >= 255 ? 255 : static_cast<uint8_t>(r);
}

} // namespace

uint32_t scaleSmooth(const PixelImage& source, const ScaleWindow& window, PixelImage& out)
{
    // The window must lie wholly inside the scaled picture; comparing against the difference
    // avoids overflowing left + width.
    if (source.width == 0 || source.height == 0 || !source.pixels || window.scaledWidth == 0 ||
        window.scaledHeight == 0 || window.width == 0 || window.height == 0 ||
        window.left >= window.scaledWidth || window.top >= window.scaledHeight ||
        window.width > window.scaledWidth - window.left || window.height > window.scaledHeight - window.top)
        return rc::MissingArgument;

    // The float buffer holds at most source.height x window.width pixels, and that bound is
    // checked before anything is allocated.
    const uint64_t passPixels = static_cast<uint64_t>(source.height) * window.width;
    if (passPixels > MaxImagePixels) return rc::OutOfMemory;
    uint32_t result = out.allocate(window.width, window.height);
    if (result != rc::Ok) return result;

    std::vector<Contribution> across;
    std::vector<Contribution> down;
    buildContributions(source.width, window.scaledWidth, window.left, window.width, across);
    buildContributions(source.height, window.scaledHeight, window.top, window.height, down);

    // Only the source rows that some output row reads are scaled across.
    const uint32_t firstRow = down.front().first;
    const uint32_t lastRow = down.back().first + static_cast<uint32_t>(down.back().weights.size()) - 1;
    const uint32_t rows = lastRow - firstRow + 1;
    std::unique_ptr<float[]> pass(new (std::nothrow) float[static_cast<size_t>(rows) * window.width * 4]);
    if (!pass) {
        out.allocate(0, 0);
        return rc::OutOfMemory;
    }

    for (uint32_t y = 0; y < rows; ++y) {
        const uint8_t* src = source.row(firstRow + y);
        float* dst = pass.get() + static_cast<size_t>(y) * window.width * 4;
        for (uint32_t x = 0; x < window.width; ++x, dst += 4) {
            const Contribution& c = across[x];
            float acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < c.weights.size(); ++k) {
                const uint8_t* p = src + (c.first + k) * 4;
                for (int ch = 0; ch < 4; ++ch) acc[ch] += p[ch] * c.weights[k];
            }
            for (int ch = 0; ch < 4; ++ch) dst[ch] = acc[ch];
        }
    }

    for (uint32_t y = 0; y < window.height; ++y) {
        const Contribution& c = down[y];
        uint8_t* dst = out.row(y);
        for (uint32_t x = 0; x < window.width; ++x, dst += 4) {
            float acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < c.weights.size(); ++k) {
                // Rows of the pass buffer are numbered from firstRow.
                const float* p = pass.get() + ((c.first - firstRow + k) * window.width + x) * 4;
                for (int ch = 0; ch < 4; ++ch) acc[ch] += p[ch] * c.weights[k];
            }
            const uint8_t alpha = toByte(acc[3]);
            // Rounding can leave a colour above its alpha; clamping keeps the premultiplied rule
            // that no colour exceeds alpha.
            for (int ch = 0; ch < 3; ++ch) dst[ch] = std::min(toByte(acc[ch]), alpha);
            dst[3] = alpha;
        }
    }
    return rc::Ok;
}
