#include "Source/ScreenCapture/FrameDownsizer.h"

#include "Source/Graphics/AnalysisWorkers.h"
#include "Source/Graphics/PixelBuffer.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ScreenCapture {
namespace {
// 16 x 16 pixels of 255 still fit the 16-bit lane of a channel sum.
constexpr int kMaxBlock = 16;
constexpr std::size_t kPixelsPerBand = 2000000;
constexpr std::uint32_t kOpaque = 0xFF000000u;

// One BGRA pixel with each byte moved into its own 16-bit lane: the channel sums of many pixels
// then add up as plain integers.
std::uint64_t SpreadChannels(const std::uint8_t* pixel) {
    return std::uint64_t{pixel[0]} | (std::uint64_t{pixel[1]} << 16) | (std::uint64_t{pixel[2]} << 32) |
           (std::uint64_t{pixel[3]} << 48);
}

// Channel sums of `count` rows, per source column.
void SumRows(const std::uint8_t* const* rows, int count, int width, std::uint64_t* sums) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; x + 4 <= width; x += 4) {
        __m128i low = zero;
        __m128i high = zero;
        for (int k = 0; k < count; ++k) {
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + x * 4));
            low = _mm_add_epi16(low, _mm_unpacklo_epi8(pixels, zero));
            high = _mm_add_epi16(high, _mm_unpackhi_epi8(pixels, zero));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + x), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + x + 2), high);
    }
#endif
    for (; x < width; ++x) {
        std::uint64_t sum = 0;
        for (int k = 0; k < count; ++k) {
            sum += SpreadChannels(rows[k] + x * 4);
        }
        sums[x] = sum;
    }
}

// The means of `block` neighbouring column sums starting at each target column's first column,
// written as opaque BGRA pixels; `shift` divides by the block's pixel count.
void AverageColumns(const std::uint64_t* sums, const int* firstColumn, int targetWidth, int block, int shift,
                    std::uint32_t* out) {
    int tx = 0;
#if defined(__SSE2__)
    if (block >= 2) {
        const __m128i opaque = _mm_set1_epi32(static_cast<int>(kOpaque));
        const __m128i divide = _mm_cvtsi32_si128(shift);
        auto blockSum = [&](int column) {
            // Two column sums per load; the low and high halves are added at the end.
            const std::uint64_t* first = sums + firstColumn[column];
            __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
            for (int j = 2; j < block; j += 2) {
                pairs = _mm_add_epi16(pairs, _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + j)));
            }
            return pairs;
        };
        for (; tx + 4 <= targetWidth; tx += 4) {
            const __m128i a = blockSum(tx);
            const __m128i b = blockSum(tx + 1);
            const __m128i c = blockSum(tx + 2);
            const __m128i d = blockSum(tx + 3);
            const __m128i ab = _mm_srl_epi16(_mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b)), divide);
            const __m128i cd = _mm_srl_epi16(_mm_add_epi16(_mm_unpacklo_epi64(c, d), _mm_unpackhi_epi64(c, d)), divide);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + tx), _mm_or_si128(_mm_packus_epi16(ab, cd), opaque));
        }
    }
#endif
    for (; tx < targetWidth; ++tx) {
        std::uint64_t sum = 0;
        for (int j = 0; j < block; ++j) {
            sum += sums[firstColumn[tx] + j];
        }
        // Every lane's mean is below 256, so the bits shifted in from the next lane stay above
        // the low byte that is kept.
        const std::uint64_t mean = (sum >> shift) & 0x00FF00FF00FF00FFull;
        out[tx] = kOpaque | static_cast<std::uint32_t>(mean & 0xFF) | static_cast<std::uint32_t>((mean >> 8) & 0xFF00) |
                  static_cast<std::uint32_t>((mean >> 16) & 0xFF0000);
    }
}

// First source index of the block of `block` for target index t: centred in the target pixel's
// footprint [t * source / target, (t + 1) * source / target) where it fits, else starting with the
// footprint, so that an edge between two target pixels never bleeds into the one on its left.
int BlockStart(int t, int source, int target, int block) {
    const long long slack = std::max(0LL, static_cast<long long>(source) - static_cast<long long>(block) * target);
    const long long start = (2LL * t * source + slack) / (2LL * target);
    return static_cast<int>(std::min<long long>(start, source - block));
}

int Log2(int powerOfTwo) {
    int bits = 0;
    while ((1 << bits) < powerOfTwo) {
        ++bits;
    }
    return bits;
}

}  // namespace

