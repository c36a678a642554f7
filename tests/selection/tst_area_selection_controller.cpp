// Every way an area selection ends, against the scripted platform, with real overlay widgets on
// the offscreen platform.

#include "core/capture_error.h"
#include "selection/area_selection_controller.h"
#include "selection/area_selection_view.h"
#include "support/fake_platform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

using namespace lumisnap;
using namespace std::chrono_literals;
using lumisnap::testing::FakePlatform;
using lumisnap::testing::RecordingAlertPresenter;

namespace {

// Every pixel's colour encodes its root coordinates, so a wrong cut shows.
QImage coordinateImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x & 0xff, y & 0xff, ((x >> 8) << 4) | (y >> 8)));
    return image;
}

QImage pixelsOf(const QImage &image)
{
    QImage out = image.convertToFormat(QImage::Format_RGB32);
    out.setDevicePixelRatio(1);
    return out;
}

void sendMouse(QWidget &receiver, QEvent::Type type, QPointF globalPosition, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, receiver.mapFromGlobal(globalPosition), globalPosition, button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(&receiver, &event);
}

// A drag from `from` to `to` (Qt global coordinates), every event arriving at `receiver` as it
// does at the overlay that holds the pointer grab.
void drag(QWidget &receiver, QPointF from, QPointF to)
{
    sendMouse(receiver, QEvent::MouseButtonPress, from, Qt::LeftButton);
    sendMouse(receiver, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    sendMouse(receiver, QEvent::MouseMove, to, Qt::LeftButton);
    sendMouse(receiver, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// What the store would see.
struct Store {
    QStringList events;
    QList<QImage> images;
    QList<QRectF> regions;

    AreaSelectionRequest request(bool scrolling)
    {
        AreaSelectionRequest r;
        r.onFinish = [this] {
            events << QStringLiteral("finish");
        };
        r.onSelection = [this](const QImage &image) {
            events << QStringLiteral("selection");
            images << image;
        };
        if (scrolling) {
            r.onRegionSelection = [this](const QRectF &region, const QImage &image) {
                events << QStringLiteral("region");
                regions << region;
                images << image;
            };
            r.instruction = QStringLiteral("Select the scrolling content.");
        }
        return r;
    }
};

} // namespace

class AreaSelectionControllerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void overlaysCoverEveryScreenAfterAllAreFrozen();
    void endings_data();
    void endings();
    void selectionOnEachScreen_data();
    void selectionOnEachScreen();
    void dragIsClampedToTheScreenItStartedOn();
    void failuresWhileFreezingEndWithAnAlert_data();
    void failuresWhileFreezingEndWithAnAlert();
    void finishBeforeTheOverlaysAppearLeavesNothing_data();
    void finishBeforeTheOverlaysAppearLeavesNothing();
    void destroyedDuringTheSetupReportsNothing();
    void onlyASelectionFromAMenuWaitsForItToClose();

private:
    std::unique_ptr<AreaSelectionOverlayController> start(bool scrolling = false,
                                                          std::chrono::milliseconds delay = 5ms);
    void waitForOverlays();
    bool anyOverlayVisible() const;

    FakePlatform m_platform;
    RecordingAlertPresenter m_alerts;
    Store m_store;
    std::unique_ptr<AreaSelectionOverlayController> m_controller;
};

// The primary screen, 400 x 300 at scale 1, and to its right a 200 x 150 point screen at scale 2
// whose top is 150 points lower. The root window is 800 x 300 pixels.
void AreaSelectionControllerTest::init()
{
    m_platform = FakePlatform();
    m_platform.screenList = {
        FakePlatform::makeScreen({0, 0, 400, 300}, {0, 0, 400, 300}, 1.0, 1),
        FakePlatform::makeScreen({400, 0, 200, 150}, {400, 0, 400, 300}, 2.0, 2),
    };
    m_platform.rootImage = coordinateImage({800, 300});
    m_platform.pointer = QPointF(450, 50); // on the secondary screen
    m_alerts = RecordingAlertPresenter();
    m_store = Store();
}

void AreaSelectionControllerTest::cleanup()
{
    m_controller.reset();
    // Closed overlays go on the next turn of the event loop.
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

std::unique_ptr<AreaSelectionOverlayController>
AreaSelectionControllerTest::start(bool scrolling, std::chrono::milliseconds delay)
{
    auto controller = std::make_unique<AreaSelectionOverlayController>(
        m_store.request(scrolling), ScreenCaptureService(m_platform), m_platform, m_alerts, delay);
    controller->begin();
    return controller;
}

void AreaSelectionControllerTest::waitForOverlays()
{
    QTRY_COMPARE(m_controller->views().size(), 2);
}

bool AreaSelectionControllerTest::anyOverlayVisible() const
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](QWidget *w) { return w->isVisible(); });
}

