// Times the blur, pixelation and background composition on a 5K capture and prints
//   blur: R.RRx vs cv::GaussianBlur (...)
//   pixelate: R.RRx vs memcpy (...)
//   compose: R.RRx vs memcpy (...)
//   edit: R.RRx vs full render (...)
// Every ratio is the peer's time over ours, both measured here on the same input.

#include "core/image_operations.h"
#include "render/annotation_preview_cache.h"
#include "render/annotation_renderer.h"
#include "render/background_composer.h"
#include "render/gaussian_blur.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

using namespace lumisnap;

namespace {

constexpr int kWidth = 5120;
constexpr int kHeight = 2880;

// A desktop-like frame: windows with title bars, dense text, a photo-like smooth area with noise
// and a fine checkerboard, so that the blur meets hard edges, flat areas and fine detail.
QImage syntheticCapture()
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(236, 238, 242));
    QRandomGenerator rng(42);
    QPainter p(&image);
    for (int i = 0; i < 14; ++i) {
        const QRect r(rng.bounded(kWidth - 1200), rng.bounded(kHeight - 900), 600 + rng.bounded(1800),
                      400 + rng.bounded(1400));
        p.fillRect(r, QColor::fromHsv(rng.bounded(360), 40 + rng.bounded(120), 120 + rng.bounded(136)));
        p.fillRect(QRect(r.topLeft(), QSize(r.width(), 56)), QColor(40, 44, 52));
        QFont font;
        font.setPixelSize(22 + rng.bounded(12));
        p.setFont(font);
        p.setPen(rng.bounded(2) ? Qt::black : Qt::white);
        for (int y = r.top() + 90; y < r.bottom() - 20; y += 40)
            p.drawText(r.left() + 24, y,
                       QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789"));
    }
    p.end();
    for (int y = 1800; y < 2600; ++y) { // photo-like: smooth colour with noise
        auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 3000; x < 4400; ++x) {
            const int n = rng.bounded(40);
            row[x] = qRgb((x / 7 + n) & 255, (y / 5 + n) & 255, ((x + y) / 11 + n) & 255);
        }
    }
    for (int y = 200; y < 700; ++y) { // fine checkerboard
        auto *row = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 4300; x < 5120; ++x)
            row[x] = ((x ^ y) & 1) ? 0xff000000u : 0xffffffffu;
    }
    return image;
}

double milliseconds(const std::function<void()> &prepare, const std::function<void()> &work, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const auto t0 = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

template <typename Body> void parallelRows(int rows, const Body &body)
{
    const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int y = t; y < rows; y += threads)
                body(y);
        });
    for (auto &thread : pool)
        thread.join();
}

// The exact result, rounded to bytes: a separable double-precision Gaussian with the edge pixels
// repeated, kernel radius 4 sigma. Column pass first, one output row at a time.
std::vector<quint8> referenceBlur(const QImage &image, double sigma)
{
    const int w = image.width();
    const int h = image.height();
    const int radius = int(std::ceil(4 * sigma));
    std::vector<double> g(2 * radius + 1);
    double sum = 0;
    for (int k = -radius; k <= radius; ++k)
        sum += g[k + radius] = std::exp(-k * k / (2 * sigma * sigma));
    for (double &v : g)
        v /= sum;
    std::vector<quint8> out(std::size_t(w) * h * 4);
    parallelRows(h, [&](int y) {
        std::vector<double> column(std::size_t(w) * 4, 0.0);
        for (int k = -radius; k <= radius; ++k) {
            const quint8 *src = image.constScanLine(std::clamp(y + k, 0, h - 1));
            const double weight = g[k + radius];
            for (int i = 0; i < w * 4; ++i)
                column[i] += weight * src[i];
        }
        quint8 *dst = out.data() + std::size_t(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 4; ++c) {
                double v = 0;
                for (int k = -radius; k <= radius; ++k)
                    v += g[k + radius] * column[std::size_t(std::clamp(x + k, 0, w - 1)) * 4 + c];
                dst[x * 4 + c] = quint8(std::clamp(std::lround(v), 0L, 255L));
            }
        }
    });
    return out;
}

