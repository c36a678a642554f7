#include "core/capture_error.h"
#include "render/background_composer.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace lumisnap;

namespace {

QImage filled(QSize size, QColor colour, int margin = 0,
              QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    QImage image(size, format);
    image.fill(Qt::transparent);
    for (int y = margin; y < size.height() - margin; ++y)
        for (int x = margin; x < size.width() - margin; ++x)
            image.setPixelColor(x, y, colour);
    return image;
}

QImage compose(const QImage &image, CaptureBackgroundStyle style = CaptureBackgroundStyle::coast,
               std::optional<BackgroundLayout> layout = std::nullopt)
{
    auto result = composeBackground(image, layout, style);
    if (!result)
        qFatal("composeBackground failed: %s", qPrintable(result.error().message()));
    return *result;
}

int distance(QRgb a, QColor b)
{
    return std::max({std::abs(qRed(a) - b.red()), std::abs(qGreen(a) - b.green()),
                     std::abs(qBlue(a) - b.blue()), std::abs(qAlpha(a) - b.alpha())});
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

class BackgroundComposerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layoutFramesTheVisiblePixels_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QRectF>("content");
        QTest::addColumn<double>("border");
        QTest::addColumn<double>("radius");
        QTest::addColumn<QSizeF>("canvas");
        QTest::addColumn<double>("canvasRadius");
        QTest::newRow("opaque 1000x600") << filled({1000, 600}, Qt::black) << QRectF(0, 0, 1000, 600) << 80.0
                                         << 21.0 << QSizeF(1160, 760) << 34.2;
        QTest::newRow("3000x2000, capped") << filled({3000, 2000}, Qt::black) << QRectF(0, 0, 3000, 2000)
                                           << 120.0 << 48.0 << QSizeF(3240, 2240) << 64.0;
        QTest::newRow("30 px transparent margin")
            << filled({260, 160}, Qt::red, 30) << QRectF(30, 30, 200, 100) << 16.0 << 3.5 << QSizeF(232, 132)
            << 0.045 * 132;
        QTest::newRow("fully transparent: the whole image")
            << filled({300, 200}, Qt::transparent) << QRectF(0, 0, 300, 200) << 24.0 << 7.0
            << QSizeF(348, 248) << 0.045 * 248;
        QTest::newRow("no alpha channel: the whole image")
            << filled({260, 160}, Qt::red, 30, QImage::Format_RGB32) << QRectF(0, 0, 260, 160) << 21.0
            << 0.035 * 160 << QSizeF(302, 202) << 0.045 * 202;
        QTest::newRow("1x1") << filled({1, 1}, Qt::black) << QRectF(0, 0, 1, 1) << 1.0 << 0.035
                             << QSizeF(3, 3) << 0.135;
    }
    void layoutFramesTheVisiblePixels()
    {
        QFETCH(QImage, image);
        QFETCH(QRectF, content);
        QFETCH(double, border);
        QFETCH(double, radius);
        QFETCH(QSizeF, canvas);
        QFETCH(double, canvasRadius);
        const auto layout = backgroundLayout(image);
        QVERIFY(layout);
        QCOMPARE(layout->sourcePixelWidth, double(image.width()));
        QCOMPARE(layout->sourcePixelHeight, double(image.height()));
        QCOMPARE(layout->contentRect, content);
        QCOMPARE(layout->borderWidth, border);
        QCOMPARE(layout->cornerRadius, radius);
        QCOMPARE(QSizeF(layout->canvasWidth(), layout->canvasHeight()), canvas);
        QCOMPARE(canvasCornerRadius(canvas.width(), canvas.height()), canvasRadius);

        const QImage out = compose(image);
        QCOMPARE(QSizeF(out.size()), canvas);
    }

