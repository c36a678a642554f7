#include "editor/canvas_geometry.h"
#include "editor/downscaled_image.h"

#include <QRandomGenerator>
#include <QTest>

using namespace lumisnap;

namespace {

bool near(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

bool near(const QRectF &a, const QRectF &b)
{
    return near(a.x(), b.x()) && near(a.y(), b.y()) && near(a.width(), b.width()) &&
           near(a.height(), b.height());
}

QImage noise(QSize size, quint32 salt)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator rng(salt);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int a = rng.bounded(256);
            image.setPixel(x, y, qRgba(rng.bounded(a + 1), rng.bounded(a + 1), rng.bounded(a + 1), a));
        }
    return image;
}

} // namespace

class CanvasGeometryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placesTheRaster_data()
    {
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<QSizeF>("raster");
        QTest::addColumn<QRectF>("sourceFrame");
        QTest::addColumn<QRectF>("contentFrame");
        QTest::addColumn<double>("cornerFraction");
        QTest::addColumn<QRectF>("image");
        QTest::addColumn<QRectF>("source");
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("scale");
        const QRectF unit(0, 0, 1, 1);
        QTest::newRow("fits exactly, 92 %")
            << QSizeF(1000, 600) << QSizeF(1000, 600) << unit << unit << 0.0 << QRectF(40, 24, 920, 552)
            << QRectF(40, 24, 920, 552) << 0.0 << 0.92;
        QTest::newRow("wide area: centred")
            << QSizeF(2000, 600) << QSizeF(1000, 600) << unit << unit << 0.0 << QRectF(540, 24, 920, 552)
            << QRectF(540, 24, 920, 552) << 0.0 << 0.92;
        // The 1000 x 600 capture framed on its background: a 1160 x 760 raster.
        const QRectF content(80.0 / 1160, 80.0 / 760, 1000.0 / 1160, 600.0 / 760);
        QTest::newRow("framed") << QSizeF(1160, 760) << QSizeF(1160, 760) << content << content << 21.0 / 1160
                                << QRectF(46.4, 30.4, 1067.2, 699.2) << QRectF(120, 104, 920, 552) << 19.32
                                << 0.92;
        QTest::newRow("no raster") << QSizeF(800, 600) << QSizeF(0, 0) << unit << unit << 0.0 << QRectF()
                                   << QRectF() << 0.0 << 0.0;
    }
    void placesTheRaster()
    {
        QFETCH(QSizeF, area);
        QFETCH(QSizeF, raster);
        QFETCH(QRectF, sourceFrame);
        QFETCH(QRectF, contentFrame);
        QFETCH(double, cornerFraction);
        QFETCH(QRectF, image);
        QFETCH(QRectF, source);
        QFETCH(double, radius);
        QFETCH(double, scale);
        const CanvasGeometry g =
            canvasGeometry(area, raster, sourceFrame, contentFrame, cornerFraction, {1000, 600});
        QVERIFY(near(g.imageRect, image));
        QVERIFY(near(g.sourceRect, source));
        QVERIFY(near(g.contentCornerRadius, radius));
        QVERIFY(near(g.viewScale, scale));
    }

    void normalisesAndClampsPoints_data()
    {
        QTest::addColumn<QPointF>("canvas");
        QTest::addColumn<QPointF>("normalized");
        QTest::addColumn<bool>("onSource");
        // Source rectangle (40, 24, 920, 552).
        QTest::newRow("top-left corner") << QPointF(40, 24) << QPointF(0, 0) << true;
        QTest::newRow("middle") << QPointF(500, 300) << QPointF(0.5, 0.5) << true;
        QTest::newRow("in the left margin") << QPointF(10, 300) << QPointF(0, 0.5) << false;
        QTest::newRow("below and right") << QPointF(990, 590) << QPointF(1, 1) << false;
    }
    void normalisesAndClampsPoints()
    {
        QFETCH(QPointF, canvas);
        QFETCH(QPointF, normalized);
        const QRectF unit(0, 0, 1, 1);
        const CanvasGeometry g = canvasGeometry({1000, 600}, {1000, 600}, unit, unit, 0, {1000, 600});
        const QPointF p = g.normalized(canvas);
        QVERIFY(near(p.x(), normalized.x()) && near(p.y(), normalized.y()));
        QTEST(g.isOnSource(canvas), "onSource");
    }

    // Each shown pixel is the average of the raster pixels it covers.
    void downscaledPixelsAverageWhatTheyCover()
    {
        QImage raster(4, 2, QImage::Format_ARGB32_Premultiplied);
        const QRgb pixels[] = {qRgb(0, 0, 0),    qRgb(200, 100, 0), qRgb(10, 10, 10), qRgb(30, 30, 30),
                               qRgb(100, 0, 50), qRgb(0, 0, 50),    qRgb(50, 50, 50), qRgb(70, 70, 70)};
        for (int i = 0; i < 8; ++i)
            raster.setPixel(i % 4, i / 4, pixels[i]);
        DownscaledImage shown;
        shown.reset(raster, {2, 1});
        QCOMPARE(shown.image().pixel(0, 0), qRgb(75, 25, 25));
        QCOMPARE(shown.image().pixel(1, 0), qRgb(40, 40, 40));
    }

    // Carrying over a change to part of the raster gives the copy a full recomputation gives.
    void partialUpdatesEqualAFullOne_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("changed");
        QTest::newRow("inside") << QSize(53, 31) << QRect(300, 200, 40, 30);
        QTest::newRow("at the corner") << QSize(97, 61) << QRect(0, 0, 7, 5);
        QTest::newRow("one pixel at the far edge") << QSize(128, 77) << QRect(639, 399, 1, 1);
    }
    void partialUpdatesEqualAFullOne()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, changed);
        QImage raster = noise({640, 400}, 1);
        DownscaledImage shown;
        shown.reset(raster, size);
        const QImage patch = noise(changed.size(), 2);
        for (int y = 0; y < changed.height(); ++y)
            for (int x = 0; x < changed.width(); ++x)
                raster.setPixel(changed.topLeft() + QPoint(x, y), patch.pixel(x, y));
        shown.update(raster, changed);
        DownscaledImage fresh;
        fresh.reset(raster, size);
        QCOMPARE(shown.image(), fresh.image());
    }
};

QTEST_MAIN(CanvasGeometryTest)
#include "tst_canvas_geometry.moc"