struct Accuracy {
    double psnr;
    int maxDiff;
};

Accuracy compare(const quint8 *a, const std::vector<quint8> &reference)
{
    double squares = 0;
    int maxDiff = 0;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        const int d = int(a[i]) - int(reference[i]);
        squares += double(d) * d;
        maxDiff = std::max(maxDiff, std::abs(d));
    }
    const double mse = squares / double(reference.size());
    return {mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99.0, maxDiff};
}

void benchBlur(const QImage &frame)
{
    const double sigma = blurSigma(frame.size());
    const int threads = int(std::max(1u, std::thread::hardware_concurrency()));

    QImage ours;
    const double oursMs = milliseconds([&] { ours = frame.copy(); }, [&] { gaussianBlur(ours, sigma); }, 15);
    const double oursOneMs =
        milliseconds([&] { ours = frame.copy(); }, [&] { gaussianBlur(ours, sigma, 1); }, 5);

    cv::setNumThreads(1);
    const cv::Mat input(frame.height(), frame.width(), CV_8UC4, const_cast<uchar *>(frame.constBits()),
                        std::size_t(frame.bytesPerLine()));
    cv::Mat theirs;
    const double cvMs = milliseconds(
        [] {}, [&] { cv::GaussianBlur(input, theirs, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE); },
        3);

    const std::vector<quint8> reference = referenceBlur(frame, sigma);
    const Accuracy mine = compare(ours.constBits(), reference);
    const Accuracy cv = compare(theirs.ptr(), reference);
    std::printf(
        "blur: %.2fx vs cv::GaussianBlur (psnr=%.1f dB, maxdiff=%d; %dx%d sigma %.2f; ours %.1f ms on %d "
        "threads, %.1f ms on 1; OpenCV %.1f ms on 1 thread, psnr=%.1f dB, maxdiff=%d; accuracy over the "
        "whole frame against a double-precision Gaussian rounded to bytes)\n",
        cvMs / oursMs, mine.psnr, mine.maxDiff, frame.width(), frame.height(), sigma, oursMs, threads,
        oursOneMs, cvMs, cv.psnr, cv.maxDiff);
}

double memcpyMs(const QImage &frame)
{
    const std::size_t bytes = std::size_t(frame.sizeInBytes());
    std::vector<uchar> target(bytes, 1);
    return milliseconds([] {}, [&] { std::memcpy(target.data(), frame.constBits(), bytes); }, 15);
}

void benchPixelate(const QImage &frame, double copyMs)
{
    Annotation mark;
    mark.tool = AnnotationTool::pixelate;
    mark.start = {0, 0};
    mark.end = {1, 1};
    QImage result;
    const double ms = milliseconds([] {}, [&] { result = *renderAnnotations(frame, {mark}); }, 15);
    std::printf(
        "pixelate: %.2fx vs memcpy (renderAnnotations with one pixelate mark over the whole %dx%d frame, "
        "its working copy included: %.1f ms; memcpy of the frame's %.1f MB: %.1f ms)\n",
        copyMs / ms, frame.width(), frame.height(), ms, frame.sizeInBytes() / 1e6, copyMs);
}

void benchCompose(const QImage &frame, double copyMs)
{
    BackgroundLayout layout;
    const double layoutMs = milliseconds([] {}, [&] { layout = *backgroundLayout(frame); }, 15);
    QImage result;
    const double ms = milliseconds(
        [] {}, [&] { result = *composeBackground(frame, layout, CaptureBackgroundStyle::coast); }, 15);
    std::printf("compose: %.2fx vs memcpy (composeBackground of the %dx%d frame on coast, layout measured "
                "beforehand: %.1f ms for a %dx%d canvas; measuring the layout: %.1f ms; memcpy of the frame: "
                "%.1f ms)\n",
                copyMs / ms, frame.width(), frame.height(), ms, result.width(), result.height(), layoutMs,
                copyMs);
}