void AreaSelectionControllerTest::overlaysCoverEveryScreenAfterAllAreFrozen()
{
    int overlaysWhileFreezing = 0;
    m_platform.onGrabRootRect = [&] {
        overlaysWhileFreezing += anyOverlayVisible();
    };
    m_controller = start();
    waitForOverlays();

    QCOMPARE(overlaysWhileFreezing, 0);
    QCOMPARE(m_platform.grabbedRects, (QList<QRect>{{0, 0, 400, 300}, {400, 0, 400, 300}}));
    const QList<AreaSelectionView *> views = m_controller->views();
    for (AreaSelectionView *view : views) {
        QVERIFY(view->isVisible());
        QVERIFY(view->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(view->windowFlags() & Qt::FramelessWindowHint);
    }
    // Each overlay covers its screen and shows its own frozen picture.
    QCOMPARE(views[0]->geometry(), QRect(0, 0, 400, 300));
    QCOMPARE(views[1]->geometry(), QRect(400, 0, 400, 300));
    QCOMPARE(m_controller->keyView(), views[1]); // the pointer is on the secondary screen
    QVERIFY(m_store.events.isEmpty());
}

enum class Ending {
    escapeOnKeyOverlay,
    escapeOnOtherOverlay,
    click,
    thinDrag,
    releaseWithoutPress,
    heldButtonReleasedElsewhere,
    finishCall
};
Q_DECLARE_METATYPE(Ending)

void AreaSelectionControllerTest::endings_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::newRow("Escape on the overlay with the keyboard") << Ending::escapeOnKeyOverlay;
    QTest::newRow("Escape on another overlay") << Ending::escapeOnOtherOverlay;
    QTest::newRow("a click without a drag") << Ending::click;
    QTest::newRow("a drag of 4 x 100") << Ending::thinDrag;
    QTest::newRow("a release without a press") << Ending::releaseWithoutPress;
    QTest::newRow("a button held before, released where the overlays do not see it")
        << Ending::heldButtonReleasedElsewhere;
    QTest::newRow("finish") << Ending::finishCall;
}

void AreaSelectionControllerTest::endings()
{
    QFETCH(Ending, ending);
    m_platform.buttonDown = ending == Ending::heldButtonReleasedElsewhere;
    m_controller = start();
    waitForOverlays();
    AreaSelectionView *key = m_controller->keyView();
    AreaSelectionView *other = m_controller->views().constFirst();
    switch (ending) {
    case Ending::escapeOnKeyOverlay:
        QTest::keyClick(key, Qt::Key_Escape);
        break;
    case Ending::escapeOnOtherOverlay:
        QTest::keyClick(other, Qt::Key_Escape);
        break;
    case Ending::click:
        drag(*key, QPointF(100, 100), QPointF(100, 100));
        break;
    case Ending::thinDrag:
        drag(*key, QPointF(100, 100), QPointF(104, 200));
        break;
    case Ending::releaseWithoutPress:
        sendMouse(*key, QEvent::MouseButtonRelease, QPointF(100, 100), Qt::NoButton);
        break;
    case Ending::finishCall:
        m_controller->finish();
        break;
    case Ending::heldButtonReleasedElsewhere:
        QTRY_VERIFY(m_platform.buttonQueries >= 3);
        QVERIFY(m_store.events.isEmpty()); // still held: the overlays stay
        m_platform.buttonDown = false;
        QTRY_VERIFY(!m_store.events.isEmpty());
        break;
    }

    QCOMPARE(m_store.events, QStringList{QStringLiteral("finish")});
    QVERIFY(m_controller->hasFinished());
    QVERIFY(m_controller->views().isEmpty());
    QVERIFY(!anyOverlayVisible());
    QVERIFY(m_alerts.alerts.isEmpty());

    // Nothing more happens: not a second finish, not another Escape, not a late selection.
    m_controller->finish();
    m_controller->handleSelection(QRectF(10, 10, 50, 50), {m_platform.screenList[0], m_platform.rootImage});
    QCOMPARE(m_store.events.count(QStringLiteral("finish")), 1);
}

