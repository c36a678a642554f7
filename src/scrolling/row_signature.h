#pragma once

#include "core/error.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <vector>

namespace lumisnap {

// Asked at the checkpoints of a long stitching operation, possibly from a worker thread; true
// stops the operation with CancelledError. An empty check never cancels.
using CancelCheck = std::function<bool()>;

inline bool isCancelled(const CancelCheck &check)
{
    return check && check();
}

// The row signature of a frame: every pixel row reduced to 60 sample columns of red, green and
// blue bytes (180 values a row, rows top to bottom). The frame is squeezed to 64 columns by
// nearest neighbour; the two outer columns on each side are left out.
struct Samples {
    static constexpr int reducedColumns = 64;
    static constexpr int sampleColumns = 60;
    static constexpr int valuesPerRow = 3 * sampleColumns;

    std::vector<std::uint8_t> values;
    int height = 0;

    const std::uint8_t *row(int y) const { return values.data() + std::size_t(y) * valuesPerRow; }
};

// The signature of `frame` (premultiplied colour values). Fails with invalidImage for a frame
// without pixels.
Expected<Samples> makeSamples(const QImage &frame);

// The mean absolute difference between `last` rows offset ... height-1 and `next` rows 0 ... ,
// in channel units. Both signatures have the same height and 0 <= offset < height.
double overlapScore(const Samples &last, const Samples &next, int offset);

// The standard deviation of `last`'s values from row `offset` on, computed exactly.
double overlapTexture(const Samples &last, int offset);

// Vector instruction sets of the offset scan; every level gives the same results.
enum class SimdLevel { sse2, avx2 };
SimdLevel bestSimdLevel();
bool isSupported(SimdLevel level);

// The outcome of scanning offsets 1 ... height - minOverlap of `next` against `last`.
struct OffsetMatch {
    // The offset with the lowest score (the smallest one on ties), or 0 when no offset scores
    // below `maxMatchScore`.
    int offset = 0;
    double score = 0;
    // Whether every offset at least `uniquenessDistance` rows away from `offset` scores above
    // score x 1.2 + 0.25 (true when there is no such offset).
    bool unique = false;
};

inline constexpr double maxMatchScore = 4.0;
inline constexpr int uniquenessDistance = 4;

inline double ambiguityLimit(double bestScore)
{
    return bestScore * 1.2 + 0.25;
}

// Finds the offset by which `next` has moved against `last` (both of the same height). Offsets are scored
// best first and abandoned as soon as they provably cannot be the match or make it ambiguous, so the result
// is the same as scoring every offset. Asks `cancel` before the offsets 100, 200, ... and after every further
// 100 offsets scored, and fails with CancelledError when it says so.
Expected<OffsetMatch> findOffset(const Samples &last, const Samples &next, int minOverlap,
                                 const CancelCheck &cancel = {}, SimdLevel level = bestSimdLevel());

} // namespace lumisnap
