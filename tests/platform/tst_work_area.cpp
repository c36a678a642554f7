#include "platform/x11/work_area.h"

#include <QTest>

using namespace lumisnap::x11;

Q_DECLARE_METATYPE(QList<lumisnap::x11::Strut>)

namespace {

// A laptop screen and a shorter monitor to its right, tops aligned: the root is 3200 x 1080.
const QSize root(3200, 1080);
const QRect left(0, 0, 1920, 1080);
const QRect right(1920, 0, 1280, 1024);

Strut bottomPanel(int height, int fromX, int toX)
{
    Strut strut;
    strut.bottom = height;
    strut.bottomStartX = fromX;
    strut.bottomEndX = toX;
    return strut;
}

} // namespace

class WorkAreaTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workArea_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QList<Strut>>("struts");
        QTest::addColumn<QRect>("expected");

        QTest::newRow("no panels") << left << QList<Strut>{} << left;
        QTest::newRow("panel along the bottom of the left screen")
            << left << QList<Strut>{bottomPanel(30, 0, 1919)} << QRect(0, 0, 1920, 1050);
        QTest::newRow("the same panel leaves the right screen alone")
            << right << QList<Strut>{bottomPanel(30, 0, 1919)} << right;
        // Measured from the root's bottom edge, 56 rows below the shorter screen.
        QTest::newRow("panel along the bottom of the shorter screen")
            << right << QList<Strut>{bottomPanel(86, 1920, 3199)} << QRect(1920, 0, 1280, 994);
        QTest::newRow("which does not reach the left screen")
            << left << QList<Strut>{bottomPanel(86, 1920, 3199)} << left;

        Strut top = *Strut::fromValues({0, 0, 24, 0}, root);
        Strut dockLeft = *Strut::fromValues({48, 0, 0, 0, 0, 1079, 0, 0, 0, 0, 0, 0}, root);
        QTest::newRow("whole-edge strut across both screens, left")
            << left << QList<Strut>{top} << QRect(0, 24, 1920, 1056);
        QTest::newRow("whole-edge strut across both screens, right")
            << right << QList<Strut>{top} << QRect(1920, 24, 1280, 1000);
        QTest::newRow("several panels add up")
            << left << QList<Strut>{top, dockLeft, bottomPanel(30, 0, 1919)} << QRect(48, 24, 1872, 1026);

        // A panel on the left screen's right edge can only say "1330 from the root's right edge",
        // which covers the whole right screen: it counts for the left one only.
        Strut inner;
        inner.right = 1330;
        inner.rightStartY = 0;
        inner.rightEndY = 1079;
        QTest::newRow("panel between the screens, left")
            << left << QList<Strut>{inner} << QRect(0, 0, 1870, 1080);
        QTest::newRow("panel between the screens, right") << right << QList<Strut>{inner} << right;
    }

    void workArea()
    {
        QFETCH(QRect, screen);
        QFETCH(QList<Strut>, struts);
        QFETCH(QRect, expected);
        QCOMPARE(lumisnap::x11::workArea(screen, struts, root), expected);
    }

    void strutValues()
    {
        QVERIFY(!Strut::fromValues({}, root));
        QVERIFY(!Strut::fromValues({1, 2, 3}, root));
        const Strut plain = *Strut::fromValues({5, 6, 7, 8}, root);
        QCOMPARE(plain.leftEndY, 1079);
        QCOMPARE(plain.bottomEndX, 3199);
        QCOMPARE(plain.bottom, 8);
    }
};

QTEST_GUILESS_MAIN(WorkAreaTest)
#include "tst_work_area.moc"
