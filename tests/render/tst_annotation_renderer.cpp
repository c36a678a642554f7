#include "core/capture_error.h"
#include "render/annotation_renderer.h"
#include "render/gaussian_blur.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace lumisnap;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

QImage solid(QSize size, QColor colour = Qt::white)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// Every pixel a different colour, so that a pixel shows where it came from.
QImage coordinates(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x & 255, y & 255, (x >> 8) * 16 + (y >> 8)));
    return image;
}

// Hard edges, flat areas and noise.
QImage busy(QSize size, quint32 salt = 7)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator rng(salt);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const bool block = ((x / 9) + (y / 5)) % 3 == 0;
            image.setPixel(x, y, block ? qRgb(250, 20, 0) : qRgb(rng.bounded(256), rng.bounded(256), 40));
        }
    return image;
}

Annotation mark(AnnotationTool tool, QPointF start, QPointF end = {},
                AnnotationColor colour = AnnotationColor::red, StrokeWidth width = StrokeWidth::medium,
                QString text = {})
{
    Annotation a;
    a.tool = tool;
    a.start = start;
    a.end = end;
    a.color = colour;
    a.width = width;
    a.text = std::move(text);
    return a;
}

QImage render(const QImage &base, const QList<Annotation> &marks)
{
    auto result = renderAnnotations(base, marks);
    if (!result)
        qFatal("renderAnnotations failed: %s", qPrintable(result.error().message()));
    return *result;
}

int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

// A plain double-precision Gaussian with the edge pixels repeated.
std::vector<double> referenceBlur(const QImage &image, double sigma)
{
    const int w = image.width();
    const int h = image.height();
    const int radius = int(std::ceil(4 * sigma));
    std::vector<double> g;
    double sum = 0;
    for (int k = -radius; k <= radius; ++k) {
        g.push_back(std::exp(-k * k / (2 * sigma * sigma)));
        sum += g.back();
    }
    auto at = [&](const std::vector<double> &v, int x, int y, int c) {
        return v[(std::size_t(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)) * 4 + c];
    };
    std::vector<double> in(std::size_t(w) * h * 4), rows(in.size()), out(in.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                in[(std::size_t(y) * w + x) * 4 + c] = image.constScanLine(y)[x * 4 + c];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                double v = 0;
                for (int k = -radius; k <= radius; ++k)
                    v += g[k + radius] * at(in, x + k, y, c);
                rows[(std::size_t(y) * w + x) * 4 + c] = v / sum;
            }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                double v = 0;
                for (int k = -radius; k <= radius; ++k)
                    v += g[k + radius] * at(rows, x, y + k, c);
                out[(std::size_t(y) * w + x) * 4 + c] = v / sum;
            }
    return out;
}

// Gradients, hard-edged blocks, a one-pixel checkerboard and a translucent band, all computed.
QImage fixtureBase()
{
    QImage image(241, 163, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            int r = x * 255 / 240;
            int g = y * 255 / 162;
            int b = ((x / 13 + y / 11) % 2) ? 220 : 30;
            if (x >= 150 && x < 200 && y >= 20 && y < 70)
                r = g = b = ((x ^ y) & 1) ? 0 : 255;
            const int a = (y >= 120 && y < 140) ? 96 + x / 2 : 255;
            row[x] = qPremultiply(qRgba(r, g, b, a));
        }
    }
    return image;
}

QImage blurredWhole(const QImage &image)
{
    QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    copy.detach();
    gaussianBlur(copy, blurSigma(copy.size()));
    return copy;
}

} // namespace

class AnnotationRendererTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sizesFollowTheShorterSide_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<StrokeWidth>("width");
        QTest::addColumn<double>("stroke");
        QTest::addColumn<double>("head");
        QTest::addColumn<double>("cornerRadius");
        QTest::addColumn<double>("highlighter");
        QTest::addColumn<double>("textSize");
        QTest::addColumn<double>("stepRadius");
        QTest::newRow("1000x600 medium")
            << QSize(1000, 600) << StrokeWidth::medium << 4.5 << 18.0 << 6.75 << 18.0 << 27.0 << 13.5;
        QTest::newRow("1000x600 thick")
            << QSize(1000, 600) << StrokeWidth::thick << 7.8 << 31.2 << 11.7 << 31.2 << 46.8 << 23.4;
        QTest::newRow("400x300 thin")
            << QSize(400, 300) << StrokeWidth::thin << 1.2 << 18.0 << 1.8 << 4.8 << 11.0 << 11.0;
        QTest::newRow("tall 300x4000 thin")
            << QSize(300, 4000) << StrokeWidth::thin << 1.2 << 18.0 << 1.8 << 4.8 << 11.0 << 11.0;
        QTest::newRow("100x100 thin, at least a pixel")
            << QSize(100, 100) << StrokeWidth::thin << 1.0 << 18.0 << 1.5 << 4.0 << 11.0 << 11.0;
    }
    void sizesFollowTheShorterSide()
    {
        QFETCH(QSize, image);
        QFETCH(StrokeWidth, width);
        const AnnotationMetrics m = annotationMetrics(image, width);
        QTEST(m.strokeWidth, "stroke");
        QTEST(m.arrowHeadLength, "head");
        QTEST(m.cornerRadius, "cornerRadius");
        QTEST(m.highlighterWidth, "highlighter");
        QTEST(m.textSize, "textSize");
        QTEST(m.stepRadius, "stepRadius");
    }

    void pixelateCellsAndBlurSigma_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("cell");
        QTest::addColumn<double>("sigma");
        QTest::newRow("60x20") << QSize(60, 20) << 8 << 6.0;
        QTest::newRow("300x300") << QSize(300, 300) << 32 << 6.0;
        QTest::newRow("100x140") << QSize(100, 140) << 14 << 6.0;
        QTest::newRow("5120x2880") << QSize(5120, 2880) << 32 << 34.56;
    }
    void pixelateCellsAndBlurSigma()
    {
        QFETCH(QSize, size);
        QTEST(pixelateCellSize(size.width(), size.height()), "cell");
        QTEST(blurSigma(size), "sigma");
    }

    // Each drawn mark on a white 1000x600 image: pixels it must colour and pixels it must leave.
    void marksColourTheirPixels_data()
    {
        QTest::addColumn<Annotation>("annotation");
        QTest::addColumn<QList<QPoint>>("coloured");
        QTest::addColumn<QList<QPoint>>("untouched");
        // Shaft along y = 300 to the tip at x = 800; the head strokes end 18 px back at +-25.7 degrees.
        QTest::newRow("arrow") << mark(AnnotationTool::arrow, {0.2, 0.5}, {0.8, 0.5})
                               << QList<QPoint>{{799, 300}, {500, 300}, {784, 292}, {784, 308}, {790, 296}}
                               << QList<QPoint>{{700, 290}, {806, 300}, {780, 285}, {784, 300 - 14}};
        QTest::newRow("arrow drawn leftwards")
            << mark(AnnotationTool::arrow, {0.8, 0.5}, {0.2, 0.5})
            << QList<QPoint>{{200, 300}, {216, 292}, {216, 308}} << QList<QPoint>{{784, 292}, {193, 300}};
        QTest::newRow("line") << mark(AnnotationTool::line, {0.1, 0.1}, {0.9, 0.1})
                              << QList<QPoint>{{500, 60}, {100, 60}}
                              << QList<QPoint>{{500, 66}, {500, 54}, {94, 60}};
        QTest::newRow("rectangle outline") << mark(AnnotationTool::rectangle, {0.6, 0.6}, {0.2, 0.2})
                                           << QList<QPoint>{{400, 120}, {200, 240}, {600, 300}, {400, 360}}
                                           << QList<QPoint>{{400, 240}, {400, 126}, {190, 240}};
        QTest::newRow("ellipse outline") << mark(AnnotationTool::ellipse, {0.2, 0.2}, {0.6, 0.6})
                                         << QList<QPoint>{{400, 120}, {200, 240}, {600, 240}, {400, 359}}
                                         << QList<QPoint>{{400, 240}, {203, 123}, {597, 357}};
        QTest::newRow("step badge") << mark(AnnotationTool::step, {0.5, 0.5})
                                    << QList<QPoint>{{511, 300}, {489, 300}}
                                    << QList<QPoint>{{516, 300}, {500, 315}};
    }
    void marksColourTheirPixels()
    {
        QFETCH(Annotation, annotation);
        QFETCH(QList<QPoint>, coloured);
        QFETCH(QList<QPoint>, untouched);
        const QImage out = render(solid({1000, 600}), {annotation});
        const QRgb red = color(AnnotationColor::red).rgb();
        for (const QPoint &p : coloured)
            QVERIFY2(channelDistance(out.pixel(p), red) <= 8,
                     qPrintable(QStringLiteral("(%1, %2) is not the mark's colour").arg(p.x()).arg(p.y())));
        for (const QPoint &p : untouched)
            QVERIFY2(out.pixel(p) == qRgb(255, 255, 255),
                     qPrintable(QStringLiteral("(%1, %2) was drawn on").arg(p.x()).arg(p.y())));
    }

    void highlighterIsTranslucent()
    {
        const QImage out =
            render(solid({1000, 600}),
                   {mark(AnnotationTool::highlighter, {0.1, 0.5}, {0.9, 0.5}, AnnotationColor::blue)});
        // 4 x 4.5 = 18 px wide: 9 px each side of y = 300.
        const QColor blue = color(AnnotationColor::blue);
        auto mixed = [](double c) {
            return int(std::lround(255 * (0.35 * c + 0.65)));
        };
        const QRgb expected = qRgb(mixed(blue.redF()), mixed(blue.greenF()), mixed(blue.blueF()));
        QVERIFY(channelDistance(out.pixel(500, 300), expected) <= 2);
        QVERIFY(channelDistance(out.pixel(500, 293), expected) <= 2);
        QCOMPARE(out.pixel(500, 311), qRgb(255, 255, 255));
    }

    void textStartsAtItsTopLeftCorner()
    {
        const QImage out =
            render(solid({400, 300}), {mark(AnnotationTool::text, {0.5, 0.5}, {}, AnnotationColor::black,
                                            StrokeWidth::medium, QStringLiteral("Hg\nHg"))});
        QRect inked;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                if (qRed(out.pixel(x, y)) < 200)
                    inked |= QRect(x, y, 1, 1);
        QVERIFY(!inked.isEmpty());
        QVERIFY(inked.left() >= 199 && inked.left() < 206);
        QVERIFY(inked.top() >= 149 && inked.top() < 160);
        // Two lines of 11 px text: taller than one line, and no wrapping beyond the break.
        QVERIFY(inked.height() > 18);
        QVERIFY(inked.height() < 40);
    }

    // Three steps with a text mark between them read 1, 2 and 3: each badge looks like a badge
    // drawn after as many steps outside the image.
    void stepsAreNumberedInListOrder()
    {
        const QImage base = solid({400, 300});
        const QPointF at[] = {{0.2, 0.5}, {0.5, 0.5}, {0.8, 0.5}};
        const QList<Annotation> marks{mark(AnnotationTool::step, at[0]),
                                      mark(AnnotationTool::text, {0.1, 0.1}, {}, AnnotationColor::red,
                                           StrokeWidth::medium, QStringLiteral("note")),
                                      mark(AnnotationTool::step, at[1]), mark(AnnotationTool::step, at[2])};
        const QImage out = render(base, marks);
        QList<QImage> badges;
        for (int i = 0; i < 3; ++i) {
            QList<Annotation> reference;
            for (int k = 0; k < i; ++k)
                reference << mark(AnnotationTool::step, {-5, -5});
            reference << mark(AnnotationTool::step, at[i]);
            const QRect box(int(at[i].x() * 400) - 12, int(at[i].y() * 300) - 12, 24, 24);
            QCOMPARE(out.copy(box), render(base, reference).copy(box));
            badges << out.copy(box);
        }
        QVERIFY(badges[0] != badges[1]);
        QVERIFY(badges[1] != badges[2]);
    }

    // Blocks take the colour of their centre pixel; the last block of a row or column is clipped.
    void pixelateBlocksTakeTheirCentrePixel_data()
    {
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<QPoint>("probe");
        QTest::addColumn<QPoint>("source");
        // 100x140, cell 14, half 7.
        QTest::newRow("first block") << QPointF(0, 0) << QPointF(1, 1) << QPoint(0, 0) << QPoint(7, 7);
        QTest::newRow("first block, far corner")
            << QPointF(0, 0) << QPointF(1, 1) << QPoint(13, 13) << QPoint(7, 7);
        QTest::newRow("second block") << QPointF(0, 0) << QPointF(1, 1) << QPoint(14, 27) << QPoint(21, 21);
        QTest::newRow("clipped last column")
            << QPointF(0, 0) << QPointF(1, 1) << QPoint(98, 0) << QPoint(99, 7);
        QTest::newRow("drawn from the bottom right")
            << QPointF(1, 1) << QPointF(0, 0) << QPoint(99, 139) << QPoint(99, 133);
        // x from floor(10.5) = 10 to 100, y from 0 to ceil(70.7) = 71: 90 x 71, cell 10, half 5.
        QTest::newRow("region rounded outwards")
            << QPointF(0.105, 0) << QPointF(1, 0.505) << QPoint(10, 70) << QPoint(15, 70);
        QTest::newRow("left of the region")
            << QPointF(0.105, 0) << QPointF(1, 0.505) << QPoint(9, 5) << QPoint(9, 5);
        QTest::newRow("below the region")
            << QPointF(0.105, 0) << QPointF(1, 0.505) << QPoint(50, 71) << QPoint(50, 71);
        QTest::newRow("right of the region")
            << QPointF(0, 0) << QPointF(0.5, 0.5) << QPoint(50, 3) << QPoint(50, 3);
        QTest::newRow("infinite corners cover the image")
            << QPointF(-kInf, -kInf) << QPointF(kInf, kInf) << QPoint(13, 13) << QPoint(7, 7);
    }
    void pixelateBlocksTakeTheirCentrePixel()
    {
        QFETCH(QPointF, start);
        QFETCH(QPointF, end);
        QFETCH(QPoint, probe);
        QFETCH(QPoint, source);
        const QImage base = coordinates({100, 140});
        const QImage out = render(base, {mark(AnnotationTool::pixelate, start, end)});
        QCOMPARE(out.pixel(probe), base.pixel(source));
    }

    // The export of a fixed image with overlapping pixelate and blur marks, one of them partly
    // outside, keeps the very bytes it has always had: data/redactions_241x163.png holds them,
    // premultiplied as they are, made by the renderer whose blur filtered each row and column
    // from one end of the image to the other.
    void exportKeepsItsPixels()
    {
        // The blur has an AVX2+FMA build and a plain x86-64 one, and they round differently; the
        // fixture was made by the first.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
        if (!__builtin_cpu_supports("x86-64-v3"))
            QSKIP("This processor runs the blur's plain x86-64 build; the fixture was made by its "
                  "AVX2+FMA build, which rounds differently.");
#else
        QSKIP("This build has no AVX2+FMA build of the blur, which made the fixture; the other rounds "
              "differently.");
#endif
        const QList<Annotation> marks{mark(AnnotationTool::pixelate, {0.05, 0.1}, {0.45, 0.6}),
                                      mark(AnnotationTool::blur, {0.3, 0.35}, {0.72, 0.8}),
                                      mark(AnnotationTool::blur, {1.15, 0.05}, {0.6, 0.42}),
                                      mark(AnnotationTool::pixelate, {0.55, 0.55}, {0.9, 0.97}),
                                      mark(AnnotationTool::blur, {-0.1, 0.7}, {0.25, 1.2})};
        const QImage out = render(fixtureBase(), marks);
        QImage stored(QStringLiteral(LUMISNAP_RENDER_TEST_DATA "/redactions_241x163.png"));
        QVERIFY(!stored.isNull());
        stored = stored.convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(out.size(), stored.size());
        QCOMPARE(out.format(), QImage::Format_ARGB32_Premultiplied);
        int differing = 0;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width() * 4; ++x)
                differing += out.constScanLine(y)[x] != stored.constScanLine(y)[x];
        QCOMPARE(differing, 0);
        // The fixture itself has every kind of pixel in it: blurred ones differ from the base.
        QVERIFY(out != fixtureBase());
    }

    void blurMatchesAnExactGaussian_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("sigma");
        QTest::newRow("97x61") << QSize(97, 61) << 6.0;
        QTest::newRow("wide sigma on a small image") << QSize(40, 33) << 34.56;
        QTest::newRow("one column") << QSize(1, 50) << 6.0;
        QTest::newRow("one row") << QSize(50, 1) << 6.0;
        QTest::newRow("one pixel") << QSize(1, 1) << 6.0;
        QTest::newRow("odd width for the column strips") << QSize(83, 20) << 7.2;
    }
    void blurMatchesAnExactGaussian()
    {
        QFETCH(QSize, size);
        QFETCH(double, sigma);
        const QImage base = busy(size);
        const std::vector<double> exact = referenceBlur(base, sigma);
        QImage ours = base.copy();
        QVERIFY(gaussianBlur(ours, sigma));
        double worst = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width() * 4; ++x)
                worst = std::max(
                    worst, std::abs(ours.constScanLine(y)[x] - exact[std::size_t(y) * size.width() * 4 + x]));
        QVERIFY2(worst <= 2, qPrintable(QStringLiteral("off by %1").arg(worst)));
    }

    // The columns pass over some columns gives the whole blur's pixels there, for rows passes
    // made in one go or in parts.
    void blurPassesOverPartsGiveTheWholeBlur_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("part");
        // 300 wide: strips of 8 columns up to column 296, then four single columns.
        QTest::newRow("within one strip") << QSize(300, 190) << QRect(10, 70, 3, 20);
        QTest::newRow("whole strips") << QSize(300, 190) << QRect(16, 0, 32, 190);
        QTest::newRow("across strip edges, odd width") << QSize(300, 190) << QRect(13, 60, 29, 80);
        QTest::newRow("top-left corner") << QSize(300, 190) << QRect(0, 0, 9, 5);
        QTest::newRow("bottom-right pixel") << QSize(300, 190) << QRect(299, 189, 1, 1);
        QTest::newRow("the last strip and the single columns") << QSize(300, 190) << QRect(293, 10, 7, 30);
        QTest::newRow("single columns only") << QSize(300, 190) << QRect(297, 0, 3, 190);
        QTest::newRow("reaching out of the image") << QSize(300, 190) << QRect(-5, -7, 21, 400);
        QTest::newRow("the whole image") << QSize(300, 190) << QRect(0, 0, 300, 190);
        QTest::newRow("one strip wide") << QSize(8, 3) << QRect(5, 1, 3, 1);
        QTest::newRow("narrower than a strip") << QSize(7, 40) << QRect(2, 10, 4, 20);
        QTest::newRow("one pixel") << QSize(1, 1) << QRect(0, 0, 1, 1);
        QTest::newRow("one column") << QSize(1, 50) << QRect(0, 20, 1, 5);
        QTest::newRow("one row") << QSize(50, 1) << QRect(3, 0, 40, 1);
    }
    void blurPassesOverPartsGiveTheWholeBlur()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, part);
        const double sigma = 6;
        QImage base = busy(size);
        // Translucent rows, so that the premultiplied clamp of the columns pass takes part.
        for (int y = 0; y < size.height(); y += 3)
            for (int x = 0; x < size.width(); ++x)
                base.setPixel(x, y, qPremultiply(qRgba(x & 255, 200, 90, (x * 7) & 255)));
        QImage whole = base.copy();
        QVERIFY(gaussianBlur(whole, sigma));
        QImage rows = base.copy();
        QVERIFY(gaussianBlurRows(rows, sigma, 0, size.height()));
        // Rows redone in two parts, split off a block of four rows, after their input changed.
        QImage parts = busy(size, 11);
        QVERIFY(gaussianBlurRows(parts, sigma, 0, size.height()));
        const int split = size.height() / 3 + 1;
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(parts.scanLine(y), base.constScanLine(y), std::size_t(size.width()) * 4);
        QVERIFY(gaussianBlurRows(parts, sigma, split, size.height()));
        QVERIFY(gaussianBlurRows(parts, sigma, 0, split));
        QCOMPARE(parts, rows);

        const QRect clipped = part.intersected(QRect(QPoint(0, 0), size));
        const QImage columns = gaussianBlurColumns(rows, sigma, part);
        QCOMPARE(columns.size(), clipped.size());
        QCOMPARE(columns, whole.copy(clipped));
        // Outside the image there is nothing to blur.
        QVERIFY(gaussianBlurColumns(rows, sigma, QRect(QPoint(size.width(), 0), QSize(4, 4))).isNull());
    }

    // Rendering only the change area of `before` into `after`, with the rows pass brought up to
    // date only in the rows whose pixelation changed, gives the render of `after`.
    void changeAreaCoversEveryChangedPixel_data()
    {
        QTest::addColumn<QList<Annotation>>("before");
        QTest::addColumn<QList<Annotation>>("after");
        QTest::addColumn<QRect>("expectedArea"); // null: only checked to be in the image
        QTest::addColumn<QRect>("expectedPixelated");
        const Annotation blurA = mark(AnnotationTool::blur, {0.125, 0.125}, {0.375, 0.5});
        const Annotation blurB = mark(AnnotationTool::blur, {0.25, 0.375}, {0.625, 0.75});
        const Annotation blurFar = mark(AnnotationTool::blur, {0.8, 0.75}, {0.95, 0.95});
        const Annotation pixA = mark(AnnotationTool::pixelate, {0.5, 0.2}, {0.7, 0.5});
        const Annotation pixB = mark(AnnotationTool::pixelate, {0.6, 0.4}, {0.85, 0.8});
        const Annotation nothing = mark(AnnotationTool::blur, {0.5, 0.5}, {0.5, 0.9});
        // On 400x240, blurA covers pixels 50 to 149 and 30 to 119, blurB 100 to 249 and 90 to 179.
        QTest::newRow("blur added") << QList<Annotation>{} << QList<Annotation>{blurA}
                                    << QRect(50, 30, 100, 90) << QRect();
        QTest::newRow("overlapping blur added") << QList<Annotation>{blurA} << QList<Annotation>{blurA, blurB}
                                                << QRect(100, 90, 150, 90) << QRect();
        QTest::newRow("blur removed from the middle")
            << QList<Annotation>{blurA, blurB, blurFar} << QList<Annotation>{blurA, blurFar}
            << QRect(100, 90, 150, 90) << QRect();
        QTest::newRow("last of all removed")
            << QList<Annotation>{blurB} << QList<Annotation>{} << QRect(100, 90, 150, 90) << QRect();
        // A pixelation reaches every blurred region through the rows and columns the blur reads.
        QTest::newRow("pixelate added beside a blur")
            << QList<Annotation>{blurA} << QList<Annotation>{blurA, pixA} << QRect(50, 30, 230, 90)
            << QRect(200, 48, 80, 72);
        QTest::newRow("pixelate added, a blur far away")
            << QList<Annotation>{blurFar} << QList<Annotation>{pixA, blurFar} << QRect(200, 48, 180, 180)
            << QRect(200, 48, 80, 72);
        QTest::newRow("pixelate added under a blur")
            << QList<Annotation>{blurB} << QList<Annotation>{blurB, pixA} << QRect()
            << QRect(200, 48, 80, 72);
        QTest::newRow("earlier of two overlapping pixelates changed")
            << QList<Annotation>{pixA, pixB, blurFar}
            << QList<Annotation>{mark(AnnotationTool::pixelate, {0.45, 0.25}, {0.7, 0.5}), pixB, blurFar}
            << QRect() << QRect(180, 48, 160, 144);
        QTest::newRow("pixelate removed, blurs on both sides")
            << QList<Annotation>{blurA, pixB, blurFar} << QList<Annotation>{blurA, blurFar} << QRect()
            << QRect(240, 96, 100, 96);
        QTest::newRow("blur moved") << QList<Annotation>{blurA, blurFar}
                                    << QList<Annotation>{blurA,
                                                         mark(AnnotationTool::blur, {0.7, 0.7}, {0.9, 0.9})}
                                    << QRect() << QRect();
        QTest::newRow("a blur that changes nothing")
            << QList<Annotation>{blurA} << QList<Annotation>{blurA, nothing} << QRect(0, 0, 0, 0) << QRect();
        QTest::newRow("fractional edges")
            << QList<Annotation>{blurA}
            << QList<Annotation>{blurA, mark(AnnotationTool::blur, {0.3013, 0.2071}, {0.6667, 0.5003})}
            << QRect() << QRect();
    }
    void changeAreaCoversEveryChangedPixel()
    {
        QFETCH(QList<Annotation>, before);
        QFETCH(QList<Annotation>, after);
        QFETCH(QRect, expectedArea);
        QFETCH(QRect, expectedPixelated);
        const QRect image(0, 0, 400, 240);
        const RedactionChange change = redactionChange(before, after, image.size());
        if (!expectedArea.isNull())
            QCOMPARE(change.area, expectedArea);
        QCOMPARE(change.pixelated, expectedPixelated);
        QVERIFY(image.contains(change.area) || change.area.isEmpty());
        QVERIFY(change.area.contains(change.pixelated) || change.pixelated.isEmpty());
        // Screenshots come premultiplied or opaque; opaque ones are read as they are.
        const QImage busyBase = busy(image.size());
        for (const QImage &base : {busyBase, busyBase.convertToFormat(QImage::Format_RGB32)}) {
            QImage target = render(base, before);
            Expected<QImage> rows = blurInputRows(base, before);
            QVERIFY(rows.hasValue());
            if (!change.pixelated.isEmpty())
                QVERIFY(updateBlurInputRows(*rows, base, after, change.pixelated.top(),
                                            change.pixelated.bottom() + 1)
                            .hasValue());
            QCOMPARE(*rows, *blurInputRows(base, after));
            QVERIFY(renderRedactions(target, base, after, change.area, *rows).hasValue());
            QCOMPARE(target, render(base, after));
        }
    }

    void blurKeepsPremultipliedColoursValid()
    {
        // Opaque red next to transparent: every blurred colour stays at or below its alpha.
        QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        for (int y = 10; y < 30; ++y)
            for (int x = 0; x < 20; ++x)
                image.setPixel(x, y, qRgb(255, 0, 0));
        QVERIFY(gaussianBlur(image, 6));
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                QVERIFY(qRed(image.pixel(x, y)) <= qAlpha(image.pixel(x, y)));
    }

    void blurRegionsShowTheWholeImageBlurred()
    {
        const QImage base = busy({200, 120});
        const QImage blurred = blurredWhole(base);
        const Annotation a = mark(AnnotationTool::blur, {0.1, 0.1}, {0.6, 0.6});
        const Annotation b = mark(AnnotationTool::blur, {0.4, 0.3}, {0.9, 0.9});
        const QImage one = render(base, {a});
        const QImage two = render(base, {a, b});
        // Inside and in the overlap: the blurred image's pixels, not blurred twice.
        for (const QPoint p : {QPoint(30, 30), QPoint(100, 50), QPoint(110, 60), QPoint(170, 100)})
            QCOMPARE(two.pixel(p), blurred.pixel(p));
        QCOMPARE(one.pixel(100, 50), two.pixel(100, 50));
        // Outside every region: untouched.
        for (const QPoint p : {QPoint(5, 5), QPoint(190, 10), QPoint(10, 110)})
            QCOMPARE(two.pixel(p), base.pixel(p));
    }

    // Pixelation comes first whatever the order, so a blur over a pixelated area shows blurred
    // blocks.
    void blurListedBeforePixelateBlursTheBlocks()
    {
        const QImage base = busy({160, 120});
        const Annotation blur = mark(AnnotationTool::blur, {0, 0}, {1, 1});
        const Annotation pixelate = mark(AnnotationTool::pixelate, {0, 0}, {1, 1});
        const QImage expected = blurredWhole(render(base, {pixelate}));
        QCOMPARE(render(base, {blur, pixelate}), expected);
    }

    // Marks that change nothing: the result has the base's pixels.
    void marksWithoutEffectLeaveThePixels_data()
    {
        QTest::addColumn<QList<Annotation>>("marks");
        QTest::newRow("no marks") << QList<Annotation>{};
        QTest::newRow("empty text") << QList<Annotation>{mark(AnnotationTool::text, {0.5, 0.5})};
        QTest::newRow("pixelate a pixel wide")
            << QList<Annotation>{mark(AnnotationTool::pixelate, {0.5, 0.1}, {0.505, 0.9})};
        QTest::newRow("pixelate outside")
            << QList<Annotation>{mark(AnnotationTool::pixelate, {1.2, 0.1}, {1.5, 0.9})};
        QTest::newRow("blur under a pixel high")
            << QList<Annotation>{mark(AnnotationTool::blur, {0.1, 0.5}, {0.9, 0.5049})};
        QTest::newRow("blur outside") << QList<Annotation>{mark(AnnotationTool::blur, {-2, -2}, {-1, -1})};
        QList<Annotation> nan;
        for (AnnotationTool tool : allAnnotationTools)
            nan << mark(tool, {kNaN, 0.5}, {0.5, 0.5}, AnnotationColor::red, StrokeWidth::thick,
                        QStringLiteral("x"))
                << mark(tool, {0.2, 0.2}, {0.5, kNaN}, AnnotationColor::red, StrokeWidth::thick,
                        QStringLiteral("x"));
        QTest::newRow("NaN coordinates") << nan;
        QTest::newRow("far outside") << QList<Annotation>{
            mark(AnnotationTool::arrow, {1e300, 1e300}, {2e300, 1e300}),
            mark(AnnotationTool::ellipse, {-kInf, -kInf}, {-1e9, -1e9}),
            mark(AnnotationTool::step, {kInf, 0.5})};
    }
    void marksWithoutEffectLeaveThePixels()
    {
        QFETCH(QList<Annotation>, marks);
        const QImage base = busy({200, 100});
        QCOMPARE(render(base, marks), base);
    }

    // Hostile coordinates on every tool and on tiny images: no crash, a result of the base's size.
    void hostileInputStillRenders_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1x1") << QSize(1, 1);
        QTest::newRow("2x1") << QSize(2, 1);
        QTest::newRow("300x200") << QSize(300, 200);
    }
    void hostileInputStillRenders()
    {
        QFETCH(QSize, size);
        QList<Annotation> marks;
        const QPointF points[] = {{0, 0}, {1, 1}, {kInf, -kInf}, {-1e12, 1e12}, {0.5, 1e-300}, {kNaN, kNaN}};
        for (AnnotationTool tool : allAnnotationTools)
            for (const QPointF &s : points)
                for (const QPointF &e : points)
                    marks << mark(tool, s, e, AnnotationColor::green, StrokeWidth::thick,
                                  QStringLiteral("x\ny"));
        const QImage out = render(solid(size), marks);
        QCOMPARE(out.size(), size);
    }

    // Without marks, any base renders to its premultiplied pixels.
    void baseFormatsRenderToTheirPixels_data()
    {
        QTest::addColumn<QImage>("base");
        static const quint32 unsetAlpha[] = {0x00112233, 0x00ffffff, 0x12000000, 0x00808080};
        QTest::newRow("RGB32 with an unset alpha byte")
            << QImage(reinterpret_cast<const uchar *>(unsetAlpha), 2, 2, 8, QImage::Format_RGB32);
        QImage translucent(3, 2, QImage::Format_ARGB32);
        translucent.fill(qRgba(200, 100, 50, 128));
        QTest::newRow("ARGB32, not premultiplied") << translucent;
        QTest::newRow("RGB888") << busy({7, 5}).convertToFormat(QImage::Format_RGB888);
    }
    void baseFormatsRenderToTheirPixels()
    {
        QFETCH(QImage, base);
        const QImage out = render(base, {});
        QCOMPARE(out.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(out, base.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }

    void keepsPointSizeAndFailsWithoutPixels()
    {
        QImage base = solid({300, 200});
        base.setDevicePixelRatio(2);
        const QImage out = render(base, {mark(AnnotationTool::line, {0, 0}, {1, 1}),
                                         mark(AnnotationTool::blur, {0.5, 0.5}, {1, 1})});
        QCOMPARE(out.size(), QSize(300, 200));
        QCOMPARE(out.devicePixelRatio(), 2.0);
        QCOMPARE(out.deviceIndependentSize(), QSizeF(150, 100));
        QVERIFY(base.pixel(0, 0) == qRgb(255, 255, 255)); // the base is never drawn on

        const auto failed = renderAnnotations(QImage(), {mark(AnnotationTool::line, {0, 0}, {1, 1})});
        QVERIFY(!failed);
        QVERIFY(failed.error().is(CaptureError::emptyCapture));
    }
};

QTEST_MAIN(AnnotationRendererTest)
#include "tst_annotation_renderer.moc"