void AreaSelectionControllerTest::selectionOnEachScreen_data()
{
    QTest::addColumn<bool>("scrolling");
    QTest::addColumn<QPointF>("from"); // Qt global coordinates
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QRect>("rootPixels");
    QTest::addColumn<QSizeF>("pointSize");
    QTest::addColumn<QRectF>("region"); // global space; scrolling only

    // Primary: Qt coordinates are root pixels and points.
    QTest::newRow("primary, area") << false << QPointF(10, 20) << QPointF(110, 70) << QRect(10, 20, 100, 50)
                                   << QSizeF(100, 50) << QRectF();
    QTest::newRow("primary, scrolling, dragged up")
        << true << QPointF(110, 299) << QPointF(10, 250) << QRect(10, 250, 100, 49) << QSizeF(100, 49)
        << QRectF(10, 1, 100, 49);
    // Secondary at scale 2: the cut-out keeps every pixel, twice as many per side as points.
    QTest::newRow("secondary, area") << false << QPointF(440, 30) << QPointF(540, 130)
                                     << QRect(440, 30, 100, 100) << QSizeF(50, 50) << QRectF();
    QTest::newRow("secondary, scrolling")
        << true << QPointF(440, 30) << QPointF(541, 131) << QRect(440, 30, 102, 102) << QSizeF(51, 51)
        << QRectF(420, 84, 51, 51);
}

void AreaSelectionControllerTest::selectionOnEachScreen()
{
    QFETCH(bool, scrolling);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(QRect, rootPixels);
    QFETCH(QSizeF, pointSize);
    QFETCH(QRectF, region);

    m_controller = start(scrolling);
    waitForOverlays();
    // Change the screen: the selection must come from the picture frozen at the start.
    const QImage frozenRoot = m_platform.rootImage;
    m_platform.rootImage.fill(Qt::red);
    drag(*m_controller->keyView(), from, to);

    const QString delivery = scrolling ? QStringLiteral("region") : QStringLiteral("selection");
    QCOMPARE(m_store.events, (QStringList{QStringLiteral("finish"), delivery}));
    QVERIFY(!anyOverlayVisible());
    QCOMPARE(m_store.images.size(), 1);
    const QImage image = m_store.images.constFirst();
    QCOMPARE(pixelsOf(image), frozenRoot.copy(rootPixels));
    QCOMPARE(image.deviceIndependentSize(), pointSize);
    if (scrolling)
        QCOMPARE(m_store.regions, QList<QRectF>{region});
    QVERIFY(m_alerts.alerts.isEmpty());
}

void AreaSelectionControllerTest::dragIsClampedToTheScreenItStartedOn()
{
    m_controller = start(true);
    waitForOverlays();
    // From the secondary screen far onto the primary one: the selection stops at the
    // secondary's left edge, and only that overlay shows it.
    AreaSelectionView *secondary = m_controller->views()[1];
    AreaSelectionView *primary = m_controller->views()[0];
    sendMouse(*secondary, QEvent::MouseButtonPress, QPointF(500, 100), Qt::LeftButton);
    sendMouse(*secondary, QEvent::MouseMove, QPointF(200, 280), Qt::LeftButton);
    QCOMPARE(secondary->overlay()->selection(), std::optional(QRectF(0, 100, 100, 180)));
    QVERIFY(!primary->overlay()->selection());
    sendMouse(*secondary, QEvent::MouseButtonRelease, QPointF(200, 280), Qt::NoButton);

    QCOMPARE(m_store.events, (QStringList{QStringLiteral("finish"), QStringLiteral("region")}));
    // View (0, 100)-(100, 280) of 400 x 300 is (0, 50)-(50, 140) points: global y 150 - 140 = 10.
    QCOMPARE(m_store.regions, QList<QRectF>{QRectF(400, 10, 50, 90)});
    QCOMPARE(pixelsOf(m_store.images.constFirst()), m_platform.rootImage.copy(400, 100, 100, 180));
}

