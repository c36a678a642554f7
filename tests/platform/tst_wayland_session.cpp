#include "platform/wayland/desktop_picture.h"
#include "platform/wayland/session.h"

#include <QTest>

using namespace lumisnap;

Q_DECLARE_METATYPE(lumisnap::DesktopKind)

namespace {

QProcessEnvironment environment(const QStringList &assignments)
{
    QProcessEnvironment env;
    for (const QString &assignment : assignments) {
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        env.insert(assignment.left(equals), assignment.mid(equals + 1));
    }
    return env;
}

// Every pixel tells where it is: red and green the low bits of x and y, blue their high bits.
QImage coordinatePicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x & 0xff, y & 0xff, ((x >> 8) << 4) | (y >> 8));
    }
    return image;
}

QPoint whereFrom(QRgb pixel)
{
    return {qRed(pixel) | ((qBlue(pixel) >> 4) << 8), qGreen(pixel) | ((qBlue(pixel) & 0xf) << 8)};
}

} // namespace

class WaylandSessionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sessionFromEnvironment_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<DesktopKind>("desktop");

        QTest::newRow("an X11 desktop")
            << QStringList{"DISPLAY=:0", "XDG_CURRENT_DESKTOP=XFCE"} << false << DesktopKind::other;
        QTest::newRow("KDE on X11") << QStringList{"DISPLAY=:0", "XDG_SESSION_TYPE=x11",
                                                   "XDG_CURRENT_DESKTOP=KDE"}
                                    << false << DesktopKind::kde;
        QTest::newRow("GNOME on Wayland")
            << QStringList{"DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0", "XDG_CURRENT_DESKTOP=GNOME"} << true
            << DesktopKind::gnome;
        QTest::newRow("Ubuntu's list, only the session type set")
            << QStringList{"XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=ubuntu:GNOME"} << true
            << DesktopKind::gnome;
        QTest::newRow("Plasma") << QStringList{"WAYLAND_DISPLAY=wayland-0", "XDG_CURRENT_DESKTOP=KDE"} << true
                                << DesktopKind::kde;
        QTest::newRow("sway by name") << QStringList{"WAYLAND_DISPLAY=wayland-1", "XDG_CURRENT_DESKTOP=sway"}
                                      << true << DesktopKind::wlroots;
        QTest::newRow("sway by its socket alone")
            << QStringList{"WAYLAND_DISPLAY=wayland-1", "SWAYSOCK=/run/user/1000/sway-ipc.sock"} << true
            << DesktopKind::wlroots;
        QTest::newRow("an empty WAYLAND_DISPLAY is no Wayland session")
            << QStringList{"WAYLAND_DISPLAY=", "DISPLAY=:1"} << false << DesktopKind::other;
    }
    void sessionFromEnvironment()
    {
        QFETCH(QStringList, variables);
        QFETCH(bool, wayland);
        QFETCH(DesktopKind, desktop);
        const SessionInfo session = lumisnap::sessionFromEnvironment(environment(variables));
        QCOMPARE(session.wayland, wayland);
        QCOMPARE(session.desktop, desktop);
    }

    void looksLikeXwayland_data()
    {
        QTest::addColumn<QStringList>("outputs");
        QTest::addColumn<bool>("rootReadable");
        QTest::addColumn<bool>("expected");

        QTest::newRow("Xwayland") << QStringList{"XWAYLAND0", "XWAYLAND1"} << false << true;
        QTest::newRow("a readable root is a real X server") << QStringList{"XWAYLAND0"} << true << false;
        QTest::newRow("real outputs, unreadable root (untrusted)") << QStringList{"DP-1"} << false << false;
        QTest::newRow("one real output among them") << QStringList{"XWAYLAND0", "HDMI-1"} << false << false;
        QTest::newRow("no outputs") << QStringList{} << false << false;
    }
    void looksLikeXwayland()
    {
        QFETCH(QStringList, outputs);
        QFETCH(bool, rootReadable);
        QFETCH(bool, expected);
        QCOMPARE(lumisnap::looksLikeXwayland(outputs, rootReadable), expected);
    }

    // The picture spans the screens' bounding box at one scale; a cut maps root pixels onto it.
    void cutDesktopPicture_data()
    {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QSize>("pictureSize");
        QTest::addColumn<QRect>("rootRect");
        QTest::addColumn<QRect>("expectedCut"); // in picture pixels

        const QList<QRect> two{QRect(0, 0, 1280, 800), QRect(1280, 0, 400, 300)};
        QTest::newRow("one screen, unscaled") << QList<QRect>{QRect(0, 0, 640, 400)} << QSize(640, 400)
                                              << QRect(0, 0, 640, 400) << QRect(0, 0, 640, 400);
        QTest::newRow("the second of two screens, unscaled")
            << two << QSize(1680, 800) << two[1] << QRect(1280, 0, 400, 300);
        QTest::newRow("the second of two screens, pictured at twice the root's pixels")
            << two << QSize(3360, 1600) << two[1] << QRect(2560, 0, 800, 600);
        QTest::newRow("an area of the first, at 1.5")
            << two << QSize(2520, 1200) << QRect(10, 20, 100, 50) << QRect(15, 30, 150, 75);
        QTest::newRow("screens that do not start at the origin")
            << QList<QRect>{QRect(100, 50, 300, 200)} << QSize(300, 200) << QRect(150, 60, 20, 10)
            << QRect(50, 10, 20, 10);
        QTest::newRow("a rectangle reaching past the desktop is cut to it")
            << QList<QRect>{QRect(0, 0, 300, 200)} << QSize(300, 200) << QRect(250, 150, 100, 100)
            << QRect(250, 150, 50, 50);
    }
    void cutDesktopPicture()
    {
        QFETCH(QList<QRect>, screens);
        QFETCH(QSize, pictureSize);
        QFETCH(QRect, rootRect);
        QFETCH(QRect, expectedCut);
        const Expected<QImage> cut =
            lumisnap::cutDesktopPicture(coordinatePicture(pictureSize), screens, rootRect);
        QVERIFY2(cut, qPrintable(cut ? QString() : cut.error().message()));
        QCOMPARE(cut->size(), expectedCut.size());
        QCOMPARE(whereFrom(cut->pixel(0, 0)), expectedCut.topLeft());
        QCOMPARE(whereFrom(cut->pixel(cut->width() - 1, cut->height() - 1)), expectedCut.bottomRight());
    }

    // Where the desktop resampled a screen, its edges can come translucent: the cut is opaque,
    // those pixels keeping their colour.
    void translucentPixelsComeOpaque()
    {
        QImage picture(4, 2, QImage::Format_ARGB32);
        picture.fill(qRgba(200, 100, 50, 255));
        picture.setPixel(3, 0, qRgba(200, 100, 50, 128));
        const Expected<QImage> cut =
            lumisnap::cutDesktopPicture(picture, {QRect(0, 0, 4, 2)}, QRect(2, 0, 2, 2));
        QVERIFY(cut);
        QCOMPARE(cut->format(), QImage::Format_RGB32);
        QCOMPARE(cut->pixel(0, 0), qRgb(200, 100, 50));
        QCOMPARE(cut->pixel(1, 0), qRgb(200, 100, 50));
    }

    void mismatchedPicturesAreRefused_data()
    {
        QTest::addColumn<QSize>("pictureSize");
        QTest::addColumn<QRect>("rootRect");
        QTest::newRow("another aspect (a screen came or went)") << QSize(1280, 800) << QRect(0, 0, 10, 10);
        QTest::newRow("nothing of the rectangle on the desktop")
            << QSize(1680, 800) << QRect(2000, 0, 10, 10);
        QTest::newRow("no picture") << QSize() << QRect(0, 0, 10, 10);
    }
    void mismatchedPicturesAreRefused()
    {
        QFETCH(QSize, pictureSize);
        QFETCH(QRect, rootRect);
        const QList<QRect> screens{QRect(0, 0, 1280, 800), QRect(1280, 0, 400, 300)};
        const QImage picture = pictureSize.isValid() ? coordinatePicture(pictureSize) : QImage();
        const Expected<QImage> cut = lumisnap::cutDesktopPicture(picture, screens, rootRect);
        QVERIFY(!cut);
        QVERIFY(cut.error().is(DesktopPictureError::layoutMismatch));
    }
};

QTEST_GUILESS_MAIN(WaylandSessionTest)
#include "tst_wayland_session.moc"
