// The selectable windows: which windows are offered, where they lie in the global space, and
// which one is under a point.

#include "selection/window_list.h"
#include "support/fake_platform.h"

#include <QTest>

using namespace lumisnap;
using lumisnap::testing::FakePlatform;

Q_DECLARE_METATYPE(QList<PlatformWindow>)

namespace {

// A desktop whose screens' tops do not line up: the primary (1440x900) sits 200 px lower on the
// root window than the taller screen to its left (1920x1200).
const ScreenInfo primary = FakePlatform::makeScreen({0, 0, 1440, 900}, {1920, 200, 1440, 900}, 1.0, 1);
const ScreenInfo leftTall = FakePlatform::makeScreen({-1920, -100, 1920, 1200}, {0, 0, 1920, 1200}, 1.0, 2);

PlatformWindow window(quint32 number, QRect bounds, qint32 pid = 100, int layer = 0, bool onScreen = true)
{
    PlatformWindow w;
    w.number = number;
    w.bounds = bounds;
    w.ownerPid = pid;
    w.layer = layer;
    w.isOnScreen = onScreen;
    w.ownerName = QStringLiteral("Program%1").arg(number);
    w.title = QStringLiteral("Title %1").arg(number);
    return w;
}

QList<quint32> ids(const QList<WindowInfo> &windows)
{
    QList<quint32> out;
    for (const WindowInfo &w : windows)
        out.append(w.id);
    return out;
}

} // namespace

class WindowListTest : public QObject {
    Q_OBJECT
private:
    FakePlatform m_platform;

private Q_SLOTS:
    void init()
    {
        m_platform = FakePlatform();
        m_platform.screenList = {primary, leftTall};
    }

    // Which windows are offered, in which order.
    void listing_data()
    {
        QTest::addColumn<QList<PlatformWindow>>("listed"); // front to back
        QTest::addColumn<QList<quint32>>("offered");
        const qint32 own = FakePlatform().pid;

        QTest::newRow("front to back order is kept")
            << QList{window(1, {2000, 300, 500, 400}), window(2, {2100, 350, 500, 400}),
                     window(3, {100, 100, 300, 300})}
            << QList<quint32>{1, 2, 3};
        QTest::newRow("own windows, other layers and minimised windows are left out")
            << QList{window(1, {2000, 300, 500, 400}, own), window(2, {2000, 300, 500, 400}, 100, 1),
                     window(3, {2000, 300, 500, 400}, 100, 0, false), window(4, {2000, 300, 500, 400})}
            << QList<quint32>{4};
        QTest::newRow("40 points on a side is too small, 41 is enough")
            << QList{window(1, {2000, 300, 40, 300}), window(2, {2000, 300, 300, 40}),
                     window(3, {2000, 300, 41, 41})}
            << QList<quint32>{3};
        QTest::newRow("nothing listed") << QList<PlatformWindow>{} << QList<quint32>{};
    }

    void listing()
    {
        QFETCH(QList<PlatformWindow>, listed);
        QFETCH(QList<quint32>, offered);
        m_platform.windowList = listed;
        QCOMPARE(ids(loadSelectableWindows(m_platform)), offered);
    }

    // What a listed window carries: names with their fallbacks, bounds in the global space
    // through the screen that shows it.
    void fields()
    {
        PlatformWindow unnamed = window(7, {2020, 250, 400, 300});
        unnamed.ownerName.clear();
        unnamed.title.clear();
        PlatformWindow onLeft = window(8, {120, 80, 800, 600});
        m_platform.windowList = {unnamed, onLeft};
        const QList<WindowInfo> windows = loadSelectableWindows(m_platform);
        QCOMPARE(windows.size(), 2);
        QCOMPARE(windows.at(0),
                 (WindowInfo{7, QStringLiteral("Window"), QString(), QRectF(100, 550, 400, 300)}));
        QCOMPARE(windows.at(1), (WindowInfo{8, QStringLiteral("Program8"), QStringLiteral("Title 8"),
                                            QRectF(-1800, 420, 800, 600)}));
    }

