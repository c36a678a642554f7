// Appending one scrolled frame: our stitcher against the textbook float scan (a float signature,
// then for every offset an element-wise difference and the mean of its magnitudes), both on
// the same frames in this run. Also the peak memory of stitching up to the pixel limit.
#include "scrolling/scrolling_image_stitcher.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

using namespace lumisnap;

namespace {

std::uint32_t mixBits(std::uint64_t value)
{
    value += 0x9e3779b97f4a7c15ull;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ull;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebull;
    return std::uint32_t(value ^ (value >> 31));
}

// A page of coloured blocks (like text and pictures) with fine noise over them. The frame shows
// page rows top ... top + height - 1; `jitter` adds small per-frame differences, as rendering
// and compression do.
QImage pageFrame(int width, int top, int height, std::uint32_t jitter)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        const int row = top + y;
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::uint32_t block = mixBits((std::uint64_t(row / 12) << 32) | std::uint32_t(x / 9));
            const std::uint32_t fine = mixBits((std::uint64_t(row) << 32) | std::uint32_t(x));
            const std::uint32_t noise =
                jitter ? mixBits((std::uint64_t(jitter) << 48) ^ (std::uint64_t(y) << 24) ^ x) : 0;
            int channels[3];
            for (int c = 0; c < 3; ++c) {
                const int base = (block >> (8 * c)) & 0xff;
                const int detail = int((fine >> (8 * c)) & 0x1f) - 16;
                const int wobble = jitter ? int((noise >> (8 * c)) % 5) - 2 : 0;
                channels[c] = std::clamp(base / 2 + 64 + detail + wobble, 0, 255);
            }
            line[x] = qRgb(channels[0], channels[1], channels[2]);
        }
    }
    return image;
}

// ---- The textbook scan, with float values throughout. ----

struct FloatSamples {
    std::vector<float> values;
    int height = 0;
};

FloatSamples floatSamples(const QImage &frame)
{
    FloatSamples samples;
    samples.height = frame.height();
    samples.values.reserve(std::size_t(frame.height()) * 180);
    int xs[60];
    for (int c = 0; c < 60; ++c)
        xs[c] = int((2 * (c + 2) + 1) * qint64(frame.width()) / 128);
    for (int y = 0; y < frame.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
        for (int x : xs) {
            samples.values.push_back(float(qRed(line[x])));
            samples.values.push_back(float(qGreen(line[x])));
            samples.values.push_back(float(qBlue(line[x])));
        }
    }
    return samples;
}

// Element-wise difference, then the mean of magnitudes, each in one pass with eight running
// sums (the way a vector library computes it).
double meanMagnitudeOfDifference(const float *a, const float *b, std::size_t n,
                                 std::vector<float> &difference)
{
    for (std::size_t k = 0; k < n; ++k)
        difference[k] = a[k] - b[k];
    float sums[8] = {};
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8)
        for (int j = 0; j < 8; ++j)
            sums[j] += std::fabs(difference[k + j]);
    float sum = 0;
    for (; k < n; ++k)
        sum += std::fabs(difference[k]);
    for (float s : sums)
        sum += s;
    return double(sum / float(n));
}

double meanOf(const float *x, std::size_t n, bool squared)
{
    float sums[8] = {};
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8)
        for (int j = 0; j < 8; ++j)
            sums[j] += squared ? x[k + j] * x[k + j] : x[k + j];
    float sum = 0;
    for (; k < n; ++k)
        sum += squared ? x[k] * x[k] : x[k];
    for (float s : sums)
        sum += s;
    return sum / float(n);
}

