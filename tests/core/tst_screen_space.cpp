#include "core/screen_space.h"

#include <QTest>

using namespace lumisnap;

class ScreenSpaceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rectangles_data()
    {
        QTest::addColumn<QRect>("primary");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRect>("root");
        QTest::addColumn<QRectF>("global");

        const QRect hd(0, 0, 1920, 1080);
        QTest::newRow("primary itself") << hd << 1.0 << hd << QRectF(0, 0, 1920, 1080);
        QTest::newRow("window on primary")
            << hd << 1.0 << QRect(100, 50, 400, 300) << QRectF(100, 730, 400, 300);
        QTest::newRow("shorter screen to the right, tops aligned")
            << hd << 1.0 << QRect(1920, 0, 1280, 1024) << QRectF(1920, 56, 1280, 1024);
        QTest::newRow("screen below the primary")
            << hd << 1.0 << QRect(0, 1080, 1280, 1024) << QRectF(0, -1024, 1280, 1024);
        QTest::newRow("primary not at the root origin")
            << QRect(1280, 0, 1920, 1080) << 1.0 << QRect(0, 200, 1280, 1024)
            << QRectF(-1280, -144, 1280, 1024);
        QTest::newRow("scale 2") << QRect(0, 0, 2880, 1800) << 2.0 << QRect(200, 100, 800, 600)
                                 << QRectF(100, 550, 400, 300);
        QTest::newRow("scale 0 counts as 1")
            << hd << 0.0 << QRect(10, 20, 30, 40) << QRectF(10, 1020, 30, 40);
    }

    void rectangles()
    {
        QFETCH(QRect, primary);
        QFETCH(double, scale);
        QFETCH(QRect, root);
        QFETCH(QRectF, global);
        const GlobalSpace space(primary, scale);
        QCOMPARE(space.toGlobal(QRectF(root)), global);
        QCOMPARE(space.toRoot(global), QRectF(root));
    }

    void points_data()
    {
        QTest::addColumn<QRect>("primary");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("root");
        QTest::addColumn<QPointF>("global");

        const QRect hd(0, 0, 1920, 1080);
        QTest::newRow("root origin is the primary's top-left")
            << hd << 1.0 << QPointF(0, 0) << QPointF(0, 1080);
        QTest::newRow("bottom-right corner") << hd << 1.0 << QPointF(1920, 1080) << QPointF(1920, 0);
        QTest::newRow("on the screen to the right") << hd << 1.0 << QPointF(2000, 100) << QPointF(2000, 980);
        QTest::newRow("primary offset, scale 2")
            << QRect(2560, 0, 2880, 1800) << 2.0 << QPointF(2560 + 300, 1000) << QPointF(150, 400);
    }

    void points()
    {
        QFETCH(QRect, primary);
        QFETCH(double, scale);
        QFETCH(QPointF, root);
        QFETCH(QPointF, global);
        const GlobalSpace space(primary, scale);
        QCOMPARE(space.toGlobal(root), global);
        QCOMPARE(space.toRoot(global), root);
    }

    // Unclipped screen-local views of global points and rectangles, y down from the top-left.
    void displayLocal_data()
    {
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<QRectF>("global");
        QTest::addColumn<QRectF>("local");

        QTest::newRow("inside the primary")
            << QRectF(0, 0, 1440, 900) << QRectF(100, 550, 400, 300) << QRectF(100, 50, 400, 300);
        QTest::newRow("lower screen, partly off its left edge")
            << QRectF(1440, -424, 1280, 1024) << QRectF(1400, 400, 200, 100) << QRectF(-40, 100, 200, 100);
        QTest::newRow("fractional") << QRectF(0, 0, 100, 100) << QRectF(10.5, 20.25, 30, 40)
                                    << QRectF(10.5, 39.75, 30, 40);
    }

    void displayLocal()
    {
        QFETCH(QRectF, frame);
        QFETCH(QRectF, global);
        QFETCH(QRectF, local);
        QCOMPARE(displayLocalBounds(global, frame), local);
        QCOMPARE(globalRectFromDisplayLocal(local, frame), global);
        // A rectangle's top-left corner in local terms is its top-left corner in global terms.
        const QPointF globalTopLeft(global.left(), global.bottom());
        QCOMPARE(displayLocalPoint(globalTopLeft, frame), local.topLeft());
        QCOMPARE(globalPointFromDisplayLocal(local.topLeft(), frame), globalTopLeft);
    }

    // A window frame through the screen that holds it, both ways, unclipped; including screens
    // whose tops do not line up with the primary's and screens with their own scale.
    void rectanglesOnScreen_data()
    {
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<QRect>("rootGeometry");
        QTest::addColumn<QRectF>("global");
        QTest::addColumn<QRectF>("root");

        QTest::newRow("tray parked on the primary") << QRectF(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080)
                                                    << QRectF(18, 18, 248, 168) << QRectF(18, 894, 248, 168);
        QTest::newRow("shorter screen to the right, tops aligned")
            << QRectF(1920, 56, 1280, 1024) << QRect(1920, 0, 1280, 1024) << QRectF(1938, 74, 248, 326)
            << QRectF(1938, 680, 248, 326);
        QTest::newRow("reaching past the screen's top edge")
            << QRectF(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1080) << QRectF(100, 1000, 248, 168)
            << QRectF(100, -88, 248, 168);
        QTest::newRow("two pixels per point") << QRectF(0, 0, 1440, 900) << QRect(0, 0, 2880, 1800)
                                              << QRectF(18, 18, 248, 168) << QRectF(36, 1428, 496, 336);
        QTest::newRow("window on the primary") << QRectF(0, 0, 1440, 900) << QRect(0, 0, 1440, 900)
                                               << QRectF(100, 550, 400, 300) << QRectF(100, 50, 400, 300);
        QTest::newRow("taller screen to the right, 300 px lower")
            << QRectF(1440, -424, 1280, 1024) << QRect(1440, 300, 1280, 1024) << QRectF(1500, 400, 200, 100)
            << QRectF(1500, 400, 200, 100);
        QTest::newRow("screen left of the primary, above it")
            << QRectF(-1920, 900, 1920, 1080) << QRect(0, 0, 1920, 1080) << QRectF(-1800, 1300, 800, 600)
            << QRectF(120, 80, 800, 600);
        QTest::newRow("window at scale 2") << QRectF(0, 0, 1440, 900) << QRect(0, 0, 2880, 1800)
                                           << QRectF(100, 550, 400, 300) << QRectF(200, 100, 800, 600);
        QTest::newRow("window reaching past the screen keeps its size")
            << QRectF(0, 0, 1440, 900) << QRect(0, 0, 1440, 900) << QRectF(-100, -200, 400, 300)
            << QRectF(-100, 800, 400, 300);
    }

    void rectanglesOnScreen()
    {
        QFETCH(QRectF, frame);
        QFETCH(QRect, rootGeometry);
        QFETCH(QRectF, global);
        QFETCH(QRectF, root);
        ScreenInfo screen;
        screen.frame = frame;
        screen.rootGeometry = rootGeometry;
        QCOMPARE(rootRectOnScreen(global, screen), root);
        QCOMPARE(globalRectOnScreen(root, screen), global);
    }
};

QTEST_GUILESS_MAIN(ScreenSpaceTest)
#include "tst_screen_space.moc"
