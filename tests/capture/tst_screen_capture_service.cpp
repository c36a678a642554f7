#include "capture/own_window_exclusion.h"
#include "capture/screen_capture_service.h"
#include "capture/wait_for_result.h"
#include "core/capture_error.h"
#include "support/fake_platform.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace lumisnap;
using lumisnap::testing::FakePlatform;

Q_DECLARE_METATYPE(std::optional<CaptureError>)

namespace {

// Every pixel's colour encodes its coordinates, so a wrong cut shows.
QImage coordinateImage(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x & 0xff, y & 0xff, ((x >> 8) << 4) | (y >> 8));
    }
    return image;
}

// The pixels alone, for comparisons that ignore format and point size.
QImage pixelsOf(const QImage &image)
{
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    out.setDevicePixelRatio(1);
    return out;
}

// A 1440x900 point primary at scale 2 and, to its right with top edges aligned, a 1280x1024
// secondary at scale 1. The root window is 4160x1800 pixels.
void setUpTwoScreens(FakePlatform &platform)
{
    platform.screenList = {
        FakePlatform::makeScreen({0, 0, 1440, 900}, {0, 0, 2880, 1800}, 2.0, 1),
        FakePlatform::makeScreen({1440, -124, 1280, 1024}, {2880, 0, 1280, 1024}, 1.0, 2),
    };
    platform.rootImage = coordinateImage({4160, 1800});
}

Expected<QImage> captureRect(FakePlatform &platform, QRectF rect)
{
    return waitForResult(ScreenCaptureService(platform).captureScreenRect(rect));
}

} // namespace

class ScreenCaptureServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captureScreenRect_data()
    {
        QTest::addColumn<int>("mainScreen");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<std::optional<CaptureError>>("error");
        QTest::addColumn<QRect>("rootRect");
        QTest::addColumn<QSizeF>("points");

        const std::optional<CaptureError> ok;
        QTest::newRow("whole primary at scale 2")
            << 0 << QRectF(0, 0, 1440, 900) << ok << QRect(0, 0, 2880, 1800) << QSizeF(1440, 900);
        QTest::newRow("whole secondary at scale 1")
            << 0 << QRectF(1440, -124, 1280, 1024) << ok << QRect(2880, 0, 1280, 1024) << QSizeF(1280, 1024);
        // y up: a rectangle near the primary's bottom edge lies near the root's bottom rows.
        QTest::newRow("corner of primary")
            << 0 << QRectF(10, 0, 100, 50) << ok << QRect(20, 1700, 200, 100) << QSizeF(100, 50);
        QTest::newRow("fractional edges grow outwards")
            << 0 << QRectF(10.3, 20.6, 99.2, 49.1) << ok << QRect(20, 1660, 200, 100) << QSizeF(100, 50);
        QTest::newRow("negative size is standardised")
            << 0 << QRectF(110, 70, -100, -50) << ok << QRect(20, 1660, 200, 100) << QSizeF(100, 50);
        QTest::newRow("spanning, midpoint on primary: cut to primary")
            << 0 << QRectF(1200, 100, 400, 200) << ok << QRect(2400, 1200, 480, 400) << QSizeF(240, 200);
        QTest::newRow("spanning, midpoint on secondary: cut to secondary")
            << 0 << QRectF(1340, 100, 400, 200) << ok << QRect(2880, 600, 300, 200) << QSizeF(300, 200);
        QTest::newRow("midpoint off screen: main screen's part")
            << 1 << QRectF(1400, 800, 600, 600) << ok << QRect(2880, 0, 560, 100) << QSizeF(560, 100);
        QTest::newRow("outside every screen, with a main screen")
            << 0 << QRectF(5000, 5000, 100, 100) << std::optional(CaptureError::emptyCapture) << QRect()
            << QSizeF();
        QTest::newRow("outside every screen, no main screen")
            << -1 << QRectF(5000, 5000, 100, 100) << std::optional(CaptureError::noActiveScreen) << QRect()
            << QSizeF();
        QTest::newRow("zero width") << 0 << QRectF(10, 10, 0, 100)
                                    << std::optional(CaptureError::emptyCapture) << QRect() << QSizeF();
    }

    // The pixels come from the right place of the root window, at the screen's scale, with the
    // point size set; failures grab nothing.
    void captureScreenRect()
    {
        QFETCH(int, mainScreen);
        QFETCH(QRectF, rect);
        QFETCH(std::optional<CaptureError>, error);
        QFETCH(QRect, rootRect);
        QFETCH(QSizeF, points);

        FakePlatform platform;
        setUpTwoScreens(platform);
        platform.mainScreenIndex = mainScreen;
        const Expected<QImage> image = captureRect(platform, rect);
        if (error) {
            QVERIFY(!image);
            QCOMPARE(image.error(), Error(*error));
            QVERIFY(platform.grabbedRects.isEmpty());
            return;
        }
        QVERIFY2(image, image ? "" : qPrintable(image.error().message()));
        QCOMPARE(platform.grabbedRects, QList<QRect>{rootRect});
        QCOMPARE(image->size(), rootRect.size());
        QCOMPARE(image->deviceIndependentSize(), points);
        QCOMPARE(pixelsOf(*image), pixelsOf(platform.rootImage.copy(rootRect)));
    }

    void captureScreenRectFailures_data()
    {
        QTest::addColumn<bool>("access");
        QTest::addColumn<bool>("grabFails");
        QTest::addColumn<bool>("withDisplayNumber");
        QTest::addColumn<QString>("message");
        QTest::newRow("access denied") << false << false << true << "Lumisnap needs Screen Recording access.";
        QTest::newRow("server refuses the grab") << true << true << true << "BadMatch from GetImage";
        QTest::newRow("screen without a display number")
            << true << false << false << "Lumisnap could not find the active display.";
    }

    void captureScreenRectFailures()
    {
        QFETCH(bool, access);
        QFETCH(bool, grabFails);
        QFETCH(bool, withDisplayNumber);
        QFETCH(QString, message);

        FakePlatform platform;
        setUpTwoScreens(platform);
        platform.screenAccess = access;
        if (grabFails)
            platform.grabFailure = Error::system(QStringLiteral("BadMatch from GetImage"));
        if (!withDisplayNumber)
            platform.screenList[0].displayNumber.reset();
        const Expected<QImage> image = captureRect(platform, {0, 0, 1440, 900});
        QVERIFY(!image);
        QCOMPARE(image.error().message(), message);
        QCOMPARE(platform.grabbedRects.size(), grabFails ? 1 : 0);
        // Access is asked without prompting, and nothing is requested.
        QCOMPARE(platform.requestCalls, 0);
    }

    void scaledPixelSize_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("pixels");
        QTest::newRow("retina screen") << QSizeF(1440, 900) << 2.0 << QSize(2880, 1800);
        QTest::newRow("halves round away from zero") << QSizeF(10.5, 2.5) << 1.0 << QSize(11, 3);
        QTest::newRow("fractional scale") << QSizeF(33, 7) << 1.5 << QSize(50, 11);
        QTest::newRow("below half rounds down") << QSizeF(10.49, 3.2) << 1.0 << QSize(10, 3);
        QTest::newRow("zero scale counts as 1") << QSizeF(640, 480) << 0.0 << QSize(640, 480);
        QTest::newRow("negative scale counts as 1") << QSizeF(640, 480) << -2.0 << QSize(640, 480);
        QTest::newRow("at least one pixel") << QSizeF(0.2, 0) << 1.0 << QSize(1, 1);
    }

    void scaledPixelSize()
    {
        QFETCH(QSizeF, size);
        QFETCH(double, scale);
        QFETCH(QSize, pixels);
        QCOMPARE(ScreenCaptureService::scaledPixelSize(size, scale), pixels);
    }

    void cropFrozenImage_data()
    {
        QTest::addColumn<QRectF>("frame");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRectF>("selection");
        QTest::addColumn<QRect>("pixels"); // null: emptyCapture
        QTest::addColumn<QSizeF>("points");

        const QRectF retina(0, 0, 1440, 900);
        QTest::newRow("inside") << retina << 2.0 << QRectF(100, 700, 200, 100) << QRect(200, 200, 400, 200)
                                << QSizeF(200, 100);
        QTest::newRow("across the top-right corner")
            << retina << 2.0 << QRectF(1400, 850, 100, 100) << QRect(2800, 0, 80, 100) << QSizeF(40, 50);
        QTest::newRow("fractional selection grows outwards")
            << retina << 2.0 << QRectF(0.5, 0.5, 9.2, 9.2) << QRect(0, 1780, 20, 20) << QSizeF(10, 10);
        QTest::newRow("frame away from the origin")
            << QRectF(1440, -124, 1280, 1024) << 1.0 << QRectF(1500, 0, 100, 100) << QRect(60, 800, 100, 100)
            << QSizeF(100, 100);
        QTest::newRow("outside the frame")
            << retina << 2.0 << QRectF(2000, 2000, 10, 10) << QRect() << QSizeF();
        QTest::newRow("touching the frame's edge only")
            << retina << 2.0 << QRectF(1440, 0, 10, 10) << QRect() << QSizeF();
        QTest::newRow("degenerate frame")
            << QRectF(0, 0, 0, 900) << 2.0 << QRectF(0, 0, 10, 10) << QRect() << QSizeF();
    }

    void cropFrozenImage()
    {
        QFETCH(QRectF, frame);
        QFETCH(double, scale);
        QFETCH(QRectF, selection);
        QFETCH(QRect, pixels);
        QFETCH(QSizeF, points);

        QImage frozen = coordinateImage((frame.size() * scale).toSize().expandedTo({1, 1}));
        frozen.setDevicePixelRatio(scale);
        const Expected<QImage> cropped = ScreenCaptureService::cropFrozenImage(frozen, selection, frame);
        if (pixels.isNull()) {
            QVERIFY(!cropped);
            QCOMPARE(cropped.error(), Error(CaptureError::emptyCapture));
            return;
        }
        QVERIFY(cropped);
        QCOMPARE(cropped->size(), pixels.size());
        QCOMPARE(cropped->deviceIndependentSize(), points);
        QCOMPARE(pixelsOf(*cropped), pixelsOf(frozen.copy(pixels)));
    }

    void cropOfNullImageIsEmpty()
    {
        const auto cropped =
            ScreenCaptureService::cropFrozenImage(QImage(), {0, 0, 10, 10}, {0, 0, 100, 100});
        QVERIFY(!cropped);
        QCOMPARE(cropped.error(), Error(CaptureError::emptyCapture));
    }

    void captureWindowImage_data()
    {
        QTest::addColumn<bool>("access");
        QTest::addColumn<bool>("windowExists");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<std::optional<CaptureError>>("error");
        QTest::addColumn<double>("ratio");
        QTest::newRow("on the retina screen")
            << true << true << QRect(100, 100, 400, 300) << std::optional<CaptureError>() << 2.0;
        QTest::newRow("on the secondary screen")
            << true << true << QRect(3000, 100, 400, 300) << std::optional<CaptureError>() << 1.0;
        QTest::newRow("closed after it was picked") << true << false << QRect(100, 100, 400, 300)
                                                    << std::optional(CaptureError::windowUnavailable) << 0.0;
        QTest::newRow("access denied")
            << false << true << QRect(100, 100, 400, 300) << std::optional(CaptureError::accessDenied) << 0.0;
    }

    void captureWindowImage()
    {
        QFETCH(bool, access);
        QFETCH(bool, windowExists);
        QFETCH(QRect, bounds);
        QFETCH(std::optional<CaptureError>, error);
        QFETCH(double, ratio);

        FakePlatform platform;
        setUpTwoScreens(platform);
        platform.screenAccess = access;
        const quint32 number = 0x2a00007;
        const QImage pixels = coordinateImage(bounds.size());
        PlatformWindow window;
        window.number = number;
        window.bounds = bounds;
        platform.windowList = {window};
        if (windowExists)
            platform.windowImages.insert(number, pixels);

        const Expected<QImage> image =
            waitForResult(ScreenCaptureService(platform).captureWindowImage(number));
        if (error) {
            QVERIFY(!image);
            QCOMPARE(image.error(), Error(*error));
            QCOMPARE(platform.grabbedWindows.size(), access ? 1 : 0);
            return;
        }
        QVERIFY(image);
        QCOMPARE(platform.grabbedWindows, QList<quint32>{number});
        QCOMPARE(pixelsOf(*image), pixelsOf(pixels));
        QCOMPARE(image->devicePixelRatio(), ratio);
    }

    // --- The program's own windows -------------------------------------------------------------

    // A window over the grabbed rectangle is hidden while the pixels are read (and until the
    // window manager has let it go) and shown again at its place afterwards; a window elsewhere is never
    // touched; the stacking of the hidden windows is rebuilt from back to front; and all of that also when
    // the grab fails.
    void ownWindowsAreHiddenDuringTheGrab_data()
    {
        QTest::addColumn<bool>("grabFails");
        QTest::newRow("grab succeeds") << false;
        QTest::newRow("grab fails") << true;
    }

    void ownWindowsAreHiddenDuringTheGrab()
    {
        QFETCH(bool, grabFails);
        const QRect desktop = QGuiApplication::primaryScreen()->geometry();
        FakePlatform platform;
        platform.screenList = {FakePlatform::makeScreen(QRectF(desktop), desktop, 1.0, 1)};
        platform.rootImage = coordinateImage(desktop.size());
        if (grabFails)
            platform.grabFailure = Error::system(QStringLiteral("refused"));

        QWindow front, back, elsewhere;
        front.setGeometry(40, 40, 120, 80);
        back.setGeometry(60, 60, 120, 80);
        elsewhere.setGeometry(desktop.width() - 100, 10, 80, 60);
        for (QWindow *w : {&back, &front, &elsewhere})
            w->show();
        PlatformWindow frontInfo, backInfo;
        frontInfo.number = quint32(front.winId());
        backInfo.number = quint32(back.winId());
        platform.windowList = {frontInfo, backInfo};

        // The window manager drops a hidden window from its list a little later, and lists it
        // again when it is shown.
        QList<QWindow *> shownAgain;
        for (QWindow *w : {&front, &back}) {
            const PlatformWindow info = w == &front ? frontInfo : backInfo;
            connect(w, &QWindow::visibleChanged, this, [&platform, &shownAgain, w, info](bool visible) {
                if (visible) {
                    shownAgain.append(w);
                    platform.windowList.append(info);
                    return;
                }
                QTimer::singleShot(60, w, [&platform, info] {
                    platform.windowList.removeIf(
                        [&](const PlatformWindow &p) { return p.number == info.number; });
                });
            });
        }
        QSignalSpy elsewhereSpy(&elsewhere, &QWindow::visibleChanged);
        // The screen shows the windows while they are up; once they are gone, what was beneath.
        const QImage beneath = coordinateImage(desktop.size());
        QList<bool> ownWindowShownAtGrab;
        platform.onGrabRootRect = [&] {
            const bool shown = front.isVisible() || back.isVisible() || !platform.windowList.isEmpty();
            ownWindowShownAtGrab.append(shown);
            platform.rootImage = beneath;
            if (shown) {
                QPainter painter(&platform.rootImage);
                for (QWindow *w : {&back, &front})
                    painter.fillRect(w->geometry(), Qt::magenta);
            }
        };

        // The left half of the desktop (global space: y up from the bottom edge).
        const QRectF left(0, 0, desktop.width() / 2, desktop.height());
        const Expected<QImage> image = captureRect(platform, left);
        QCOMPARE(bool(image), !grabFails);
        QVERIFY(!platform.grabbedRects.isEmpty());
        // Only the first grab, which records what the windows showed, sees them.
        QVERIFY(!ownWindowShownAtGrab.isEmpty() && ownWindowShownAtGrab.first());
        QCOMPARE(ownWindowShownAtGrab.count(true), 1);
        if (image)
            QCOMPARE(pixelsOf(*image), pixelsOf(beneath.copy(0, 0, desktop.width() / 2, desktop.height())));
        QVERIFY(front.isVisible() && back.isVisible());
        QCOMPARE(front.geometry(), QRect(40, 40, 120, 80));
        QCOMPARE(back.geometry(), QRect(60, 60, 120, 80));
        QCOMPARE(shownAgain, (QList<QWindow *>{&back, &front}));
        QCOMPARE(elsewhereSpy.count(), 0);
    }

    // With a compositing manager the windows stay shown, where they are: they turn transparent
    // for the grab and back. A compositing manager that ignores window opacity gets them hidden
    // instead.
    void ownWindowsTurnTransparentWithACompositor_data()
    {
        QTest::addColumn<bool>("opacityHonoured");
        QTest::newRow("opacity honoured") << true;
        QTest::newRow("opacity ignored") << false;
    }

    void ownWindowsTurnTransparentWithACompositor()
    {
        QFETCH(bool, opacityHonoured);
        const QRect desktop = QGuiApplication::primaryScreen()->geometry();
        FakePlatform platform;
        platform.screenList = {FakePlatform::makeScreen(QRectF(desktop), desktop, 1.0, 1)};
        platform.compositing = true;
        const QImage beneath = coordinateImage(desktop.size());
        QWindow window;
        window.setGeometry(40, 40, 120, 80);
        window.show();
        const auto id = quint32(window.winId());
        // The composed screen: the window in magenta over what lies beneath, unless it is
        // hidden or (where opacity counts) transparent.
        auto compose = [&] {
            const bool transparent = opacityHonoured && !platform.windowOpacities.isEmpty() &&
                                     platform.windowOpacities.last().opacity == 0.0;
            QImage composed = beneath;
            if (window.isVisible() && !transparent)
                QPainter(&composed).fillRect(window.geometry(), Qt::magenta);
            platform.rootImage = composed;
        };
        compose();
        platform.onGrabRootRect = compose;
        QSignalSpy visibility(&window, &QWindow::visibleChanged);

        const Expected<QImage> image = captureRect(platform, QRectF(QPointF(0, 0), QSizeF(desktop.size())));
        QVERIFY(image);
        QCOMPARE(pixelsOf(*image), pixelsOf(beneath));
        QCOMPARE(visibility.count(), opacityHonoured ? 0 : 2);
        QVERIFY(window.isVisible());
        QCOMPARE(window.geometry(), QRect(40, 40, 120, 80));
        QCOMPARE(platform.windowOpacities.size(), 2);
        QCOMPARE(platform.windowOpacities.first().window, id);
        QCOMPARE(platform.windowOpacities.first().opacity, 0.0);
        QCOMPARE(platform.windowOpacities.last().opacity, 1.0);
    }

    // After hiding, the screen is read until what the window covered shows something else and
    // two grabs agree, so that late repaints of what was under the window are in the image. The
    // pixels of a hidden window stay on screen until the client beneath repaints them.
    void grabWaitsForTheScreenToSettle_data()
    {
        QTest::addColumn<int>("staleGrabs"); // grabs after hiding that still show the window
        QTest::addColumn<int>("repaints");   // each at one grab, after the window is gone
        QTest::addColumn<int>("grabs");      // the first one records the window
        QTest::newRow("settled at once") << 0 << 0 << 3;
        QTest::newRow("one late repaint") << 0 << 1 << 3;
        QTest::newRow("three late repaints") << 0 << 3 << 5;
        QTest::newRow("window left on screen a while") << 4 << 0 << 7;
        QTest::newRow("left on screen, then repainted twice") << 2 << 2 << 6;
    }

    void grabWaitsForTheScreenToSettle()
    {
        QFETCH(int, staleGrabs);
        QFETCH(int, repaints);
        QFETCH(int, grabs);
        const QRect desktop = QGuiApplication::primaryScreen()->geometry();
        FakePlatform platform;
        platform.screenList = {FakePlatform::makeScreen(QRectF(desktop), desktop, 1.0, 1)};
        platform.rootImage = QImage(desktop.size(), QImage::Format_ARGB32_Premultiplied);
        QWindow window;
        window.setGeometry(10, 10, 50, 50);
        window.show();
        int stale = 0, painted = 0;
        platform.onGrabRootRect = [&] {
            platform.rootImage.fill(QColor(painted * 50, 0, 0));
            if (window.isVisible() || stale++ < staleGrabs)
                QPainter(&platform.rootImage).fillRect(window.geometry(), Qt::magenta);
            else if (painted < repaints)
                platform.rootImage.fill(QColor(++painted * 50, 0, 0));
        };

        const Expected<QImage> image = captureRect(platform, QRectF(desktop));
        QVERIFY(image);
        QCOMPARE(platform.grabbedRects.size(), grabs);
        QCOMPARE(image->pixel(0, 0), QColor(repaints * 50, 0, 0).rgb());
        QCOMPARE(image->pixel(20, 20), QColor(repaints * 50, 0, 0).rgb());
    }

    // A window shaped to a thin frame around the rectangle (the outline of a scrolling capture)
    // shows nothing inside it and stays; one whose shape reaches in is hidden.
    void shapedWindowsCountByTheirShape_data()
    {
        QTest::addColumn<int>("reach"); // how far the shape reaches past the window's 3-pixel band
        QTest::addColumn<bool>("hidden");
        QTest::newRow("band around the rectangle") << 0 << false;
        QTest::newRow("band one pixel into it") << 1 << true;
    }

    void shapedWindowsCountByTheirShape()
    {
        QFETCH(int, reach);
        QFETCH(bool, hidden);
        const QRect desktop = QGuiApplication::primaryScreen()->geometry();
        FakePlatform platform;
        platform.screenList = {FakePlatform::makeScreen(QRectF(desktop), desktop, 1.0, 1)};
        platform.rootImage = coordinateImage(desktop.size());
        // The rectangle (100, 100, 200, 100) in Qt's (root) coordinates, the window 3 pixels around it.
        QWindow outline;
        outline.setGeometry(97, 97, 206, 106);
        const int band = 3 + reach;
        outline.setMask(
            QRegion(0, 0, 206, 106).subtracted(QRegion(band, band, 206 - 2 * band, 106 - 2 * band)));
        outline.show();
        QSignalSpy spy(&outline, &QWindow::visibleChanged);
        const QRectF rect(100, desktop.height() - 200, 200, 100); // the global space's y is up
        QVERIFY(captureRect(platform, rect));
        QCOMPARE(platform.grabbedRects.first(), QRect(100, 100, 200, 100));
        QCOMPARE(spy.count(), hidden ? 2 : 0);
        QCOMPARE(platform.grabbedRects.size() > 1, hidden);
    }

    // With nothing of ours over the rectangle the screen is read once, at once.
    void noOwnWindowMeansOneGrab()
    {
        FakePlatform platform;
        setUpTwoScreens(platform);
        QWindow window;
        window.setGeometry(10, 10, 50, 50);
        window.show();
        QSignalSpy spy(&window, &QWindow::visibleChanged);
        // The secondary screen is right of the window in root space.
        QVERIFY(captureRect(platform, {1440, -124, 1280, 1024}));
        QCOMPARE(platform.grabbedRects.size(), 1);
        QCOMPARE(spy.count(), 0);
    }
};

QTEST_MAIN(ScreenCaptureServiceTest)
#include "tst_screen_capture_service.moc"
