// The peer of the edit benchmark: the whole-frame blur the renderer used before it learnt to blur
// only the marked regions. Each row and column is filtered from one end of the image to the
// other, so every blurred pixel reads the whole image; it is kept here, unchanged, to time the
// export as it was.

#include "previous_blur.h"

#include "core/parallel_for.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

namespace previous {

using lumisnap::parallelFor;
using lumisnap::threadsFor;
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

// Filters L independent byte lanes along n samples in place: sample i of lane l is
// data[i * step + l]. The input is extended by repeating the first and last sample. `forward`
// holds n * L floats of scratch. With `premultiplied`, lanes come in groups of four bytes of one
// ARGB32 pixel and colours are kept at or below alpha.
template <int L>
[[gnu::always_inline]] inline void filterLanes(uint8_t *data, std::ptrdiff_t step, int n,
                                               const Coefficients &k, float *forward, bool premultiplied)
{
    float sr[2][L], si[2][L], x[L];
    for (int l = 0; l < L; ++l)
        x[l] = data[l];
    for (int p = 0; p < 2; ++p) {
        for (int l = 0; l < L; ++l) {
            sr[p][l] = k.fr[p] * x[l];
            si[p][l] = k.fi[p] * x[l];
        }
    }
    for (int i = 0; i < n; ++i) {
        const uint8_t *row = data + i * step;
        float *out = forward + std::ptrdiff_t(i) * L;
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
        for (int l = 0; l < L; ++l)
            out[l] = 2 * (sr[0][l] + sr[1][l]);
    }

    // Backward: the state at i sums alpha z^m x[i + m] over m >= 1.
    float next[L];
    const uint8_t *last = data + std::ptrdiff_t(n - 1) * step;
    for (int l = 0; l < L; ++l)
        next[l] = last[l];
    for (int p = 0; p < 2; ++p) {
        for (int l = 0; l < L; ++l) {
            sr[p][l] = k.br[p] * next[l];
            si[p][l] = k.bi[p] * next[l];
        }
    }
    for (int i = n - 1; i >= 0; --i) {
        uint8_t *row = data + i * step;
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
        const float *in = forward + std::ptrdiff_t(i) * L;
        uint8_t result[L];
        for (int l = 0; l < L; ++l) {
            next[l] = row[l];
            result[l] = toByte(in[l] + 2 * (sr[0][l] + sr[1][l]));
        }
        if (premultiplied) {
            for (int l = 0; l < L; l += 4) {
                for (int c = 0; c < 4; ++c) {
                    if (c != kAlphaByte)
                        result[l + c] = std::min(result[l + c], result[l + kAlphaByte]);
                }
            }
        }
        for (int l = 0; l < L; ++l)
            row[l] = result[l];
    }
}

// The lane counts the passes use, each built for plain x86-64 and for AVX2 with FMA; the loader
// picks the one the processor runs.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LUMISNAP_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define LUMISNAP_VECTOR_CLONES
#endif

LUMISNAP_VECTOR_CLONES void filterRowBlock(uint8_t *data, std::ptrdiff_t step, int n, const Coefficients &k,
                                           float *forward)
{
    filterLanes<16>(data, step, n, k, forward, false);
}

LUMISNAP_VECTOR_CLONES void filterColumnStrip(uint8_t *data, std::ptrdiff_t step, int n,
                                              const Coefficients &k, float *forward)
{
    filterLanes<32>(data, step, n, k, forward, true);
}

LUMISNAP_VECTOR_CLONES void filterColumn(uint8_t *data, std::ptrdiff_t step, int n, const Coefficients &k,
                                         float *forward)
{
    filterLanes<4>(data, step, n, k, forward, true);
}

constexpr int kRowsPerBlock = 4;   // rows filtered together along x: 16 lanes
constexpr int kPixelsPerStrip = 8; // columns filtered together along y: 32 lanes
constexpr int kStripsPerItem = 4;  // 128 bytes of each row per work item

void blurRows(QImage &image, const Coefficients &k, int threads)
{
    const int w = image.width();
    const int h = image.height();
    const int blocks = (h + kRowsPerBlock - 1) / kRowsPerBlock;
    constexpr int L = kRowsPerBlock * 4;
    struct Scratch {
        std::vector<uint8_t> lanes;
        std::vector<float> forward;
    };
    std::vector<Scratch> scratch(threads);
    // Row addresses from one bits() call: scanLine() would detach from every thread.
    uint8_t *bits = image.bits();
    const std::ptrdiff_t stride = image.bytesPerLine();
    parallelFor(blocks, threads, [&](int block, int worker) {
        Scratch &s = scratch[worker];
        s.lanes.resize(std::size_t(w) * L);
        s.forward.resize(std::size_t(w) * L);
        // Interleave the block's rows pixel by pixel so that they filter as lanes; a short last
        // block repeats its last row.
        uint8_t *rows[kRowsPerBlock];
        const int y0 = block * kRowsPerBlock;
        for (int r = 0; r < kRowsPerBlock; ++r)
            rows[r] = bits + std::min(y0 + r, h - 1) * stride;
        for (int x = 0; x < w; ++x)
            for (int r = 0; r < kRowsPerBlock; ++r)
                std::memcpy(&s.lanes[std::size_t(x) * L + r * 4], rows[r] + x * 4, 4);
        filterRowBlock(s.lanes.data(), L, w, k, s.forward.data());
        for (int r = 0; r < kRowsPerBlock && y0 + r < h; ++r)
            for (int x = 0; x < w; ++x)
                std::memcpy(rows[r] + x * 4, &s.lanes[std::size_t(x) * L + r * 4], 4);
    });
}

void blurColumns(QImage &image, const Coefficients &k, int threads)
{
    const int w = image.width();
    const int h = image.height();
    const std::ptrdiff_t stride = image.bytesPerLine();
    uint8_t *bits = image.bits();
    // One work item is a few strips side by side, so that two threads never write to the same
    // cache line; the columns right of the last whole strip go one by one.
    const int strips = w / kPixelsPerStrip;
    const int items = (strips + kStripsPerItem - 1) / kStripsPerItem;
    std::vector<std::vector<float>> scratch(threads);
    parallelFor(items + 1, threads, [&](int item, int worker) {
        std::vector<float> &forward = scratch[worker];
        forward.resize(std::size_t(h) * kPixelsPerStrip * 4);
        if (item == items) {
            for (int x = strips * kPixelsPerStrip; x < w; ++x)
                filterColumn(bits + std::ptrdiff_t(x) * 4, stride, h, k, forward.data());
            return;
        }
        const int last = std::min(strips, (item + 1) * kStripsPerItem);
        for (int strip = item * kStripsPerItem; strip < last; ++strip)
            filterColumnStrip(bits + std::ptrdiff_t(strip) * kPixelsPerStrip * 4, stride, h, k,
                              forward.data());
    });
}

} // namespace

bool gaussianBlur(QImage &image, double sigma, int maxThreads)
{
    if (image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied || !(sigma > 0))
        return false;
    const int threads = threadsFor(qint64(image.width()) * image.height(), maxThreads);
    const Coefficients k = coefficientsFor(sigma);
    blurRows(image, k, threads);
    blurColumns(image, k, threads);
    return true;
}

} // namespace previous
