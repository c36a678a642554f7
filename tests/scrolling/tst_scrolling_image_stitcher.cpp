#include "scrolling/scrolling_capture_error.h"
#include "scrolling/scrolling_image_stitcher.h"
#include "textured_page.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QTest>

#include <algorithm>
#include <random>

using namespace lumisnap;
using lumisnap::testing::texturedRows;

Q_DECLARE_METATYPE(lumisnap::ScrollingCaptureError)
Q_DECLARE_METATYPE(std::optional<lumisnap::ScrollingCaptureError>)
Q_DECLARE_METATYPE(lumisnap::SimdLevel)

namespace {

ScrollingImageStitcher makeStitcher(const QImage &first,
                                    qint64 maxPixels = ScrollingImageStitcher::captureMaxPixels)
{
    auto created = ScrollingImageStitcher::create(first, maxPixels);
    if (!created)
        qFatal("stitcher not created: %s", qPrintable(created.error().message()));
    return std::move(*created);
}

// Everything a failed or motionless append must leave alone.
struct Snapshot {
    int height;
    qsizetype parts;
    std::vector<std::uint8_t> last;

    explicit Snapshot(const ScrollingImageStitcher &s)
        : height(s.height()), parts(s.parts().size()), last(s.last().values)
    {
    }
    bool operator==(const Snapshot &) const = default;
};

bool failsWith(const Error &error, ScrollingCaptureError expected)
{
    return error.is(expected);
}

// A CancelCheck that answers true from its `cancelOnCall`-th call on and counts its calls.
struct CountingCancel {
    int cancelOnCall;
    std::shared_ptr<int> calls = std::make_shared<int>(0);

    CancelCheck check() const
    {
        return [calls = calls, at = cancelOnCall] {
            return ++*calls >= at;
        };
    }
};

// Runs the event loop until `task` has finished and returns its result.
template <typename T> T awaitResult(QCoro::Task<T> &task)
{
    std::optional<T> result;
    QEventLoop loop;
    auto waiter = [&]() -> QCoro::Task<void> {
        result.emplace(co_await task);
        loop.quit();
    };
    auto waiting = waiter();
    if (!result)
        loop.exec();
    return std::move(*result);
}

template <typename T> T awaitResult(QCoro::Task<T> &&task)
{
    return awaitResult(task);
}

// ---- Signatures for the offset scan, built directly. ----

enum class Content { noise, repeating, steps };

// Row `row` of a synthetic page: noise, noise repeating every `period` rows, or flat bands that
// change by one unit every 20 rows.
void fillPageRow(std::uint8_t *out, int row, Content content, int period, std::uint32_t salt)
{
    for (int i = 0; i < Samples::valuesPerRow; ++i) {
        switch (content) {
        case Content::noise:
            out[i] =
                std::uint8_t(testing::mixBits((std::uint64_t(salt) << 40) ^ (std::uint64_t(row) << 8) ^ i));
            break;
        case Content::repeating:
            out[i] = std::uint8_t(
                testing::mixBits((std::uint64_t(salt) << 40) ^ (std::uint64_t(row % period) << 8) ^ i));
            break;
        case Content::steps:
            out[i] = std::uint8_t(100 + row / 20 + (i % 3));
            break;
        }
    }
}

// The signatures of two frames `height` rows tall, the second `shift` rows further down the page
// and with noise of up to +-`noise` on every value.
std::pair<Samples, Samples> shiftedSamples(int height, int shift, int noise, Content content, int period,
                                           std::uint32_t salt)
{
    Samples last{std::vector<std::uint8_t>(std::size_t(height) * Samples::valuesPerRow), height};
    Samples next = last;
    std::mt19937 random(salt);
    std::uniform_int_distribution<int> jitter(-noise, noise);
    for (int y = 0; y < height; ++y) {
        fillPageRow(last.values.data() + std::size_t(y) * Samples::valuesPerRow, y, content, period, salt);
        std::uint8_t *row = next.values.data() + std::size_t(y) * Samples::valuesPerRow;
        fillPageRow(row, y + shift, content, period, salt);
        for (int i = 0; i < Samples::valuesPerRow; ++i)
            row[i] = std::uint8_t(std::clamp(int(row[i]) + jitter(random), 0, 255));
    }
    return {std::move(last), std::move(next)};
}

// The scan written out plainly: every offset scored over all its values.
OffsetMatch referenceScan(const Samples &last, const Samples &next, int minOverlapRows)
{
    const int height = last.height;
    std::vector<double> scores(height - minOverlapRows + 1);
    int best = 0;
    for (int d = 1; d <= height - minOverlapRows; ++d) {
        const std::size_t count = std::size_t(height - d) * Samples::valuesPerRow;
        std::uint64_t sum = 0;
        for (std::size_t k = 0; k < count; ++k)
            sum += std::uint64_t(
                std::abs(int(last.values[d * Samples::valuesPerRow + k]) - int(next.values[k])));
        scores[d] = double(sum) / double(count);
        if (best == 0 || scores[d] < scores[best])
            best = d;
    }
    OffsetMatch match;
    if (best == 0 || scores[best] >= 4.0)
        return match;
    double second = 255;
    for (int d = 1; d < int(scores.size()); ++d) {
        if (std::abs(d - best) >= 4)
            second = std::min(second, scores[d]);
    }
    match.offset = best;
    match.score = scores[best];
    match.unique = second > scores[best] * 1.2 + 0.25;
    return match;
}

} // namespace

class ScrollingImageStitcherTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void creation_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<qint64>("maxPixels");
        QTest::addColumn<std::optional<ScrollingCaptureError>>("error");
        const qint64 capture = ScrollingImageStitcher::captureMaxPixels;
        const std::optional<ScrollingCaptureError> ok;
        QTest::newRow("39 x 60") << 39 << 60 << capture << std::optional(ScrollingCaptureError::invalidImage);
        QTest::newRow("40 x 59") << 40 << 59 << capture << std::optional(ScrollingCaptureError::invalidImage);
        QTest::newRow("40 x 60") << 40 << 60 << capture << ok;
        QTest::newRow("null image") << 0 << 0 << capture
                                    << std::optional(ScrollingCaptureError::invalidImage);
        // 5657 x 5657 is 32,001,649 pixels.
        QTest::newRow("over the capture limit")
            << 5657 << 5657 << capture << std::optional(ScrollingCaptureError::limitReached);
        QTest::newRow("exactly at a limit") << 100 << 100 << qint64(10000) << ok;
        QTest::newRow("one row over a limit")
            << 100 << 101 << qint64(10000) << std::optional(ScrollingCaptureError::limitReached);
        QTest::newRow("one column over a limit")
            << 101 << 100 << qint64(10000) << std::optional(ScrollingCaptureError::limitReached);
    }

    void creation()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(qint64, maxPixels);
        QFETCH(std::optional<ScrollingCaptureError>, error);
        QImage frame;
        if (width * qint64(height) > 10'000'000)
            frame = QImage(width, height, QImage::Format_RGB32); // never read: the limit comes first
        else if (width > 0)
            frame = texturedRows(width, 0, height);
        frame.setDevicePixelRatio(2.0);

        const auto created = ScrollingImageStitcher::create(frame, maxPixels);
        if (error) {
            QVERIFY(!created);
            QVERIFY(failsWith(created.error(), *error));
            return;
        }
        QVERIFY(created);
        QCOMPARE(created->width(), width);
        QCOMPARE(created->height(), height);
        QCOMPARE(created->viewportHeight(), height);
        QCOMPARE(created->last().height, height);
        QCOMPARE(created->parts().size(), 1);
        // The first frame is stored as it is, point size included.
        QCOMPARE(created->parts().first(), frame);
        QCOMPARE(created->parts().first().devicePixelRatio(), 2.0);
    }

    void minOverlapForViewportHeights_data()
    {
        QTest::addColumn<int>("viewportHeight");
        QTest::addColumn<int>("expected");
        const std::pair<int, int> cases[] = {{60, 30},  {100, 50}, {191, 95},   {192, 96},
                                             {959, 96}, {960, 96}, {1200, 120}, {2000, 200}};
        for (auto [height, overlap] : cases)
            QTest::addRow("%d", height) << height << overlap;
    }

    void minOverlapForViewportHeights()
    {
        QFETCH(int, viewportHeight);
        QFETCH(int, expected);
        QCOMPARE(minOverlap(viewportHeight), expected);
    }

    // A frame without movement adds nothing and keeps the older signature, even when it differs
    // slightly from the last accepted frame.
    void motionlessFrameChangesNothing()
    {
        const QImage first = texturedRows(120, 0, 200);
        ScrollingImageStitcher stitcher = makeStitcher(first);
        const QImage scrolled = texturedRows(120, 30, 200);
        QCOMPARE(*stitcher.append(scrolled), (AppendResult{2, 230, 30}));
        const Snapshot before(stitcher);

        auto result = stitcher.append(scrolled);
        QVERIFY(result);
        QCOMPARE(*result, (AppendResult{2, 230, 0}));
        QVERIFY(Snapshot(stitcher) == before);

        QImage touched = scrolled;
        touched.setPixel(60, 100, qRgb(0, 0, 0));
        result = stitcher.append(touched);
        QVERIFY(result);
        QCOMPARE(result->addedRows, 0);
        QVERIFY(Snapshot(stitcher) == before);
    }

    void refusedFramesChangeNothing_data()
    {
        QTest::addColumn<QImage>("frame");
        QTest::addColumn<ScrollingCaptureError>("error");
        QTest::newRow("narrower") << texturedRows(119, 10, 200) << ScrollingCaptureError::changedSize;
        QTest::newRow("wider") << texturedRows(121, 10, 200) << ScrollingCaptureError::changedSize;
        QTest::newRow("shorter") << texturedRows(120, 10, 199) << ScrollingCaptureError::changedSize;
        QTest::newRow("null") << QImage() << ScrollingCaptureError::invalidImage;
        // Moved further than the scan reaches: 200 rows keep at least 96 overlaid.
        QTest::newRow("moved past the overlap")
            << texturedRows(120, 105, 200) << ScrollingCaptureError::noOverlap;
        QTest::newRow("another page") << texturedRows(120, 0, 200, 7) << ScrollingCaptureError::noOverlap;
    }

    void refusedFramesChangeNothing()
    {
        QFETCH(QImage, frame);
        QFETCH(ScrollingCaptureError, error);
        ScrollingImageStitcher stitcher = makeStitcher(texturedRows(120, 0, 200));
        const Snapshot before(stitcher);
        const auto result = stitcher.append(frame);
        QVERIFY(!result);
        QCOMPARE(result.error().message(), Error(error).message());
        QVERIFY(Snapshot(stitcher) == before);
        // The stitcher still takes the next good frame.
        QCOMPARE(*stitcher.append(texturedRows(120, 40, 200)), (AppendResult{2, 240, 40}));
    }

    void repeatingContentIsAmbiguous_data()
    {
        QTest::addColumn<int>("period");
        for (int period : {4, 7, 25, 90})
            QTest::addRow("period %d", period) << period;
    }

    void repeatingContentIsAmbiguous()
    {
        QFETCH(int, period);
        ScrollingImageStitcher stitcher = makeStitcher(texturedRows(120, 0, 200, 3, period));
        const Snapshot before(stitcher);
        const auto result = stitcher.append(texturedRows(120, 2, 200, 3, period));
        QVERIFY(!result);
        QVERIFY(failsWith(result.error(), ScrollingCaptureError::noOverlap));
        QVERIFY(Snapshot(stitcher) == before);
    }

    // A blank page whose only detail scrolls out of view aligns perfectly and still cannot be
    // placed: the overlap has no texture.
    void blankOverlapIsRefused()
    {
        QImage page(120, 240, QImage::Format_ARGB32_Premultiplied);
        page.fill(qRgb(250, 250, 250));
        QImage top = texturedRows(120, 0, 12);
        for (int y = 0; y < top.height(); ++y)
            std::memcpy(page.scanLine(y), top.constScanLine(y), top.bytesPerLine());
        ScrollingImageStitcher stitcher = makeStitcher(page.copy(0, 0, 120, 200));
        const QImage next = page.copy(0, 20, 120, 200);

        const auto nextSamples = makeSamples(next);
        const auto match = findOffset(stitcher.last(), *nextSamples, minOverlap(200));
        QCOMPARE(match->offset, 12);
        QCOMPARE(match->score, 0.0);

        const Snapshot before(stitcher);
        const auto result = stitcher.append(next);
        QVERIFY(!result);
        QVERIFY(failsWith(result.error(), ScrollingCaptureError::noOverlap));
        QVERIFY(Snapshot(stitcher) == before);
    }

    void scrolledFrameAddsItsNewRows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("viewport");
        QTest::addColumn<int>("shift");
        const std::tuple<int, int, int> cases[] = {{40, 60, 1},    {40, 60, 30},     {120, 200, 1},
                                                   {120, 200, 2},  {120, 200, 57},   {120, 200, 104},
                                                   {300, 1200, 1}, {300, 1200, 433}, {300, 1200, 1080}};
        for (auto [width, viewport, shift] : cases)
            QTest::addRow("%dx%d by %d", width, viewport, shift) << width << viewport << shift;
    }

    void scrolledFrameAddsItsNewRows()
    {
        QFETCH(int, width);
        QFETCH(int, viewport);
        QFETCH(int, shift);
        ScrollingImageStitcher stitcher = makeStitcher(texturedRows(width, 0, viewport));
        const QImage next = texturedRows(width, shift, viewport);
        const auto result = stitcher.append(next);
        QVERIFY(result);
        QCOMPARE(*result, (AppendResult{2, viewport + shift, shift}));
        QCOMPARE(stitcher.parts().last(), next.copy(0, viewport - shift, width, shift));
        QCOMPARE(stitcher.last().values, makeSamples(next)->values);
        QCOMPARE(*stitcher.makeImage(), texturedRows(width, 0, viewport + shift));
    }

    // Several steps of different sizes compose the page, in the frames' own pixel format.
    void seriesComposesThePage()
    {
        const int shifts[] = {96, 1, 50, 104, 13};
        QImage first = texturedRows(160, 0, 200).convertToFormat(QImage::Format_RGB32);
        first.setDevicePixelRatio(2.0);
        ScrollingImageStitcher stitcher = makeStitcher(first);
        int top = 0;
        for (int shift : shifts) {
            top += shift;
            const auto result =
                stitcher.append(texturedRows(160, top, 200).convertToFormat(QImage::Format_RGB32));
            QVERIFY(result);
            QCOMPARE(result->addedRows, shift);
        }
        const auto image = stitcher.makeImage();
        QVERIFY(image);
        QCOMPARE(image->size(), QSize(160, 200 + top));
        QCOMPARE(image->devicePixelRatio(), 1.0);
        QCOMPARE(*image, texturedRows(160, 0, 200 + top).convertToFormat(QImage::Format_RGB32));
    }

    // With a width of 1000 the image can reach 32,000 rows and not one more; a refused frame
    // stores nothing and a smaller step is still accepted.
    void pixelLimit()
    {
        const int width = 1000;
        const int viewport = 2000;
        ScrollingImageStitcher stitcher = makeStitcher(texturedRows(width, 0, viewport));
        int top = 0;
        auto appendAt = [&](int shift) {
            return stitcher.append(texturedRows(width, top + shift, viewport));
        };
        for (int step = 0; step < 16; ++step) {
            QCOMPARE(appendAt(1800)->addedRows, 1800);
            top += 1800;
        }
        QCOMPARE(appendAt(1190)->pixelHeight, 31990);
        top += 1190;

        const Snapshot before(stitcher);
        auto refused = appendAt(20);
        QVERIFY(!refused);
        QVERIFY(failsWith(refused.error(), ScrollingCaptureError::limitReached));
        QVERIFY(Snapshot(stitcher) == before);

        QCOMPARE(*appendAt(10), (AppendResult{19, 32000, 10}));
        top += 10;
        refused = appendAt(1);
        QVERIFY(!refused);
        QVERIFY(failsWith(refused.error(), ScrollingCaptureError::limitReached));
        QCOMPARE(stitcher.height(), 32000);
    }

    void previewSizes_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("preview");
        QTest::newRow("small stays") << QSize(100, 100) << QSize(100, 100);
        QTest::newRow("wide") << QSize(400, 200) << QSize(192, 96);
        QTest::newRow("very wide") << QSize(2000, 600) << QSize(192, 57);
        QTest::newRow("tall") << QSize(800, 3000) << QSize(78, 296);
        QTest::newRow("thin strip") << QSize(40, 100000) << QSize(1, 296);
    }

    void previewSizes()
    {
        QFETCH(QSize, image);
        QFETCH(QSize, preview);
        QCOMPARE(previewSize(image.width(), image.height()), preview);
    }

    // The preview shows every piece in its place: a red page with a blue band further down.
    void previewShowsThePieces()
    {
        auto page = [](int top) {
            QImage frame = texturedRows(400, top, 300);
            QImage band(400, 40, QImage::Format_ARGB32_Premultiplied);
            band.fill(Qt::blue);
            // Texture keeps the frames alignable; the band's rows 500..539 are solid blue.
            for (int y = std::max(0, 500 - top); y < std::min(300, 540 - top); ++y)
                std::memcpy(frame.scanLine(y), band.constScanLine(0), band.bytesPerLine());
            return frame;
        };
        QImage first = page(0);
        first.setDevicePixelRatio(2.0); // pieces are drawn by their pixels
        ScrollingImageStitcher stitcher = makeStitcher(first);
        QCOMPARE(stitcher.append(page(200))->addedRows, 200);
        QCOMPARE(stitcher.append(page(400))->addedRows, 200);
        const auto preview = stitcher.makePreview();
        QVERIFY(preview);
        QCOMPARE(preview->size(), QSize(169, 296)); // 400 x 700 scaled by 296 / 700
        // Rows 500..539 of the page are rows 211..228 of the preview.
        QCOMPARE(QColor(preview->pixel(84, 220)), QColor(Qt::blue));
        QVERIFY(QColor(preview->pixel(84, 100)) != QColor(Qt::blue));
    }

    void cancellation_data()
    {
        QTest::addColumn<int>("viewport");
        QTest::addColumn<int>("cancelOnCall");
        QTest::addColumn<int>("expectedCalls");
        // 400 rows scan offsets 1 to 304 and ask before 100, 200 and 300.
        QTest::newRow("in the scan") << 400 << 2 << 2;
        // 150 rows scan 75 offsets without asking; the last check before the commit stops it.
        QTest::newRow("before the commit") << 150 << 1 << 1;
    }

    void cancellation()
    {
        QFETCH(int, viewport);
        QFETCH(int, cancelOnCall);
        QFETCH(int, expectedCalls);
        ScrollingImageStitcher stitcher = makeStitcher(texturedRows(200, 0, viewport));
        const Snapshot before(stitcher);
        const QImage next = texturedRows(200, 40, viewport);
        const CountingCancel cancel{cancelOnCall};
        const auto result = stitcher.append(next, cancel.check());
        QVERIFY(!result);
        QVERIFY(result.error().is(CancelledError::cancelled));
        QCOMPARE(*cancel.calls, expectedCalls);
        QVERIFY(Snapshot(stitcher) == before);

        const CountingCancel never{1000};
        QCOMPARE(*stitcher.append(next, never.check()), (AppendResult{2, viewport + 40, 40}));
    }

    // Composition and preview ask before every piece.
    void cancelledComposition()
    {
        ScrollingImageStitcher stitcher = makeStitcher(texturedRows(100, 0, 200));
        QVERIFY(stitcher.append(texturedRows(100, 50, 200)));
        for (int call : {1, 2}) {
            const CountingCancel image{call}, preview{call};
            QVERIFY(stitcher.makeImage(image.check()).error().is(CancelledError::cancelled));
            QVERIFY(stitcher.makePreview(preview.check()).error().is(CancelledError::cancelled));
            QCOMPARE(*image.calls, call);
            QCOMPARE(*preview.calls, call);
        }
        const CountingCancel lateImage{3}, latePreview{3};
        QVERIFY(stitcher.makeImage(lateImage.check()));
        QVERIFY(stitcher.makePreview(latePreview.check()));
    }

    // Requests queued without waiting run one after another in their order: each frame only
    // aligns after the one before it was added.
    void asyncRequestsRunInOrder()
    {
        AsyncScrollingImageStitcher stitcher(makeStitcher(texturedRows(150, 0, 200)));
        auto first = stitcher.append(texturedRows(150, 60, 200));
        auto second = stitcher.append(texturedRows(150, 150, 200));
        auto preview = stitcher.makePreview();
        auto third = stitcher.append(texturedRows(150, 240, 200));
        auto image = stitcher.makeImage();

        QCOMPARE(*awaitResult(first), (AppendResult{2, 260, 60}));
        QCOMPARE(*awaitResult(second), (AppendResult{3, 350, 90}));
        QCOMPARE(awaitResult(preview)->size(), previewSize(150, 350));
        QCOMPARE(*awaitResult(third), (AppendResult{4, 440, 90}));
        QCOMPARE(*awaitResult(image), texturedRows(150, 0, 440));
    }

    void asyncCancelledRequestChangesNothing()
    {
        AsyncScrollingImageStitcher stitcher(makeStitcher(texturedRows(150, 0, 200)));
        TaskHandle handle;
        handle.cancel();
        const auto cancelled = awaitResult(stitcher.append(texturedRows(150, 60, 200), handle.token()));
        QVERIFY(cancelled.error().is(CancelledError::cancelled));
        QCOMPARE(*awaitResult(stitcher.append(texturedRows(150, 30, 200))), (AppendResult{2, 230, 30}));
    }

    // The pruned scan gives exactly the plain scan's answer, at every vector level.
    void scanMatchesPlainScan_data()
    {
        QTest::addColumn<SimdLevel>("level");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("shift");
        QTest::addColumn<int>("noise");
        QTest::addColumn<int>("content");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("overlap");
        struct Case {
            const char *name;
            int height, shift, noise;
            Content content;
            int period, overlap;
        };
        const Case cases[] = {
            {"exact shift", 200, 37, 0, Content::noise, 0, 96},
            {"exact shift, tall", 700, 412, 0, Content::noise, 0, 96},
            {"small noise", 300, 5, 2, Content::noise, 0, 96},
            {"noise near the match limit", 240, 60, 7, Content::noise, 0, 96},
            {"noise just past the match limit", 240, 60, 8, Content::noise, 0, 96},
            {"noise past the match limit", 240, 60, 9, Content::noise, 0, 96},
            {"repeats every 6 rows", 250, 20, 0, Content::repeating, 6, 96},
            {"repeats every 50 rows, noisy", 250, 20, 3, Content::repeating, 50, 96},
            {"flat bands", 200, 9, 0, Content::steps, 0, 96},
            {"all candidates within 3 rows", 200, 1, 0, Content::steps, 0, 196},
            {"one candidate 4 rows away", 200, 1, 0, Content::steps, 0, 195},
            {"moved past the scan", 200, 150, 0, Content::noise, 0, 96},
        };
        for (SimdLevel level : {SimdLevel::sse2, SimdLevel::avx2}) {
            const char *levelName = level == SimdLevel::sse2 ? "sse2" : "avx2";
            for (const Case &c : cases)
                QTest::addRow("%s, %s", levelName, c.name)
                    << level << c.height << c.shift << c.noise << int(c.content) << c.period << c.overlap;
            std::mt19937 random(11);
            for (int i = 0; i < 20; ++i) {
                const int height = std::uniform_int_distribution(60, 400)(random);
                const int overlap = minOverlap(height);
                QTest::addRow("%s, random %d", levelName, i)
                    << level << height << std::uniform_int_distribution(1, height - overlap)(random)
                    << std::uniform_int_distribution(0, 10)(random)
                    << std::uniform_int_distribution(0, 2)(random)
                    << std::uniform_int_distribution(4, 60)(random) << overlap;
            }
        }
    }

    void scanMatchesPlainScan()
    {
        QFETCH(SimdLevel, level);
        QFETCH(int, height);
        QFETCH(int, shift);
        QFETCH(int, noise);
        QFETCH(int, content);
        QFETCH(int, period);
        QFETCH(int, overlap);
        if (!isSupported(level))
            QSKIP("this processor lacks the instruction set");
        const auto [last, next] = shiftedSamples(height, shift, noise, Content(content), period,
                                                 std::uint32_t(height * 31 + shift));
        const OffsetMatch expected = referenceScan(last, next, overlap);
        const auto found = findOffset(last, next, overlap, {}, level);
        QVERIFY(found);
        QCOMPARE(found->offset, expected.offset);
        if (expected.offset != 0) {
            QCOMPARE(found->score, expected.score);
            QCOMPARE(found->unique, expected.unique);
        }
    }

    void textureIsTheStandardDeviation()
    {
        Samples samples{std::vector<std::uint8_t>(2 * Samples::valuesPerRow, 10), 2};
        std::fill(samples.values.begin() + Samples::valuesPerRow / 2,
                  samples.values.begin() + Samples::valuesPerRow, 30);
        QCOMPARE(overlapTexture(samples, 1), 0.0);
        // Row 0 is half 10, half 30, row 1 all 10: mean 15, mean of squares 300.
        QCOMPARE(overlapTexture(samples, 0), std::sqrt(75.0));
    }
};

QTEST_GUILESS_MAIN(ScrollingImageStitcherTest)
#include "tst_scrolling_image_stitcher.moc"