    // The frames the editor lays its canvas on: the untrimmed source reaches past the canvas.
    void normalisedFramesOfATrimmedCapture()
    {
        const auto layout = backgroundLayout(filled({260, 160}, Qt::red, 30));
        QVERIFY(layout);
        const QRectF source = layout->sourceFrame();
        QCOMPARE(source.x(), (16.0 - 30) / 232);
        QCOMPARE(source.y(), (16.0 - 30) / 132);
        QCOMPARE(source.width(), 260.0 / 232);
        QCOMPARE(source.height(), 160.0 / 132);
        QVERIFY(source.x() < 0 && source.y() < 0);
        QCOMPARE(layout->contentFrame(), QRectF(16.0 / 232, 16.0 / 132, 200.0 / 232, 100.0 / 132));
        QCOMPARE(layout->cornerRadiusFraction(), 3.5 / 232);
    }

    // Alpha 1 of 255 is invisible, 2 is visible, in every pixel layout.
    void visibilityThreshold_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("ARGB32") << QImage::Format_ARGB32;
        QTest::newRow("ARGB32 premultiplied") << QImage::Format_ARGB32_Premultiplied;
        QTest::newRow("RGBA8888") << QImage::Format_RGBA8888;
        QTest::newRow("RGBA64, read by colour") << QImage::Format_RGBA64;
    }
    void visibilityThreshold()
    {
        QFETCH(QImage::Format, format);
        QImage image(50, 50, format);
        image.fill(Qt::transparent);
        auto put = [&](int x, int y, int alpha255) {
            image.setPixelColor(x, y, QColor(255, 255, 255, alpha255));
        };
        // Visible pixels spread so that later rows widen the box on both sides.
        put(30, 10, 2);
        put(12, 25, 255);
        put(44, 40, 2);
        put(20, 47, 128);
        // Alpha 1: not part of the box.
        put(2, 2, 1);
        put(48, 49, 1);
        put(49, 30, 1);
        QCOMPARE(visiblePixelBounds(image), QRect(QPoint(12, 10), QPoint(44, 47)));
        if (format == QImage::Format_RGBA64) {
            // Just above 1/255 in 16 bits counts.
            image.setPixelColor(49, 30, QColor::fromRgba64(65535, 65535, 65535, 258));
            QCOMPARE(visiblePixelBounds(image), QRect(QPoint(12, 10), QPoint(49, 47)));
        }
    }

    void composedCanvasHasTransparentCornersAndRoundedContent()
    {
        QImage image = filled({1000, 600}, Qt::black);
        image.setDevicePixelRatio(2);
        const QImage out = compose(image);
        QCOMPARE(out.size(), QSize(1160, 760));
        QCOMPARE(out.devicePixelRatio(), 2.0);
        QCOMPARE(out.deviceIndependentSize(), QSizeF(580, 380));
        for (const QPoint p :
             {QPoint(0, 0), QPoint(1159, 0), QPoint(0, 759), QPoint(1159, 759), QPoint(4, 4)})
            QCOMPARE(qAlpha(out.pixel(p)), 0);
        for (const QPoint p :
             {QPoint(40, 380), QPoint(1120, 380), QPoint(580, 20), QPoint(580, 740), QPoint(34, 0)})
            QCOMPARE(qAlpha(out.pixel(p)), 255);
        // The content: flat in the middle and along its edges, rounded at its corners (radius 21).
        for (const QPoint p :
             {QPoint(580, 380), QPoint(80, 380), QPoint(101, 80), QPoint(1079, 380), QPoint(580, 679)})
            QCOMPARE(out.pixel(p), qRgb(0, 0, 0));
        for (const QPoint p : {QPoint(80, 80), QPoint(1079, 80), QPoint(80, 679), QPoint(1079, 679)})
            QVERIFY(qGreen(out.pixel(p)) > 20);

        // Without a border the content reaches the canvas's corners, which still clip it.
        BackgroundLayout borderless = *backgroundLayout(image);
        borderless.borderWidth = 0;
        const QImage bare = compose(image, CaptureBackgroundStyle::coast, borderless);
        QCOMPARE(bare.size(), QSize(1000, 600));
        // Radius 27 outside, 21 inside: (1, 12) lies inside the content's curve, outside the canvas's.
        for (const QPoint p : {QPoint(0, 0), QPoint(999, 0), QPoint(0, 599), QPoint(999, 599), QPoint(1, 12),
                               QPoint(998, 587)})
            QCOMPARE(qAlpha(bare.pixel(p)), 0);
        QCOMPARE(bare.pixel(500, 0), qRgb(0, 0, 0));
    }

    // With nothing visible in front, the background shows: the first colour at the top-left,
    // the middle one at 55 % of the diagonal, the last at the bottom-right; single colours flat.
    void stylesPaintTheirColours_data()
    {
        QTest::addColumn<CaptureBackgroundStyle>("style");
        for (CaptureBackgroundStyle style : allBackgroundStyles)
            QTest::newRow(qPrintable(rawValue(style))) << style;
    }
    void stylesPaintTheirColours()
    {
        QFETCH(CaptureBackgroundStyle, style);
        const QImage out = compose(filled({1000, 600}, Qt::transparent), style);
        const QList<QColor> colours = gradientColors(style);
        if (colours.size() == 1) {
            for (const QPoint p :
                 {QPoint(9, 19), QPoint(638, 418), QPoint(1150, 740), QPoint(580, 0), QPoint(0, 380)})
                QVERIFY(distance(out.pixel(p), colours[0]) == 0);
            return;
        }
        QVERIFY(distance(out.pixel(9, 19), colours[0]) <= 3);
        QVERIFY(distance(out.pixel(638, 418), colours[1]) <= 2);
        QVERIFY(distance(out.pixel(1150, 740), colours[2]) <= 6);
    }

    void translucentContentBlendsOverTheBackground()
    {
        QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(qRgba(0, 0, 0, 128));
        const QImage out = compose(image, CaptureBackgroundStyle::white);
        QVERIFY(distance(out.pixel(100, 66), QColor(127, 127, 127)) <= 1);
    }

    // Callers pass the base image's layout with the annotated image: the frame follows the base.
    void givenLayoutFramesAnotherImage()
    {
        const QImage base = filled({260, 160}, Qt::red, 30);
        const auto layout = backgroundLayout(base);
        QVERIFY(layout);
        const QImage annotated = filled({260, 160}, Qt::blue);
        const QImage out = compose(annotated, CaptureBackgroundStyle::charcoal, *layout);
        QCOMPARE(out.size(), QSize(232, 132));
        QCOMPARE(out.pixel(116, 66), qRgb(0, 0, 255));
        QVERIFY(distance(out.pixel(116, 15), gradientColors(CaptureBackgroundStyle::charcoal)[0]) == 0);
        QCOMPARE(out.pixel(116, 16), qRgb(0, 0, 255));
    }

    void unusableInputFails_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<std::optional<BackgroundLayout>>("layout");
        const QImage image = filled({100, 80}, Qt::black);
        const BackgroundLayout good = *backgroundLayout(image);
        auto with = [&](auto change) {
            BackgroundLayout l = good;
            change(l);
            return std::optional<BackgroundLayout>(l);
        };
        QTest::newRow("no pixels") << QImage() << std::optional<BackgroundLayout>();
        QTest::newRow("content past the image")
            << image << with([](BackgroundLayout &l) { l.contentRect = QRectF(50, 40, 60, 40); });
        QTest::newRow("empty content")
            << image << with([](BackgroundLayout &l) { l.contentRect = QRectF(5, 5, 0, 9); });
        QTest::newRow("NaN border") << image << with([](BackgroundLayout &l) { l.borderWidth = kNaN; });
        QTest::newRow("negative border") << image << with([](BackgroundLayout &l) { l.borderWidth = -3; });
        QTest::newRow("NaN content") << image << with([](BackgroundLayout &l) { l.contentRect.setX(kNaN); });
    }
    void unusableInputFails()
    {
        QFETCH(QImage, image);
        QFETCH(std::optional<BackgroundLayout>, layout);
        const auto result = composeBackground(image, layout, CaptureBackgroundStyle::coast);
        QVERIFY(!result);
        QVERIFY(result.error().is(CaptureError::emptyCapture));
        if (image.isNull()) {
            const auto measured = backgroundLayout(image);
            QVERIFY(!measured);
            QVERIFY(measured.error().is(CaptureError::emptyCapture));
        }
    }
};

QTEST_MAIN(BackgroundComposerTest)
#include "tst_background_composer.moc"