    void displaySpaces()
    {
        m_platform.screenList.append(FakePlatform::makeScreen({1440, 500, 800, 600}, {3360, 0, 800, 600}));
        QCOMPARE(loadDisplaySpaces(m_platform),
                 (QList<WindowDisplaySpace>{{primary.rootGeometry, primary.frame},
                                            {leftTall.rootGeometry, leftTall.frame}}));
    }

    // The screen a window is placed through. The right-hand screen has twice the pixels per
    // point, so the choice shows in the result.
    void globalBounds_data()
    {
        QTest::addColumn<QRect>("root");
        QTest::addColumn<QRectF>("global");

        QTest::newRow("on the first screen") << QRect(100, 50, 400, 300) << QRectF(100, 550, 400, 300);
        QTest::newRow("on the dense screen") << QRect(1640, 200, 400, 300) << QRectF(1540, 650, 200, 150);
        QTest::newRow("across both, centre on the dense one")
            << QRect(1400, 100, 200, 100) << QRectF(1420, 800, 100, 50);
        QTest::newRow("across both, centre on the first")
            << QRect(1300, 100, 200, 100) << QRectF(1300, 700, 200, 100);
        QTest::newRow("centre off both: the first screen it meets")
            << QRect(1300, 850, 200, 200) << QRectF(1300, -150, 200, 200);
        QTest::newRow("on no screen: unchanged")
            << QRect(9000, 9000, 100, 100) << QRectF(9000, 9000, 100, 100);
    }

    void globalBounds()
    {
        QFETCH(QRect, root);
        QFETCH(QRectF, global);
        const QList<WindowDisplaySpace> spaces = {{{0, 0, 1440, 900}, {0, 0, 1440, 900}},
                                                  {{1440, 0, 2880, 1800}, {1440, 0, 1440, 900}}};
        QCOMPARE(toGlobalBounds(root, spaces), global);
    }

    // The window under a point (global space) on the desktop with misaligned screen tops.
    void windowAtPoint_data()
    {
        QTest::addColumn<QList<PlatformWindow>>("listed");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<quint32>("expected"); // 0: none
        const qint32 own = FakePlatform().pid;
        // Root (2020, 250, 400, 300) is global (100, 550, 400, 300) on the primary.
        const QRect front(2020, 250, 400, 300);
        const QRect behind(2220, 400, 400, 300); // global (300, 400, 400, 300)

        QTest::newRow("overlap: the front window")
            << QList{window(1, front), window(2, behind)} << QPointF(350, 600) << 1u;
        QTest::newRow("only the window behind")
            << QList{window(1, front), window(2, behind)} << QPointF(650, 450) << 2u;
        QTest::newRow("own window in front is passed over")
            << QList{window(1, front, own), window(2, behind)} << QPointF(350, 600) << 2u;
        QTest::newRow("dock in front is passed over")
            << QList{window(1, front, 100, 2), window(2, behind)} << QPointF(350, 600) << 2u;
        QTest::newRow("desktop under the point") << QList{window(1, front)} << QPointF(50, 50) << 0u;
        QTest::newRow("left edge belongs to the window")
            << QList{window(1, front)} << QPointF(100, 600) << 1u;
        QTest::newRow("right edge does not") << QList{window(1, front)} << QPointF(500, 600) << 0u;
        QTest::newRow("on the taller left screen")
            << QList{window(1, front), window(3, {120, 80, 800, 600})} << QPointF(-1500, 700) << 3u;
        QTest::newRow("left screen, above the primary's top")
            << QList{window(3, {120, 0, 800, 100})} << QPointF(-1500, 1050) << 3u;
    }

    void windowAtPoint()
    {
        QFETCH(QList<PlatformWindow>, listed);
        QFETCH(QPointF, point);
        QFETCH(quint32, expected);
        m_platform.windowList = listed;
        const std::optional<WindowInfo> hit = windowAt(loadSelectableWindows(m_platform), point);
        QCOMPARE(hit ? hit->id : 0u, expected);
    }
};

QTEST_GUILESS_MAIN(WindowListTest)
#include "tst_window_list.moc"