void AreaSelectionControllerTest::failuresWhileFreezingEndWithAnAlert_data()
{
    QTest::addColumn<bool>("noScreens");
    QTest::addColumn<QString>("message");
    QTest::newRow("a screen cannot be read") << false << QStringLiteral("The X server refused the request.");
    QTest::newRow("no screen at all") << true << Error(CaptureError::noActiveScreen).message();
}

void AreaSelectionControllerTest::failuresWhileFreezingEndWithAnAlert()
{
    QFETCH(bool, noScreens);
    QFETCH(QString, message);
    if (noScreens)
        m_platform.screenList.clear();
    else
        m_platform.grabFailure = Error::system(message);
    QStringList eventsAtAlert;
    m_controller = start();
    QTRY_COMPARE(m_alerts.alerts.size(), 1);
    QCOMPARE(m_alerts.messages(), QStringList{message});
    QCOMPARE(m_store.events, QStringList{QStringLiteral("finish")});
    QVERIFY(m_controller->views().isEmpty());
    QVERIFY(!anyOverlayVisible());
}

void AreaSelectionControllerTest::finishBeforeTheOverlaysAppearLeavesNothing_data()
{
    QTest::addColumn<bool>("duringCapture");
    QTest::newRow("during the pause") << false;
    QTest::newRow("while a screen is read") << true;
}

void AreaSelectionControllerTest::finishBeforeTheOverlaysAppearLeavesNothing()
{
    QFETCH(bool, duringCapture);
    m_platform.grabFailure = Error::system(QStringLiteral("a late failure"));
    if (duringCapture) {
        m_platform.onGrabRootRect = [this] {
            m_controller->finish();
        };
        m_controller = start();
        QTRY_COMPARE(m_store.events, QStringList{QStringLiteral("finish")});
    } else {
        m_controller = start();
        m_controller->finish();
    }
    QCOMPARE(m_store.events, QStringList{QStringLiteral("finish")});
    // Well past the pause and any capture: no overlay, no alert for the late failure.
    QTest::qWait(100);
    QCOMPARE(m_platform.grabbedRects.size(), duringCapture ? 1 : 0);
    QVERIFY(m_controller->views().isEmpty());
    QVERIFY(!anyOverlayVisible());
    QVERIFY(m_alerts.alerts.isEmpty());
    QCOMPARE(m_store.events.size(), 1);
}

void AreaSelectionControllerTest::destroyedDuringTheSetupReportsNothing()
{
    int grabsAfterDestruction = 0;
    m_controller = start();
    m_controller.reset();
    m_platform.onGrabRootRect = [&] {
        ++grabsAfterDestruction;
    };
    QTest::qWait(100);
    QCOMPARE(grabsAfterDestruction, 0);
    QVERIFY(m_store.events.isEmpty());
    QVERIFY(m_alerts.alerts.isEmpty());

    // Torn down with its overlays up: they close, and nothing is reported.
    m_controller = start();
    waitForOverlays();
    m_controller.reset();
    QVERIFY(!anyOverlayVisible());
    QVERIFY(m_store.events.isEmpty());
}

void AreaSelectionControllerTest::onlyASelectionFromAMenuWaitsForItToClose()
{
    bool fromMenu = true;
    const auto factory = makeAreaSelectionFactory(m_platform, m_alerts, [&fromMenu] { return fromMenu; });
    const auto startDelay = [&] {
        const std::unique_ptr<AreaSelectionController> controller =
            factory(m_store.request(false), ScreenCaptureService(m_platform));
        return dynamic_cast<AreaSelectionOverlayController &>(*controller).startDelay();
    };
    QCOMPARE(startDelay(), menuCloseDelay);
    fromMenu = false;
    QCOMPARE(startDelay(), 0ms);

    // The screens are read once the start delay has passed, not before.
    const std::chrono::milliseconds delay = 60ms;
    QElapsedTimer sinceBegin;
    qint64 firstGrab = -1;
    m_platform.onGrabRootRect = [&] {
        if (firstGrab < 0)
            firstGrab = sinceBegin.elapsed();
    };
    sinceBegin.start();
    m_controller = start(false, delay);
    QTRY_VERIFY(firstGrab >= 0);
    QVERIFY2(firstGrab >= delay.count(), qPrintable(QString::number(firstGrab)));
}

QTEST_MAIN(AreaSelectionControllerTest)
#include "tst_area_selection_controller.moc"
