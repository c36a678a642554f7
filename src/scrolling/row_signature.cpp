#include "scrolling/row_signature.h"

#include "scrolling/scrolling_capture_error.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>

namespace lumisnap {

namespace {

// ---- Vector kernels: one SSE2 baseline, one AVX2 variant chosen at run time. ----

// Sum of |a[i] - b[i]| over `length` bytes.
std::uint64_t sadSse2(const std::uint8_t *a, const std::uint8_t *b, std::size_t length)
{
    __m128i acc0 = _mm_setzero_si128();
    __m128i acc1 = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 32 <= length; i += 32) {
        const auto *pa = reinterpret_cast<const __m128i *>(a + i);
        const auto *pb = reinterpret_cast<const __m128i *>(b + i);
        acc0 = _mm_add_epi64(acc0, _mm_sad_epu8(_mm_loadu_si128(pa), _mm_loadu_si128(pb)));
        acc1 = _mm_add_epi64(acc1, _mm_sad_epu8(_mm_loadu_si128(pa + 1), _mm_loadu_si128(pb + 1)));
    }
    for (; i + 16 <= length; i += 16) {
        acc0 = _mm_add_epi64(acc0, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i)),
                                                _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i))));
    }
    const __m128i acc = _mm_add_epi64(acc0, acc1);
    std::uint64_t sum = std::uint64_t(_mm_cvtsi128_si64(acc)) +
                        std::uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc)));
    for (; i < length; ++i)
        sum += std::uint64_t(std::abs(int(a[i]) - int(b[i])));
    return sum;
}

[[gnu::target("avx2")]] std::uint64_t sadAvx2(const std::uint8_t *a, const std::uint8_t *b,
                                              std::size_t length)
{
    __m256i acc0 = _mm256_setzero_si256();
    __m256i acc1 = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 64 <= length; i += 64) {
        const auto *pa = reinterpret_cast<const __m256i *>(a + i);
        const auto *pb = reinterpret_cast<const __m256i *>(b + i);
        acc0 = _mm256_add_epi64(acc0, _mm256_sad_epu8(_mm256_loadu_si256(pa), _mm256_loadu_si256(pb)));
        acc1 =
            _mm256_add_epi64(acc1, _mm256_sad_epu8(_mm256_loadu_si256(pa + 1), _mm256_loadu_si256(pb + 1)));
    }
    for (; i + 32 <= length; i += 32) {
        acc0 = _mm256_add_epi64(
            acc0, _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(a + i)),
                                  _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b + i))));
    }
    const __m256i acc = _mm256_add_epi64(acc0, acc1);
    const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
    std::uint64_t sum = std::uint64_t(_mm_cvtsi128_si64(half)) +
                        std::uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(half, half)));
    for (; i < length; ++i)
        sum += std::uint64_t(std::abs(int(a[i]) - int(b[i])));
    return sum;
}

// Sum of |a[i] - b[i]| over row sums (each at most 180 x 255). The 32-bit lanes are emptied into
// the 64-bit total after every block so that they never overflow.
constexpr std::size_t absDiffBlock = 16384;

std::int64_t laneTotal(__m128i lanes)
{
    std::array<std::int32_t, 4> values;
    std::memcpy(values.data(), &lanes, sizeof(lanes));
    return std::int64_t(values[0]) + values[1] + values[2] + values[3];
}

std::int64_t absDiffSumSse2(const std::int32_t *a, const std::int32_t *b, std::size_t length)
{
    std::int64_t total = 0;
    std::size_t i = 0;
    while (i + 4 <= length) {
        const std::size_t end = std::min(length & ~std::size_t(3), i + absDiffBlock);
        __m128i acc = _mm_setzero_si128();
        for (; i < end; i += 4) {
            const __m128i d = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i)));
            const __m128i sign = _mm_srai_epi32(d, 31);
            acc = _mm_add_epi32(acc, _mm_sub_epi32(_mm_xor_si128(d, sign), sign));
        }
        total += laneTotal(acc);
    }
    for (; i < length; ++i)
        total += std::abs(a[i] - b[i]);
    return total;
}

[[gnu::target("avx2")]] std::int64_t absDiffSumAvx2(const std::int32_t *a, const std::int32_t *b,
                                                    std::size_t length)
{
    std::int64_t total = 0;
    std::size_t i = 0;
    while (i + 8 <= length) {
        const std::size_t end = std::min(length & ~std::size_t(7), i + absDiffBlock);
        __m256i acc = _mm256_setzero_si256();
        for (; i < end; i += 8) {
            const __m256i d = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(a + i)),
                                               _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b + i)));
            acc = _mm256_add_epi32(acc, _mm256_abs_epi32(d));
        }
        total += laneTotal(_mm256_castsi256_si128(acc)) + laneTotal(_mm256_extracti128_si256(acc, 1));
    }
    for (; i < length; ++i)
        total += std::abs(a[i] - b[i]);
    return total;
}

