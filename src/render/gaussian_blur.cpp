#include "render/gaussian_blur.h"

#include "core/parallel_for.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lumisnap {

namespace {

// The Gaussian exp(-t^2 / 2) for t >= 0 approximated as a sum of two damped oscillations
// exp(-decay t) (c cos(freq t) + s sin(freq t)) (Deriche, 1993). Each oscillation is one complex
// pole pair, so the filter runs as first-order complex recursions that stay accurate in float
// even for poles close to 1.
struct Oscillation {
    double c, s, decay, freq;
};
constexpr Oscillation kOscillations[2] = {{1.680, 3.735, 1.783, 0.6318}, {-0.6803, -0.2598, 1.723, 1.997}};

struct Coefficients {
    // Per pole pair: the input weight alpha and the pole z, both complex.
    float ar[2], ai[2], zr[2], zi[2];
    // Steady states for a constant input of 1: forward alpha / (1 - z), backward alpha z / (1 - z).
    float fr[2], fi[2], br[2], bi[2];
};

Coefficients coefficientsFor(double sigma)
{
    using C = std::complex<double>;
    C alpha[2], z[2];
    double total = 0;
    for (int p = 0; p < 2; ++p) {
        const Oscillation &o = kOscillations[p];
        alpha[p] = C(o.c, -o.s) / 2.0;
        z[p] = std::polar(std::exp(-o.decay / sigma), o.freq / sigma);
        // Sum over all taps of the forward (n >= 0) and backward (n < 0) impulse responses.
        total += 2 * (alpha[p] * (1.0 + z[p]) / (1.0 - z[p])).real();
    }
    Coefficients k{};
    for (int p = 0; p < 2; ++p) {
        const C a = alpha[p] / total;
        const C forward = a / (1.0 - z[p]);
        const C backward = a * z[p] / (1.0 - z[p]);
        k.ar[p] = float(a.real());
        k.ai[p] = float(a.imag());
        k.zr[p] = float(z[p].real());
        k.zi[p] = float(z[p].imag());
        k.fr[p] = float(forward.real());
        k.fi[p] = float(forward.imag());
        k.br[p] = float(backward.real());
        k.bi[p] = float(backward.imag());
    }
    return k;
}

// Where an ARGB32 pixel keeps its alpha byte in memory.
constexpr int kAlphaByte = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 3 : 0;

inline uint8_t toByte(float v)
{
    return uint8_t(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

// Filters L independent byte lanes along a line of n samples: sample i of lane l is
// in[i * inStep + l]. The line is extended by repeating its first and last sample, and every
// sample is filtered over the whole line; only samples [from, to) are written, sample i to
// out[(i - from) * outStep + l]. `out` may be `in` itself (with from 0): each sample is read
// before it is written. `forward` holds (to - from) * L floats of scratch. With `premultiplied`,
// lanes come in groups of four bytes of one ARGB32 pixel and colours are kept at or below alpha.
template <int L>
[[gnu::always_inline]] inline void filterLanes(const uint8_t *in, std::ptrdiff_t inStep, int n, int from,
                                               int to, uint8_t *out, std::ptrdiff_t outStep,
                                               const Coefficients &k, float *forward, bool premultiplied)
{
    float sr[2][L], si[2][L], x[L];
    for (int l = 0; l < L; ++l)
        x[l] = in[l];
    for (int p = 0; p < 2; ++p) {
        for (int l = 0; l < L; ++l) {
            sr[p][l] = k.fr[p] * x[l];
            si[p][l] = k.fi[p] * x[l];
        }
    }
    for (int i = 0; i < to; ++i) {
        const uint8_t *row = in + i * inStep;
        for (int l = 0; l < L; ++l)
            x[l] = row[l];
        for (int p = 0; p < 2; ++p) {
            for (int l = 0; l < L; ++l) {
                const float r = k.ar[p] * x[l] + (k.zr[p] * sr[p][l] - k.zi[p] * si[p][l]);
                const float m = k.ai[p] * x[l] + (k.zr[p] * si[p][l] + k.zi[p] * sr[p][l]);
                sr[p][l] = r;
                si[p][l] = m;
            }
        }
        if (i < from)
            continue;
        float *kept = forward + std::ptrdiff_t(i - from) * L;
        for (int l = 0; l < L; ++l)
            kept[l] = 2 * (sr[0][l] + sr[1][l]);
    }

    // Backward: the state at i sums alpha z^m x[i + m] over m >= 1.
    float next[L];
    const uint8_t *last = in + std::ptrdiff_t(n - 1) * inStep;
    for (int l = 0; l < L; ++l)
        next[l] = last[l];
    for (int p = 0; p < 2; ++p) {
        for (int l = 0; l < L; ++l) {
            sr[p][l] = k.br[p] * next[l];
            si[p][l] = k.bi[p] * next[l];
        }
    }
    for (int i = n - 1; i >= from; --i) {
        const uint8_t *row = in + i * inStep;
        if (i < n - 1) {
            for (int p = 0; p < 2; ++p) {
                for (int l = 0; l < L; ++l) {
                    const float r = k.ar[p] * next[l] + sr[p][l];
                    const float m = k.ai[p] * next[l] + si[p][l];
                    sr[p][l] = k.zr[p] * r - k.zi[p] * m;
                    si[p][l] = k.zr[p] * m + k.zi[p] * r;
                }
            }
        }
        for (int l = 0; l < L; ++l)
            next[l] = row[l];
        if (i >= to)
            continue;
        const float *kept = forward + std::ptrdiff_t(i - from) * L;
        uint8_t result[L];
        for (int l = 0; l < L; ++l)
            result[l] = toByte(kept[l] + 2 * (sr[0][l] + sr[1][l]));
        if (premultiplied) {
            for (int l = 0; l < L; l += 4) {
                for (int c = 0; c < 4; ++c) {
                    if (c != kAlphaByte)
                        result[l + c] = std::min(result[l + c], result[l + kAlphaByte]);
                }
            }
        }
        uint8_t *target = out + std::ptrdiff_t(i - from) * outStep;
        for (int l = 0; l < L; ++l)
            target[l] = result[l];
    }
}

// The lane counts the passes use, each built for plain x86-64 and for AVX2 with FMA; the loader
// picks the one the processor runs. The two round differently, so a blur's bits depend on the
// processor; a column is always filtered by the same one of these, whichever columns are asked
// for, so that every part of the image gives the same bits.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LUMISNAP_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define LUMISNAP_VECTOR_CLONES
#endif

LUMISNAP_VECTOR_CLONES void filterRowBlock(const uint8_t *in, std::ptrdiff_t inStep, int n, int from, int to,
                                           uint8_t *out, std::ptrdiff_t outStep, const Coefficients &k,
                                           float *forward)
{
    filterLanes<16>(in, inStep, n, from, to, out, outStep, k, forward, false);
}

LUMISNAP_VECTOR_CLONES void filterColumnStrip(const uint8_t *in, std::ptrdiff_t inStep, int n, int from,
                                              int to, uint8_t *out, std::ptrdiff_t outStep,
                                              const Coefficients &k, float *forward)
{
    filterLanes<32>(in, inStep, n, from, to, out, outStep, k, forward, true);
}

LUMISNAP_VECTOR_CLONES void filterColumn(const uint8_t *in, std::ptrdiff_t inStep, int n, int from, int to,
                                         uint8_t *out, std::ptrdiff_t outStep, const Coefficients &k,
                                         float *forward)
{
    filterLanes<4>(in, inStep, n, from, to, out, outStep, k, forward, true);
}

constexpr int kRowsPerBlock = 4;   // rows filtered together along x: 16 lanes, from rows 4n on
constexpr int kPixelsPerStrip = 8; // columns filtered together along y: 32 lanes, from columns 8n on

// Filters rows [from, to) of the image at `bits` in place, each over the whole width.
void rowsPass(uint8_t *bits, std::ptrdiff_t stride, int w, int h, int from, int to, const Coefficients &k,
              int threads)
{
    const int firstBlock = from / kRowsPerBlock;
    const int blocks = (to + kRowsPerBlock - 1) / kRowsPerBlock - firstBlock;
    constexpr int L = kRowsPerBlock * 4;
    struct Scratch {
        std::vector<uint8_t> lanes;
        std::vector<float> forward;
    };
    std::vector<Scratch> scratch(threads);
    parallelFor(blocks, threads, [&](int block, int worker) {
        Scratch &s = scratch[worker];
        s.lanes.resize(std::size_t(w) * L);
        s.forward.resize(std::size_t(w) * L);
        // Interleave the block's rows pixel by pixel so that they filter as lanes; a short last
        // block repeats the image's last row. Rows of the block outside [from, to) are filtered
        // too (lanes do not mix) but not written back.
        const uint8_t *rows[kRowsPerBlock];
        const int y0 = (firstBlock + block) * kRowsPerBlock;
        for (int r = 0; r < kRowsPerBlock; ++r)
            rows[r] = bits + std::min(y0 + r, h - 1) * stride;
        for (int x = 0; x < w; ++x)
            for (int r = 0; r < kRowsPerBlock; ++r)
                std::memcpy(&s.lanes[std::size_t(x) * L + std::size_t(r) * 4],
                            rows[r] + std::ptrdiff_t(x) * 4, 4);
        filterRowBlock(s.lanes.data(), L, w, 0, w, s.lanes.data(), L, k, s.forward.data());
        for (int r = 0; r < kRowsPerBlock; ++r) {
            const int y = y0 + r;
            if (y < from || y >= to)
                continue;
            uint8_t *row = bits + std::ptrdiff_t(y) * stride;
            for (int x = 0; x < w; ++x)
                std::memcpy(row + std::ptrdiff_t(x) * 4, &s.lanes[std::size_t(x) * L + std::size_t(r) * 4],
                            4);
        }
    });
}

// Filters columns [x0, x1) of the image at `in` (w x h) over the whole height and writes their
// rows [y0, y1) to `out`, which points at the place of pixel (x0, y0) and may be `in` itself when
// all rows are asked for.
void columnsPass(const uint8_t *in, std::ptrdiff_t inStride, int w, int h, int x0, int x1, int y0, int y1,
                 uint8_t *out, std::ptrdiff_t outStride, const Coefficients &k, int threads)
{
    // Columns 8n to 8n + 7 filter together as a strip; the columns right of the image's last
    // whole strip go one by one. A strip that reaches out of [x0, x1) is filtered into scratch
    // and only its wanted columns are copied.
    const int stripsEnd = w / kPixelsPerStrip * kPixelsPerStrip;
    const int firstStrip = x0 / kPixelsPerStrip;
    const int endStrip =
        std::max(firstStrip, std::min(stripsEnd, x1 + kPixelsPerStrip - 1) / kPixelsPerStrip);
    const int strips = endStrip - firstStrip;
    // A work item is a few strips side by side: fewer items, and two threads writing to the same
    // cache line less often; but enough of them to share the work out.
    const int perItem = std::clamp(strips / (4 * threads), 2, 4);
    const int items = (strips + perItem - 1) / perItem;
    const int rowsOut = y1 - y0;
    constexpr int L = kPixelsPerStrip * 4;
    struct Scratch {
        std::vector<float> forward;
        std::vector<uint8_t> strip;
    };
    std::vector<Scratch> scratch(threads);
    parallelFor(items + 1, threads, [&](int item, int worker) {
        Scratch &s = scratch[worker];
        s.forward.resize(std::size_t(rowsOut) * L);
        if (item == items) {
            for (int x = std::max(x0, stripsEnd); x < x1; ++x)
                filterColumn(in + std::ptrdiff_t(x) * 4, inStride, h, y0, y1,
                             out + std::ptrdiff_t(x - x0) * 4, outStride, k, s.forward.data());
            return;
        }
        const int last = std::min(endStrip, firstStrip + (item + 1) * perItem);
        for (int strip = firstStrip + item * perItem; strip < last; ++strip) {
            const int sx = strip * kPixelsPerStrip;
            const uint8_t *column = in + std::ptrdiff_t(sx) * 4;
            if (sx >= x0 && sx + kPixelsPerStrip <= x1) {
                filterColumnStrip(column, inStride, h, y0, y1, out + std::ptrdiff_t(sx - x0) * 4, outStride,
                                  k, s.forward.data());
                continue;
            }
            s.strip.resize(std::size_t(rowsOut) * L);
            filterColumnStrip(column, inStride, h, y0, y1, s.strip.data(), L, k, s.forward.data());
            const int from = std::max(sx, x0);
            const int to = std::min(sx + kPixelsPerStrip, x1);
            for (int y = 0; y < rowsOut; ++y)
                std::memcpy(out + y * outStride + std::ptrdiff_t(from - x0) * 4,
                            s.strip.data() + std::size_t(y) * L + std::size_t(from - sx) * 4,
                            std::size_t(to - from) * 4);
        }
    });
}

bool blurrable(const QImage &image, double sigma)
{
    return !image.isNull() && image.format() == QImage::Format_ARGB32_Premultiplied && sigma > 0;
}

} // namespace

bool gaussianBlurRows(QImage &image, double sigma, int fromRow, int toRow, int maxThreads)
{
    if (!blurrable(image, sigma))
        return false;
    const int from = std::max(0, fromRow);
    const int to = std::min(image.height(), toRow);
    if (from >= to)
        return true;
    const int threads = threadsFor(qint64(image.width()) * (to - from), maxThreads);
    // Row addresses from one bits() call: scanLine() would detach from every thread.
    rowsPass(image.bits(), image.bytesPerLine(), image.width(), image.height(), from, to,
             coefficientsFor(sigma), threads);
    return true;
}

QImage gaussianBlurColumns(const QImage &rows, double sigma, const QRect &wanted, int maxThreads)
{
    const QRect rect = wanted.intersected(rows.rect());
    if (!blurrable(rows, sigma) || rect.isEmpty())
        return {};
    QImage result(rect.size(), QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return {};
    const int threads = threadsFor(qint64(rect.width()) * rows.height(), maxThreads);
    columnsPass(rows.constBits(), rows.bytesPerLine(), rows.width(), rows.height(), rect.left(),
                rect.right() + 1, rect.top(), rect.bottom() + 1, result.bits(), result.bytesPerLine(),
                coefficientsFor(sigma), threads);
    return result;
}

bool gaussianBlur(QImage &image, double sigma, int maxThreads)
{
    if (!blurrable(image, sigma))
        return false;
    const int w = image.width();
    const int h = image.height();
    const int threads = threadsFor(qint64(w) * h, maxThreads);
    const Coefficients k = coefficientsFor(sigma);
    uint8_t *bits = image.bits();
    const std::ptrdiff_t stride = image.bytesPerLine();
    rowsPass(bits, stride, w, h, 0, h, k, threads);
    columnsPass(bits, stride, w, h, 0, w, 0, h, bits, stride, k, threads);
    return true;
}

} // namespace lumisnap