// One append of the textbook stitcher: the rows added, 0 for no movement, -1 for no overlap.
int floatAppend(const FloatSamples &last, const QImage &frame, QImage &piece)
{
    const FloatSamples next = floatSamples(frame);
    const int h = last.height;
    std::vector<float> difference(std::size_t(h) * 180);
    if (meanMagnitudeOfDifference(last.values.data(), next.values.data(), std::size_t(h) * 180, difference) <
        0.2)
        return 0;
    const int overlap = std::min(h < 960 ? 96 : h / 10, h / 2);
    std::vector<std::pair<int, double>> scores;
    for (int d = 1; d <= h - overlap; ++d) {
        const std::size_t n = std::size_t(h - d) * 180;
        scores.emplace_back(d, meanMagnitudeOfDifference(last.values.data() + std::size_t(d) * 180,
                                                         next.values.data(), n, difference));
    }
    auto best = scores.front();
    for (const auto &s : scores)
        if (s.second < best.second)
            best = s;
    if (!(best.second < 4.0))
        return -1;
    const float *overlapValues = last.values.data() + std::size_t(best.first) * 180;
    const std::size_t n = std::size_t(h - best.first) * 180;
    const float mean = float(meanOf(overlapValues, n, false));
    const float variance = std::max(0.0f, float(meanOf(overlapValues, n, true)) - mean * mean);
    if (!(std::sqrt(double(variance)) > 8.0))
        return -1;
    double second = 255;
    for (const auto &s : scores)
        if (std::abs(s.first - best.first) >= 4)
            second = std::min(second, s.second);
    if (!(second > best.second * 1.2 + 0.25))
        return -1;
    piece = frame.copy(0, h - best.first, frame.width(), best.first);
    return best.first;
}

template <typename F> double medianMilliseconds(int runs, F &&run)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int benchSpeed()
{
    const int width = 1600, height = 2200, shift = 347;
    const QImage first = pageFrame(width, 0, height, 0);
    const QImage next = pageFrame(width, shift, height, 1);

    int ours = 0;
    // Creation is outside the measurement: time the appends alone.
    std::vector<double> appendTimes;
    for (int i = 0; i < 21; ++i) {
        auto stitcher = ScrollingImageStitcher::create(first, ScrollingImageStitcher::captureMaxPixels);
        const auto start = std::chrono::steady_clock::now();
        const auto result = stitcher->append(next);
        appendTimes.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        ours = result ? result->addedRows : -1;
    }
    std::sort(appendTimes.begin(), appendTimes.end());
    const double ourAppendMs = appendTimes[appendTimes.size() / 2];

    const FloatSamples last = floatSamples(first);
    int peer = 0;
    QImage piece;
    const double peerMs = medianMilliseconds(5, [&] { peer = floatAppend(last, next, piece); });

    std::printf("stitch: %.2fx vs float scan (H=%d, width %d; %s offset %d%s; ours %.2f ms, float scan %.1f "
                "ms, %s)\n",
                peerMs / ourAppendMs, height, width, ours == peer ? "same" : "DIFFERENT", ours,
                ours == peer ? "" : qPrintable(QStringLiteral(" vs %1").arg(peer)), ourAppendMs, peerMs,
                bestSimdLevel() == SimdLevel::avx2 ? "avx2" : "sse2");
    return ours == peer && ours == shift ? 0 : 1;
}

qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Stitches frames up to the capture limit, keeping one frame at a time, and reports the peak
// resident memory above what the process used before.
int benchMemory()
{
    const int width = 1600, height = 2200, step = 1900;
    const qint64 baseline = statusKiB("VmRSS:");
    std::optional<ScrollingImageStitcher> stitcher;
    {
        auto created = ScrollingImageStitcher::create(pageFrame(width, 0, height, 0),
                                                      ScrollingImageStitcher::captureMaxPixels);
        stitcher.emplace(std::move(*created));
    }
    const int maxRows = int(ScrollingImageStitcher::captureMaxPixels / width);
    int top = 0;
    while (stitcher->height() < maxRows) {
        const int shift = std::min(step, maxRows - stitcher->height());
        const auto result = stitcher->append(pageFrame(width, top + shift, height, std::uint32_t(top + 1)));
        if (!result || result->addedRows != shift) {
            std::printf("stitch-memory: FAILED at row %d: %s\n", stitcher->height(),
                        result ? "wrong rows" : qPrintable(result.error().message()));
            return 1;
        }
        top += shift;
    }
    const double mib = 1024.0 * 1024.0;
    const double peak = double(statusKiB("VmHWM:") - baseline) * 1024.0 / mib;
    const double image = double(width) * stitcher->height() * 4 / mib;
    const double frame = double(width) * height * 4 / mib;
    const double limit = 1.3 * image + frame;
    std::printf("stitch-memory: peak %.0f MiB for a %.0f MiB image (limit 1.3x + one frame = %.0f MiB; %s)\n",
                peak, image, limit, peak <= limit ? "within" : "OVER");
    return peak <= limit ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("speed"))
        return benchSpeed();
    if (mode == QLatin1String("memory"))
        return benchMemory();
    std::fprintf(stderr, "usage: bench_stitch speed|memory\n");
    return 2;
}