struct Kernels {
    std::uint64_t (*sad)(const std::uint8_t *, const std::uint8_t *, std::size_t);
    std::int64_t (*absDiffSum)(const std::int32_t *, const std::int32_t *, std::size_t);
};

const Kernels &kernels(SimdLevel level)
{
    static constexpr Kernels sse2{sadSse2, absDiffSumSse2};
    static constexpr Kernels avx2{sadAvx2, absDiffSumAvx2};
    return level == SimdLevel::avx2 && isSupported(SimdLevel::avx2) ? avx2 : sse2;
}

// Sum and sum of squares of `length` bytes, exactly.
std::pair<std::uint64_t, std::uint64_t> sumAndSquares(const std::uint8_t *values, std::size_t length)
{
    std::uint64_t sum = 0;
    std::uint64_t squares = 0;
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    // 16 bytes add at most 4 x 2 x 255^2 to each 32-bit lane; 4096 steps stay far below 2^31.
    while (i + 16 <= length) {
        const std::size_t end = std::min(length & ~std::size_t(15), i + std::size_t(4096) * 16);
        __m128i sums = zero;
        __m128i squareLanes = zero;
        for (; i < end; i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(values + i));
            sums = _mm_add_epi64(sums, _mm_sad_epu8(x, zero));
            const __m128i lo = _mm_unpacklo_epi8(x, zero);
            const __m128i hi = _mm_unpackhi_epi8(x, zero);
            squareLanes =
                _mm_add_epi32(squareLanes, _mm_add_epi32(_mm_madd_epi16(lo, lo), _mm_madd_epi16(hi, hi)));
        }
        sum += std::uint64_t(_mm_cvtsi128_si64(sums)) +
               std::uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
        squares += std::uint64_t(laneTotal(squareLanes));
    }
    for (; i < length; ++i) {
        sum += values[i];
        squares += std::uint64_t(values[i]) * values[i];
    }
    return {sum, squares};
}

Error cancelled()
{
    return CancelledError::cancelled;
}

// The sum of absolute differences over `length` bytes, or nothing as soon as the partial sum
// exceeds `limit`. Rows are taken a few at a time so that a poor offset stops early.
std::optional<std::uint64_t> sadUpTo(const Kernels &k, const std::uint8_t *a, const std::uint8_t *b,
                                     std::size_t length, double limit)
{
    constexpr std::size_t chunk = std::size_t(16) * Samples::valuesPerRow;
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < length; i += chunk) {
        sum += k.sad(a + i, b + i, std::min(chunk, length - i));
        if (double(sum) > limit)
            return std::nullopt;
    }
    return sum;
}

} // namespace