void FrameDownsizer::TargetSize(int width, int height, int& targetWidth, int& targetHeight) {
    targetWidth = width;
    targetHeight = height;
    const float scale =
        static_cast<float>(FrameDownsizer::kMaxTargetSide) / static_cast<float>(std::max(width, height));
    if (scale < 1.0f) {
        targetWidth = static_cast<int>(static_cast<float>(width) * scale);
        targetHeight = static_cast<int>(static_cast<float>(height) * scale);
    }
}

int FrameDownsizer::BlockSide(int width, int height, int targetWidth, int targetHeight) {
    const double factor =
        std::min(static_cast<double>(width) / targetWidth, static_cast<double>(height) / targetHeight);
    int block = 2;
    // The next power of two once the factor passes the geometric middle between the two.
    while (block < kMaxBlock && factor >= block * 1.41421356) {
        block *= 2;
    }
    while (block > 1 && (block > width || block > height)) {
        block /= 2;
    }
    return block;
}

int FrameDownsizer::BlockRows(int blockColumns) {
    return std::max(1, blockColumns / 2);
}

void FrameDownsizer::Prepare(int width, int height, int targetWidth, int targetHeight) {
    if (mTarget && mTarget->Width() == targetWidth && mTarget->Height() == targetHeight && mSourceWidth == width &&
        mSourceHeight == height) {
        return;
    }
    if (!mTarget || mTarget->Width() != targetWidth || mTarget->Height() != targetHeight) {
        mTarget = Graphics::PixelBuffer::Create(targetWidth, targetHeight, Graphics::PixelFormat::BGRA);
    }
    mSourceWidth = width;
    mSourceHeight = height;
    mBlockColumns = BlockSide(width, height, targetWidth, targetHeight);
    mBlockRows = BlockRows(mBlockColumns);
    mFirstColumn.resize(targetWidth);
    mFirstRow.resize(targetHeight);
    for (int x = 0; x < targetWidth; ++x) {
        mFirstColumn[x] = BlockStart(x, width, targetWidth, mBlockColumns);
    }
    for (int y = 0; y < targetHeight; ++y) {
        mFirstRow[y] = BlockStart(y, height, targetHeight, mBlockRows);
    }
}

std::shared_ptr<Graphics::PixelBuffer> FrameDownsizer::Downsize(const std::uint8_t* source, int width, int height,
                                                                std::uint32_t stride, int targetWidth,
                                                                int targetHeight) {
    if (!source || targetWidth <= 0 || targetHeight <= 0 || targetWidth > width || targetHeight > height ||
        width > kMaxSourceWidth) {
        return nullptr;
    }
    Prepare(width, height, targetWidth, targetHeight);
    // Large frames are split into bands of rows, one more on an analysis worker per 2 million
    // source pixels read: measured on a busy machine, waking more workers costs more in the slow
    // frames than it saves in the typical ones.
    const std::size_t pixelsRead =
        static_cast<std::size_t>(width) * mBlockRows * static_cast<std::size_t>(targetHeight);
    const std::size_t bands =
        std::min<std::size_t>(pixelsRead / kPixelsPerBand + 1, Graphics::AnalysisWorkers::Shared().WorkerCount() + 1);
    auto scaleBand = [&](std::size_t band) {
        const int first = static_cast<int>(targetHeight * band / bands);
        const int end = static_cast<int>(targetHeight * (band + 1) / bands);
        ScaleRows(source, stride, first, end);
    };
    Graphics::AnalysisWorkers::Shared().Run(bands, scaleBand);
    return mTarget;
}

void FrameDownsizer::ScaleRows(const std::uint8_t* source, std::uint32_t stride, int firstRow, int endRow) const {
    const int shift = Log2(mBlockColumns) + Log2(mBlockRows);
    std::uint64_t sums[kMaxSourceWidth];
    const std::uint8_t* rows[kMaxBlock];
    for (int ty = firstRow; ty < endRow; ++ty) {
        for (int k = 0; k < mBlockRows; ++k) {
            rows[k] = source + static_cast<std::size_t>(mFirstRow[ty] + k) * stride;
        }
        SumRows(rows, mBlockRows, mSourceWidth, sums);
        AverageColumns(sums, mFirstColumn.data(), mTarget->Width(), mBlockColumns, shift,
                       reinterpret_cast<std::uint32_t*>(mTarget->Row(ty)));
    }
}

}  // namespace ScreenCapture