// Bytes that differ, and by how much at most.
std::pair<qint64, int> difference(const QImage &a, const QImage &b)
{
    qint64 count = 0;
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *p = a.constScanLine(y);
        const uchar *q = b.constScanLine(y);
        for (int x = 0; x < a.width() * 4; ++x) {
            if (p[x] != q[x]) {
                ++count;
                most = std::max(most, std::abs(p[x] - q[x]));
            }
        }
    }
    return {count, most};
}

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The editor's preview after one 600x400 blur mark is added to a capture it shows, against
// rendering the capture's marks from scratch as the export does. False when their pixels differ.
bool benchEdit(const QImage &frame)
{
    Annotation mark;
    mark.tool = AnnotationTool::blur;
    mark.start = {2000.0 / frame.width(), 1300.0 / frame.height()};
    mark.end = {2600.0 / frame.width(), 1700.0 / frame.height()};
    const CaptureBackgroundStyle style = CaptureBackgroundStyle::coast;

    // What showing the capture costs: the first render of its preview, which makes the blur's
    // rows pass (on a copy of the capture); that rows pass alone; and the working copy made when
    // a redaction drag begins.
    std::vector<double> firstRender, rowsPass, prepare;
    for (int run = 0; run < 5; ++run) {
        AnnotationPreviewCache fresh;
        auto start = std::chrono::steady_clock::now();
        fresh.update(frame, {}, false, style);
        firstRender.push_back(since(start));
        start = std::chrono::steady_clock::now();
        fresh.prepareForRedaction();
        prepare.push_back(since(start));
        start = std::chrono::steady_clock::now();
        const Expected<QImage> rows = blurInputRows(frame, {});
        rowsPass.push_back(since(start));
    }

    AnnotationPreviewCache cache;
    cache.update(frame, {}, false, style);
    cache.prepareForRedaction(); // when the drag begins
    // The two are timed in turns, so that both meet the same load on a shared machine.
    std::vector<double> ours, exports;
    QImage exported;
    for (int run = 0; run < 11; ++run) {
        ours.push_back(milliseconds([&] { cache.update(frame, {}, false, style); },
                                    [&] { cache.update(frame, {mark}, false, style); }, 1));
        exports.push_back(milliseconds([] {}, [&] { exported = *renderAnnotations(frame, {mark}); }, 1));
    }
    const double oursMs = median(ours);
    const double exportMs = median(exports);
    const QImage &preview = cache.raster()->image;
    const auto [differing, most] = difference(preview, exported);
    const bool identical = preview.size() == exported.size() && differing == 0;

    // With the background on: the framed preview against the framed export.
    AnnotationPreviewCache framed;
    framed.update(frame, {}, true, style);
    framed.prepareForRedaction();
    const double framedMs = milliseconds([&] { framed.update(frame, {}, true, style); },
                                         [&] { framed.update(frame, {mark}, true, style); }, 9);
    const QImage framedExport = *composeBackground(exported, *backgroundLayout(frame), style);
    const bool framedIdentical = framed.raster()->image == framedExport;

    std::printf("edit: %.2fx vs full render (preview update after adding one 600x400 blur mark to a %dx%d "
                "capture on show: %.2f ms, pixels %s the export's (%lld bytes differ, by at most %d); "
                "renderAnnotations from scratch on the capture's marks, as the export does: %.1f ms; median "
                "of 11, the two in turns; the blur's rows pass with its copy of the capture, made when the "
                "preview is first rendered: %.1f ms (first render in all: %.1f ms); working copy made when "
                "the drag begins: %.1f ms; "
                "with the background on: %.2f ms, pixels %s)\n",
                exportMs / oursMs, frame.width(), frame.height(), oursMs,
                identical ? "identical to" : "DIFFERENT FROM", static_cast<long long>(differing), most,
                exportMs, median(rowsPass), median(firstRender), median(prepare), framedMs,
                framedIdentical ? "identical" : "DIFFERENT");
    return identical && framedIdentical;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QImage frame = syntheticCapture();
    benchBlur(frame);
    const double copyMs = memcpyMs(frame);
    benchPixelate(frame, copyMs);
    benchCompose(frame, copyMs);
    return benchEdit(frame) ? 0 : 1;
}