bool isSupported(SimdLevel level)
{
    if (level == SimdLevel::sse2)
        return true;
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

SimdLevel bestSimdLevel()
{
    return isSupported(SimdLevel::avx2) ? SimdLevel::avx2 : SimdLevel::sse2;
}

Expected<Samples> makeSamples(const QImage &frame)
{
    if (frame.isNull())
        return ScrollingCaptureError::invalidImage;
    QImage converted;
    const QImage *source = &frame;
    if (frame.format() != QImage::Format_ARGB32_Premultiplied && frame.format() != QImage::Format_RGB32) {
        converted = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (converted.isNull())
            return ScrollingCaptureError::invalidImage;
        source = &converted;
    }
    const qint64 width = source->width();
    const int height = source->height();

    // Column c of the reduced frame shows the source pixel under its centre.
    std::array<int, Samples::sampleColumns> xs;
    for (int c = 0; c < Samples::sampleColumns; ++c) {
        const int reduced = c + (Samples::reducedColumns - Samples::sampleColumns) / 2;
        xs[c] = int(qint64(2 * reduced + 1) * width / qint64(2 * Samples::reducedColumns));
    }

    Samples samples;
    try {
        samples.values.resize(std::size_t(height) * Samples::valuesPerRow);
    } catch (const std::bad_alloc &) {
        return ScrollingCaptureError::invalidImage;
    }
    samples.height = height;
    for (int y = 0; y < height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(source->constScanLine(y));
        std::uint8_t *out = samples.values.data() + std::size_t(y) * Samples::valuesPerRow;
        for (int x : xs) {
            const QRgb pixel = line[x];
            *out++ = std::uint8_t(qRed(pixel));
            *out++ = std::uint8_t(qGreen(pixel));
            *out++ = std::uint8_t(qBlue(pixel));
        }
    }
    return samples;
}

double overlapScore(const Samples &last, const Samples &next, int offset)
{
    const std::size_t count = std::size_t(last.height - offset) * Samples::valuesPerRow;
    const std::uint64_t sum = kernels(bestSimdLevel()).sad(last.row(offset), next.row(0), count);
    return double(sum) / double(count);
}

double overlapTexture(const Samples &last, int offset)
{
    const std::size_t count = std::size_t(last.height - offset) * Samples::valuesPerRow;
    const auto [sum, squares] = sumAndSquares(last.row(offset), count);
    const double mean = double(sum) / double(count);
    const double variance = double(squares) / double(count) - mean * mean;
    return std::sqrt(std::max(0.0, variance));
}

// Kept whole: the bounds, the scoring under a falling cut and the ambiguity test share the
// candidates' scores and the cut; apart they would pass them around for no clarity gained.
Expected<OffsetMatch> findOffset(const Samples &last, const Samples &next, int minOverlap,
                                 const CancelCheck &cancel, SimdLevel level)
{
    const Kernels &k = kernels(level);
    const int height = last.height;
    const int maxOffset = height - minOverlap;
    OffsetMatch match;
    if (maxOffset < 1)
        return match;

    // A lower bound for every offset: the absolute differences of whole-row sums never exceed
    // the sum of the differences of the values in those rows.
    static constexpr std::array<std::uint8_t, Samples::valuesPerRow> zeros{};
    std::vector<std::int32_t> lastRows(height), nextRows(height);
    for (int y = 0; y < height; ++y) {
        lastRows[y] = std::int32_t(k.sad(last.row(y), zeros.data(), zeros.size()));
        nextRows[y] = std::int32_t(k.sad(next.row(y), zeros.data(), zeros.size()));
    }
    std::vector<std::int64_t> bound(maxOffset + 1);
    for (int d = 1; d <= maxOffset; ++d) {
        if (d % 100 == 0 && isCancelled(cancel))
            return cancelled();
        bound[d] = k.absDiffSum(lastRows.data() + d, nextRows.data(), std::size_t(height - d));
    }

    // Score the offsets in increasing order of their bound per row. An offset only matters when
    // its score can be the best or can make the best ambiguous (at most 1.2 x best + 0.25), and
    // only while the best can still be accepted (below 4.0). Anything scoring above that cut is
    // abandoned; the cut only falls, so once a bound exceeds it every later offset does too.
    std::vector<int> order(maxOffset);
    for (int d = 1; d <= maxOffset; ++d)
        order[d - 1] = d;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const std::int64_t lhs = bound[a] * (height - b);
        const std::int64_t rhs = bound[b] * (height - a);
        return lhs != rhs ? lhs < rhs : a < b;
    });

    struct Scored {
        int offset;
        std::uint64_t sum;
        std::int64_t count;
        double score() const { return double(sum) / double(count); }
    };
    std::vector<Scored> scored;
    std::optional<Scored> best;
    const double widestCut = ambiguityLimit(maxMatchScore);
    // Relative margin that keeps every abandoned score clear of the cut despite rounding.
    constexpr double margin = 1 + 1e-9;
    int visited = 0;
    for (int d : order) {
        if (visited > 0 && visited % 100 == 0 && isCancelled(cancel))
            return cancelled();
        ++visited;
        const std::int64_t count = std::int64_t(height - d) * Samples::valuesPerRow;
        const double cut = best ? std::min(widestCut, ambiguityLimit(best->score())) : widestCut;
        const double limit = cut * margin * double(count);
        if (double(bound[d]) > limit)
            break;
        const auto sum = sadUpTo(k, last.row(d), next.row(0), std::size_t(count), limit);
        if (!sum)
            continue;
        const Scored candidate{d, *sum, count};
        scored.push_back(candidate);
        if (!best)
            best = candidate;
        else {
            const std::uint64_t lhs = candidate.sum * std::uint64_t(best->count);
            const std::uint64_t rhs = best->sum * std::uint64_t(candidate.count);
            if (lhs < rhs || (lhs == rhs && candidate.offset < best->offset))
                best = candidate;
        }
    }

    if (!best || !(best->score() < maxMatchScore)) {
        if (best)
            match.score = best->score();
        return match;
    }
    match.offset = best->offset;
    match.score = best->score();
    // Offsets that were abandoned score above the ambiguity limit; only scored ones can fail it.
    double second = std::numeric_limits<double>::infinity();
    for (const Scored &s : scored) {
        if (std::abs(s.offset - best->offset) >= uniquenessDistance)
            second = std::min(second, s.score());
    }
    match.unique = second > ambiguityLimit(match.score);
    return match;
}

} // namespace lumisnap
