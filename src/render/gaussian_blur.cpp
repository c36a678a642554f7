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

// One step of the recursions: the state takes in sample x.
template <int L>
[[gnu::always_inline]] inline void advance(float (&sr)[2][L], float (&si)[2][L], const float (&x)[L],
                                           const Coefficients &k)
{
    for (int p = 0; p < 2; ++p) {
        for (int l = 0; l < L; ++l) {
            const float r = k.ar[p] * x[l] + (k.zr[p] * sr[p][l] - k.zi[p] * si[p][l]);
            const float m = k.ai[p] * x[l] + (k.zr[p] * si[p][l] + k.zi[p] * sr[p][l]);
            sr[p][l] = r;
            si[p][l] = m;
        }
    }
}

// Filters L independent byte lanes along one run of `count` samples: sample i of lane l is
// in[i * inStep + l]. The run is extended by repeating its first and last sample. Only samples
// [from, to) of the run are written, sample i to out[(i - from) * outStep + l]; a sample's value
// depends on the whole run but not on which part of it is written. `forward` holds
// (to - from) * L floats of scratch. With `premultiplied`, lanes come in groups of four bytes of
// one ARGB32 pixel and colours are kept at or below alpha.
template <int L>
[[gnu::always_inline]] inline void filterLanes(const uint8_t *in, std::ptrdiff_t inStep, int count, int from,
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
    for (int i = 0; i < from; ++i) {
        const uint8_t *row = in + i * inStep;
        for (int l = 0; l < L; ++l)
            x[l] = row[l];
        advance<L>(sr, si, x, k);
    }
    for (int i = from; i < to; ++i) {
        const uint8_t *row = in + i * inStep;
        for (int l = 0; l < L; ++l)
            x[l] = row[l];
        advance<L>(sr, si, x, k);
        float *kept = forward + std::ptrdiff_t(i - from) * L;
        for (int l = 0; l < L; ++l)
            kept[l] = 2 * (sr[0][l] + sr[1][l]);
    }

    // Backward: the state at i sums alpha z^m x[i + m] over m >= 1.
    float next[L];
    const uint8_t *last = in + std::ptrdiff_t(count - 1) * inStep;
    for (int l = 0; l < L; ++l)
        next[l] = last[l];
    for (int p = 0; p < 2; ++p) {
        for (int l = 0; l < L; ++l) {
            sr[p][l] = k.br[p] * next[l];
            si[p][l] = k.bi[p] * next[l];
        }
    }
    for (int i = count - 1; i >= from; --i) {
        const uint8_t *row = in + i * inStep;
        if (i < count - 1) {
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
// picks the one the processor runs. A pixel is always filtered by the same one of them, whatever
// part of the image is blurred, so that every part gives the same bits.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LUMISNAP_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define LUMISNAP_VECTOR_CLONES
#endif

LUMISNAP_VECTOR_CLONES void filterRowBlock(const uint8_t *in, std::ptrdiff_t inStep, int count, int from, int to,
                                           uint8_t *out, std::ptrdiff_t outStep, const Coefficients &k,
                                           float *forward)
{
    filterLanes<16>(in, inStep, count, from, to, out, outStep, k, forward, false);
}

LUMISNAP_VECTOR_CLONES void filterColumnStrip(const uint8_t *in, std::ptrdiff_t inStep, int count, int from,
                                              int to, uint8_t *out, std::ptrdiff_t outStep,
                                              const Coefficients &k, float *forward)
{
    filterLanes<32>(in, inStep, count, from, to, out, outStep, k, forward, true);
}

LUMISNAP_VECTOR_CLONES void filterColumn(const uint8_t *in, std::ptrdiff_t inStep, int count, int from, int to,
                                         uint8_t *out, std::ptrdiff_t outStep, const Coefficients &k,
                                         float *forward)
{
    filterLanes<4>(in, inStep, count, from, to, out, outStep, k, forward, true);
}

constexpr int kRowsPerBlock = 4;   // rows filtered together along x: 16 lanes, from rows 4n on
constexpr int kPixelsPerStrip = 8; // columns filtered together along y: 32 lanes, from columns 8n on
constexpr int kStripsPerItem = 2;  // 64 bytes of each row per work item

// A tile's run reaches this many sigma beyond the tile. What lies further away weighs about 1e-4
// of a blurred value in all: far below a byte's rounding, so a blur of the whole image differs
// from an unbounded one in very few bytes, by one.
constexpr double kMarginSigmas = 4.0;

int roundDown(int value, int step)
{
    return value / step * step;
}

int roundUp(int value, int step)
{
    return (value + step - 1) / step * step;
}

// One run along an axis: the tile [a, b) is filtered from s to e inclusive.
struct Run {
    int s, e, a, b;
};

} // namespace

GaussianBlur::GaussianBlur(QSize imageSize, double sigma)
    : m_imageSize(imageSize), m_sigma(sigma),
      m_margin(std::isfinite(sigma) && sigma > 0 ? int(std::ceil(kMarginSigmas * std::min(sigma, 1e6))) : 0),
      m_tile(std::max(64, roundUp(2 * m_margin, 32)))
{
}

int GaussianBlur::tileEnd(int position, int length) const
{
    return std::min(length, roundUp(position, m_tile));
}

QRect GaussianBlur::readArea(const QRect &rect) const
{
    const QRect r = rect.intersected(QRect(QPoint(0, 0), m_imageSize));
    if (r.isEmpty())
        return {};
    const int w = m_imageSize.width();
    const int h = m_imageSize.height();
    // Columns: the strips holding the rectangle, then the tiles holding them, then the margin.
    const int cx0 = roundDown(r.left(), kPixelsPerStrip);
    const int cx1 = std::min(w, roundUp(r.right() + 1, kPixelsPerStrip));
    const int x0 = std::max(0, tileStart(cx0) - m_margin);
    const int x1 = std::min(w, tileEnd(cx1, w) + m_margin);
    const int y0 = std::max(0, tileStart(r.top()) - m_margin);
    const int y1 = std::min(h, tileEnd(r.bottom() + 1, h) + m_margin);
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

QRect GaussianBlur::influenceArea(const QRect &rect) const
{
    const QRect r = rect.intersected(QRect(QPoint(0, 0), m_imageSize));
    if (r.isEmpty())
        return {};
    const int w = m_imageSize.width();
    const int h = m_imageSize.height();
    // A tile reads from margin before its start to margin after its end; the strips widen the
    // columns a row pass writes, which the column pass then reads only where it needs them.
    const int x0 = tileStart(std::max(0, r.left() - m_margin));
    const int x1 = tileEnd(std::min(w, r.right() + 1 + m_margin), w);
    const int y0 = tileStart(std::max(0, r.top() - m_margin));
    const int y1 = tileEnd(std::min(h, r.bottom() + 1 + m_margin), h);
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

bool GaussianBlur::blurInto(const QImage &source, QPoint sourceOrigin, const QRect &rect, uchar *outBits,
                            qsizetype outStride, int maxThreads) const
{
    const QRect read = readArea(rect);
    // Opaque pixels read as premultiplied ones with their alpha byte set.
    const bool opaque = source.format() == QImage::Format_RGB32;

    const int w = m_imageSize.width();
    const int h = m_imageSize.height();
    const Coefficients k = coefficientsFor(m_sigma);
    const int threads = threadsFor(qint64(read.width()) * read.height(), maxThreads);

    // The columns the passes produce: the rectangle's strips.
    const int cx0 = roundDown(rect.left(), kPixelsPerStrip);
    const int cx1 = std::min(w, roundUp(rect.right() + 1, kPixelsPerStrip));
    const int nc = cx1 - cx0;
    // The rows the row pass produces: what the column tiles of the rectangle read.
    const int ry0 = read.top();
    const int ry1 = read.bottom() + 1;
    const int rx0 = read.left();
    const int rx1 = read.right() + 1;

    auto runsAlong = [this](int from, int to, int length) {
        std::vector<Run> runs;
        for (int a = tileStart(from); a < to; a += m_tile) {
            const int b = std::min(length, a + m_tile);
            runs.push_back({std::max(0, a - m_margin), std::min(length - 1, b - 1 + m_margin), a, b});
        }
        return runs;
    };

    // Row pass into `rows`: rows [ry0, ry1), columns [cx0, cx1).
    const std::vector<Run> xRuns = runsAlong(cx0, cx1, w);
    const std::size_t rowsStride = std::size_t(nc) * 4;
    std::vector<uint8_t> rows(rowsStride * std::size_t(ry1 - ry0));
    {
        constexpr int L = kRowsPerBlock * 4;
        struct Scratch {
            std::vector<uint8_t> in, out;
            std::vector<float> forward;
        };
        std::vector<Scratch> scratch(threads);
        const int firstBlock = roundDown(ry0, kRowsPerBlock);
        const int blocks = (ry1 - firstBlock + kRowsPerBlock - 1) / kRowsPerBlock;
        const uchar *bits = source.constBits();
        const qsizetype stride = source.bytesPerLine();
        parallelFor(blocks, threads, [&](int block, int worker) {
            Scratch &s = scratch[worker];
            s.in.resize(std::size_t(rx1 - rx0) * L);
            s.out.resize(std::size_t(nc) * L);
            s.forward.resize(std::size_t(m_tile) * L);
            // Rows 4n to 4n + 3 share a block; rows outside the ones needed (or past the image)
            // are stand-ins whose results are dropped.
            const int y0 = firstBlock + block * kRowsPerBlock;
            const uchar *src[kRowsPerBlock];
            for (int r = 0; r < kRowsPerBlock; ++r) {
                const int y = std::clamp(y0 + r, ry0, ry1 - 1);
                src[r] = bits + (y - sourceOrigin.y()) * stride + std::ptrdiff_t(rx0 - sourceOrigin.x()) * 4;
            }
            for (int x = 0; x < rx1 - rx0; ++x)
                for (int r = 0; r < kRowsPerBlock; ++r)
                    std::memcpy(&s.in[std::size_t(x) * L + r * 4], src[r] + x * 4, 4);
            if (opaque) {
                for (std::size_t i = kAlphaByte; i < s.in.size(); i += 4)
                    s.in[i] = 255;
            }
            for (const Run &run : xRuns) {
                const int from = std::max(run.a, cx0);
                const int to = std::min(run.b, cx1);
                filterRowBlock(s.in.data() + std::ptrdiff_t(run.s - rx0) * L, L, run.e - run.s + 1,
                               from - run.s, to - run.s, s.out.data() + std::ptrdiff_t(from - cx0) * L, L, k,
                               s.forward.data());
            }
            for (int r = 0; r < kRowsPerBlock; ++r) {
                const int y = y0 + r;
                if (y < ry0 || y >= ry1)
                    continue;
                uint8_t *dst = rows.data() + std::size_t(y - ry0) * rowsStride;
                for (int x = 0; x < nc; ++x)
                    std::memcpy(dst + x * 4, &s.out[std::size_t(x) * L + r * 4], 4);
            }
        });
    }

    // Column pass from `rows` into the output: rows of the rectangle, columns [cx0, cx1).
    {
        const std::vector<Run> yRuns = runsAlong(rect.top(), rect.bottom() + 1, h);
        const int ry = rect.top();
        const int ryEnd = rect.bottom() + 1;
        // Strips start at multiples of 8; the columns right of the image's last whole strip go one
        // by one, as they would in a blur of the whole image.
        const int stripsEnd = std::max(cx0, std::min(cx1, roundDown(w, kPixelsPerStrip)));
        const int strips = (stripsEnd - cx0) / kPixelsPerStrip;
        const int items = (strips + kStripsPerItem - 1) / kStripsPerItem;
        std::vector<std::vector<float>> scratch(threads);
        auto filter = [&](auto &&kernel, int x, int lanes, std::vector<float> &forward) {
            forward.resize(std::size_t(m_tile) * lanes);
            for (const Run &run : yRuns) {
                const int from = std::max(run.a, ry);
                const int to = std::min(run.b, ryEnd);
                kernel(rows.data() + std::size_t(run.s - ry0) * rowsStride + std::size_t(x - cx0) * 4,
                       std::ptrdiff_t(rowsStride), run.e - run.s + 1, from - run.s, to - run.s,
                       outBits + std::ptrdiff_t(from - ry) * outStride + std::ptrdiff_t(x - cx0) * 4, outStride,
                       k, forward.data());
            }
        };
        parallelFor(items + 1, threads, [&](int item, int worker) {
            std::vector<float> &forward = scratch[worker];
            if (item == items) {
                for (int x = stripsEnd; x < cx1; ++x)
                    filter(filterColumn, x, 4, forward);
                return;
            }
            const int last = std::min(strips, (item + 1) * kStripsPerItem);
            for (int strip = item * kStripsPerItem; strip < last; ++strip)
                filter(filterColumnStrip, cx0 + strip * kPixelsPerStrip, kPixelsPerStrip * 4, forward);
        });
    }
    return true;
}

QRect GaussianBlur::outputColumns(const QRect &rect) const
{
    const int cx0 = roundDown(rect.left(), kPixelsPerStrip);
    const int cx1 = std::min(m_imageSize.width(), roundUp(rect.right() + 1, kPixelsPerStrip));
    return QRect(cx0, rect.top(), cx1 - cx0, rect.height());
}

QImage GaussianBlur::blur(const QImage &source, QPoint sourceOrigin, const QRect &wanted, int maxThreads) const
{
    const QRect rect = wanted.intersected(QRect(QPoint(0, 0), m_imageSize));
    if (rect.isEmpty() || m_margin <= 0 ||
        (source.format() != QImage::Format_ARGB32_Premultiplied && source.format() != QImage::Format_RGB32) ||
        !QRect(sourceOrigin, source.size()).contains(readArea(rect)))
        return {};
    // The passes work on whole strips of columns; the extra columns are cut off at the end.
    const QRect columns = outputColumns(rect);
    QImage result(columns.size(), QImage::Format_ARGB32_Premultiplied);
    if (result.isNull() || !blurInto(source, sourceOrigin, rect, result.bits(), result.bytesPerLine(), maxThreads))
        return {};
    if (columns == rect)
        return result;
    return result.copy(rect.left() - columns.left(), 0, rect.width(), rect.height());
}

bool GaussianBlur::blurInPlace(QImage &image, int maxThreads) const
{
    if (image.isNull() || image.size() != m_imageSize || m_margin <= 0 ||
        image.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    // The row pass reads the image into a buffer of its own before the column pass writes it.
    uchar *bits = image.bits();
    return blurInto(image, QPoint(0, 0), image.rect(), bits, image.bytesPerLine(), maxThreads);
}

bool gaussianBlur(QImage &image, double sigma, int maxThreads)
{
    if (image.isNull() || !(sigma > 0))
        return false;
    return GaussianBlur(image.size(), sigma).blurInPlace(image, maxThreads);
}

} // namespace lumisnap
