#include "capture/own_window_exclusion.h"
#include "core/capture_error.h"
#include "scripted_scroll_driver.h"
#include "scrolling/scrolling_capture_layout.h"
#include "scrolling/scrolling_capture_window_controller.h"
#include "support/fake_platform.h"
#include "textured_page.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

using namespace lumisnap;
using lumisnap::testing::FakePlatform;
using lumisnap::testing::ScriptedScrollDriver;
using Phase = ScrollingCaptureModel::Phase;

namespace {

const QString permissionText =
    QStringLiteral("Allow Lumisnap in System Settings → Privacy & Security → "
                   "Accessibility, then try again. You can also turn off Auto-Scroll.");

// A desktop of one 800 x 600 screen, the offscreen platform's size, so that global points and Qt
// coordinates meet: global (x, y, w, h) is Qt (x, 600 - y - h, w, h).
struct Capture {
    FakePlatform platform;
    ScriptedScrollDriver *driver = nullptr;
    std::unique_ptr<ScrollingCaptureWindowController> controller;
    QList<std::optional<QImage>> ends;
    int settingsOpened = 0;
    QRectF region{300, 100, 200, 100};

    explicit Capture(QImage first = {}, bool realWaits = false, bool inputShapesUnreliable = false)
    {
        platform.screenList = {FakePlatform::makeScreen({0, 0}, {800, 600}, 1, 1, 600)};
        platform.traits.inputShapesUnreliable = inputShapesUnreliable;
        auto scripted = std::make_unique<ScriptedScrollDriver>();
        driver = scripted.get();
        driver->page = lumisnap::testing::texturedRows(200, 0, 400, 3);
        driver->viewportHeight = 100;
        driver->realWaits = realWaits;
        ScrollingCaptureRequest request;
        request.firstImage = first.isNull() ? driver->frameAt(0) : first;
        request.rect = region;
        request.onEnd = [this](std::optional<QImage> image) {
            // The windows are gone before the store hears of the end.
            QVERIFY(!controller->panel().isVisible());
            for (const auto &outline : controller->outlines())
                QVERIFY(!outline->isVisible());
            ends.append(std::move(image));
        };
        auto created = ScrollingCaptureWindowController::create(std::move(request), std::move(scripted),
                                                                platform, [this] {
                                                                    ++settingsOpened;
                                                                    return false;
                                                                });
        if (!created)
            qFatal("controller not created: %s", qPrintable(created.error().message()));
        controller = std::move(*created);
    }

    ScrollingCaptureModel &model() { return controller->model(); }
    ScrollingCaptureControls &controls() { return controller->controls(); }
};

QColor pixel(QWidget &widget, QPoint at)
{
    return widget.grab().toImage().pixelColor(at);
}

} // namespace

class TestScrollingCaptureWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void panelPlacement_data();
    void panelPlacement();
    void outlineDashesStayOutsideTheRegion_data();
    void outlineDashesStayOutsideTheRegion();
    void outlineWindow();
    void controlsFollowThePhase_data();
    void controlsFollowThePhase();
    void buttonsDriveTheModel();
    void permissionButton();
    void permissionButtonOnlyWhereSettingsCanHelp_data();
    void permissionButtonOnlyWhereSettingsCanHelp();
    void previewShowsTheModelsImage();
    void controllerWindows();
    void outlineOfOneWindowPerSideLeavesTheRegionFree();
    void closingThePanelCancels();
    void helpShowsOnThePanelThatIsNeverActive();
    void endClosesTheWindowsFirst();
    void creationFailureOpensNoWindow();
};

void TestScrollingCaptureWindow::panelPlacement_data()
{
    QTest::addColumn<QRectF>("visible");
    QTest::addColumn<QRectF>("region");
    QTest::addColumn<QSizeF>("panel");
    QTest::addColumn<QPointF>("origin");
    const QRectF v(0, 0, 1440, 875);
    const QSizeF p(440, 368); // content and title bar
    // Corners with the 12-point margin: right 988, left 12, top 495, bottom 12.
    QTest::newRow("small region in the middle") << v << QRectF(600, 400, 200, 100) << p << QPointF(988, 495);
    QTest::newRow("region in the top-right corner")
        << v << QRectF(1000, 600, 440, 275) << p << QPointF(12, 495);
    QTest::newRow("region along the top") << v << QRectF(0, 500, 1440, 375) << p << QPointF(988, 12);
    QTest::newRow("region along the right edge") << v << QRectF(1000, 0, 440, 875) << p << QPointF(12, 495);
    QTest::newRow("region touching the top-right panel")
        << v << QRectF(600, 400, 388, 100) << p << QPointF(988, 495);
    QTest::newRow("region over the whole screen") << v << v << p << QPointF(988, 495);
    QTest::newRow("centre under the top-right panel")
        << v << QRectF(500, 300, 940, 575) << p << QPointF(12, 495);
    QTest::newRow("panel larger than the screen")
        << QRectF(0, 0, 400, 300) << QRectF(100, 100, 50, 50) << p << QPointF(12, 12);
    QTest::newRow("screen beside and below the main one")
        << QRectF(1440, -200, 1280, 1024) << QRectF(1500, -150, 300, 200) << p << QPointF(2268, 444);
}

void TestScrollingCaptureWindow::panelPlacement()
{
    QFETCH(QRectF, visible);
    QFETCH(QRectF, region);
    QFETCH(QSizeF, panel);
    QFETCH(QPointF, origin);
    QCOMPARE(controlsPanelOrigin(visible, region, panel), origin);
}

void TestScrollingCaptureWindow::outlineDashesStayOutsideTheRegion_data()
{
    QTest::addColumn<QSizeF>("window");
    QTest::newRow("206 x 106") << QSizeF(206, 106);
    QTest::newRow("46 x 66") << QSizeF(46, 66);
    QTest::newRow("1606 x 906") << QSizeF(1606, 906);
    QTest::newRow("odd sizes") << QSizeF(333, 127);
}

void TestScrollingCaptureWindow::outlineDashesStayOutsideTheRegion()
{
    QFETCH(QSizeF, window);
    const QList<QRectF> dashes = outlineDashes(window);
    QVERIFY(!dashes.isEmpty());
    const QRectF bounds(QPointF(0, 0), window);
    // The region sits 3 points in; the band of the line is the outer 2.
    const QRectF region = bounds.adjusted(outlineMargin, outlineMargin, -outlineMargin, -outlineMargin);
    const QRectF beyondBand = bounds.adjusted(2, 2, -2, -2);
    double inked = 0;
    for (const QRectF &dash : dashes) {
        QVERIFY2(bounds.contains(dash), qPrintable(QStringLiteral("dash outside the window")));
        QVERIFY(!dash.intersects(beyondBand));
        QVERIFY(!dash.intersects(region));
        inked += std::max(dash.width(), dash.height());
    }
    // The top edge: 7 on from the corner, 4 off.
    QCOMPARE(dashes.front(), QRectF(1, 0, 7, 2));
    QCOMPARE(dashes.at(1), QRectF(12, 0, 7, 2));
    // About 7 of every 11 points of the perimeter are inked.
    const double perimeter = 2 * (window.width() + window.height() - 4);
    QVERIFY(std::abs(inked / perimeter - 7.0 / 11) < 0.05);
}

void TestScrollingCaptureWindow::outlineWindow()
{
    ScrollingOutlineWindow outline(QRect(100, 100, 200, 100));
    QCOMPARE(outline.geometry(), QRect(97, 97, 206, 106));
    QVERIFY(outline.windowFlags() & Qt::WindowTransparentForInput);
    QRegion shape;
    for (const QRectF &dash : outlineDashes(QSizeF(206, 106)))
        shape += dash.toAlignedRect();
    QCOMPARE(outline.mask(), shape);
    outline.show();
    QVERIFY(QTest::qWaitForWindowExposed(&outline));
    // The native window has the shape, so the capture never hides the outline for a grab inside it.
    QCOMPARE(outline.windowHandle()->mask(), shape);
    QVERIFY(!OwnWindowExclusion::covers(*outline.windowHandle(), QRect(100, 100, 200, 100)));
    const QImage image = outline.grab().toImage();
    const QColor accent = outline.palette().color(QPalette::Active, QPalette::Highlight);
    QCOMPARE(image.pixelColor(4, 1), accent);       // in the first dash
    QCOMPARE(image.pixelColor(9, 1).alpha(), 0);    // the gap after it
    QCOMPARE(image.pixelColor(1, 50), accent);      // a dash of the left edge
    QCOMPARE(image.pixelColor(103, 53).alpha(), 0); // the region itself
    QCOMPARE(image.pixelColor(2, 50).alpha(), 0);   // nothing within a point of the region
}

void TestScrollingCaptureWindow::controlsFollowThePhase_data()
{
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<QString>("phaseButton"); // empty: hidden
    QTest::addColumn<bool>("doneEnabled");
    QTest::addColumn<bool>("switchEnabled");
    QTest::addColumn<bool>("busy");
    QTest::newRow("ready") << Phase::ready << "Start Capture" << true << true << false;
    QTest::newRow("capturing") << Phase::capturing << "Pause" << true << false << true;
    QTest::newRow("paused") << Phase::paused << "Resume" << true << true << false;
    QTest::newRow("finishing") << Phase::finishing << "" << false << false << true;
}

void TestScrollingCaptureWindow::controlsFollowThePhase()
{
    QFETCH(Phase, phase);
    QFETCH(QString, phaseButton);
    QFETCH(bool, doneEnabled);
    QFETCH(bool, switchEnabled);
    QFETCH(bool, busy);
    Capture capture({}, /*realWaits=*/true);
    capture.controller->showWindow();
    ScrollingCaptureModel &model = capture.model();
    if (phase == Phase::capturing) {
        model.start();
    } else if (phase == Phase::paused) {
        capture.driver->realWaits = false;
        capture.driver->validateResults = {Error(ScrollDriverError::targetChanged)};
        model.start();
    } else if (phase == Phase::finishing) {
        model.finish();
    }
    QCOMPARE(model.phase(), phase);

    ScrollingCaptureControls &controls = capture.controls();
    QCOMPARE(controls.phaseButton()->isVisible(), !phaseButton.isEmpty());
    if (!phaseButton.isEmpty())
        QCOMPARE(controls.phaseButton()->text(), phaseButton);
    QCOMPARE(controls.phaseButton()->isDefault(), phase == Phase::ready || phase == Phase::paused);
    QCOMPARE(controls.doneButton()->isEnabled(), doneEnabled);
    QCOMPARE(controls.autoScrollSwitch()->isEnabled(), switchEnabled);
    QCOMPARE(controls.busyIndicator()->isVisible(), busy);
    QVERIFY(controls.cancelButton()->isVisible());
    QCOMPARE(controls.statusLabel()->text(), model.status());
    QCOMPARE(controls.pixelsLabel()->text(), QStringLiteral("100 px captured"));
    QVERIFY(!controls.accessibilityButton()->isVisible());
    model.cancel();
}

void TestScrollingCaptureWindow::buttonsDriveTheModel()
{
    Capture capture({}, /*realWaits=*/true);
    capture.controller->showWindow();
    ScrollingCaptureModel &model = capture.model();
    ScrollingCaptureControls &controls = capture.controls();

    QTest::mouseClick(controls.autoScrollSwitch(), Qt::LeftButton);
    QVERIFY(!model.autoScroll());
    QTest::mouseClick(controls.autoScrollSwitch(), Qt::LeftButton);
    QVERIFY(model.autoScroll());

    QTest::mouseClick(controls.phaseButton(), Qt::LeftButton);
    QCOMPARE(model.phase(), Phase::capturing);
    QCOMPARE(controls.statusLabel()->text(), model.status());
    QTest::mouseClick(controls.autoScrollSwitch(), Qt::LeftButton); // disabled while capturing
    QVERIFY(model.autoScroll());

    QTest::mouseClick(controls.phaseButton(), Qt::LeftButton);
    QCOMPARE(model.status(), QStringLiteral("Pausing after the current section…"));
    QVERIFY(QTest::qWaitFor([&] { return model.phase() == Phase::paused; }, 5000));
    QCOMPARE(controls.pixelsLabel()->text(), QStringLiteral("%1 px captured").arg(model.pixelHeight()));

    QTest::mouseClick(controls.doneButton(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !capture.ends.isEmpty(); }, 5000));
    QVERIFY(capture.ends.front().has_value());

    Capture cancelled;
    cancelled.controller->showWindow();
    QTest::mouseClick(cancelled.controls().cancelButton(), Qt::LeftButton);
    QCOMPARE(cancelled.ends, QList<std::optional<QImage>>{std::nullopt});
}

void TestScrollingCaptureWindow::permissionButton()
{
    Capture capture;
    capture.controller->showWindow();
    capture.driver->permission = false;
    ScrollingCaptureControls &controls = capture.controls();
    QTest::mouseClick(controls.phaseButton(), Qt::LeftButton);
    QCOMPARE(capture.model().phase(), Phase::ready);
    QVERIFY(controls.accessibilityButton()->isVisible());
    QCOMPARE(controls.statusLabel()->text(), permissionText);
    // Below the status.
    QVERIFY(controls.accessibilityButton()->geometry().top() > controls.statusLabel()->geometry().bottom());
    QTest::mouseClick(controls.accessibilityButton(), Qt::LeftButton);
    QCOMPARE(capture.settingsOpened, 1);

    // A start that goes through (scrolling by hand) takes the button away.
    capture.driver->onEvent = [&](const QString &event) {
        if (event == "wait 350")
            capture.model().pause();
    };
    QTest::mouseClick(controls.autoScrollSwitch(), Qt::LeftButton);
    QTest::mouseClick(controls.phaseButton(), Qt::LeftButton);
    QVERIFY(!controls.accessibilityButton()->isVisible());
    capture.model().cancel();
}

void TestScrollingCaptureWindow::permissionButtonOnlyWhereSettingsCanHelp_data()
{
    QTest::addColumn<bool>("settingsButton");
    QTest::addColumn<QString>("advice");
    QTest::addColumn<QString>("status");
    QTest::newRow("X server without synthetic input") << true << QString() << permissionText;
    QTest::newRow("desktop that asks in its own dialog")
        << false << QStringLiteral("Allow it in the desktop's dialog.")
        << QStringLiteral("Allow it in the desktop's dialog.");
}

// The session's own panel, as the store gets it: where the desktop grants input in a dialog of
// its own (or not at all), the panel says what to do and shows no settings button that would
// open nothing.
void TestScrollingCaptureWindow::permissionButtonOnlyWhereSettingsCanHelp()
{
    QFETCH(bool, settingsButton);
    QFETCH(QString, advice);
    QFETCH(QString, status);
    FakePlatform platform;
    platform.screenList = {FakePlatform::makeScreen({0, 0}, {800, 600}, 1, 1, 600)};
    platform.traits.eventPostingSettingsButton = settingsButton;
    platform.eventAccess = false;
    platform.eventAccessAfterRequest = false;
    platform.eventAdvice = advice;
    QImage first(200, 100, QImage::Format_RGB32);
    first.fill(Qt::white);
    ScrollingCaptureRequest request;
    request.firstImage = first;
    request.rect = QRectF(300, 100, 200, 100);
    int ends = 0;
    request.onEnd = [&ends](std::optional<QImage>) {
        ++ends;
    };
    auto created = makeScrollingCaptureFactory(platform)(std::move(request));
    QVERIFY(created);
    auto *controller = dynamic_cast<ScrollingCaptureWindowController *>(created->get());
    QVERIFY(controller);
    controller->showWindow();
    ScrollingCaptureControls &controls = controller->controls();
    QVERIFY(!controls.accessibilityButton()->isVisible());

    QTest::mouseClick(controls.phaseButton(), Qt::LeftButton);
    QCOMPARE(controller->model().phase(), Phase::ready);
    QVERIFY(controller->model().needsPermission());
    QCOMPARE(platform.eventRequestCalls, 1);
    QCOMPARE(controls.statusLabel()->text(), status);
    QCOMPARE(controls.accessibilityButton()->isVisible(), settingsButton);
    if (settingsButton)
        QCOMPARE(controls.accessibilityButton()->text(), QStringLiteral("Open Accessibility Settings"));
    controller->model().cancel();
    QCOMPARE(ends, 1);
}

void TestScrollingCaptureWindow::previewShowsTheModelsImage()
{
    QImage red(200, 100, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    Capture capture(red);
    capture.controller->showWindow();
    ScrollingPreviewView &preview = *capture.controls().previewView();
    QCOMPARE(preview.size(), QSize(96, 148));
    QCOMPARE(preview.accessibleName(), QStringLiteral("Live preview of captured content"));
    // 200 x 100 fits the 96 x 148 frame as 96 x 48, centred.
    QCOMPARE(preview.imageRect(), QRectF(0, 50, 96, 48));
    QCOMPARE(pixel(preview, QPoint(48, 74)), QColor(Qt::red));
    QVERIFY(pixel(preview, QPoint(48, 20)) != QColor(Qt::red));
    capture.model().cancel();
}

// Where the compositor may give the pointer to a window anywhere in its rectangle, whatever its
// input shape, the outline is one window per side: the same dashes, and no window over the region
// (where the wheel turns).
void TestScrollingCaptureWindow::outlineOfOneWindowPerSideLeavesTheRegionFree()
{
    // Where the outline's windows are shaped, and where they paint, on screen.
    const auto shaped = [](const Capture &capture) {
        QRegion region;
        for (const auto &outline : capture.controller->outlines())
            region += outline->mask().translated(outline->geometry().topLeft());
        return region;
    };
    const auto painted = [](const Capture &capture) {
        QRegion region;
        for (const auto &outline : capture.controller->outlines()) {
            const QImage image = outline->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    if (qAlpha(image.pixel(x, y)) == 255)
                        region += QRect(outline->geometry().topLeft() + QPoint(x, y), QSize(1, 1));
                }
            }
        }
        return region;
    };
    Capture whole;
    Capture sides({}, false, true);
    QCOMPARE(whole.controller->outlines().size(), size_t(1));
    QCOMPARE(sides.controller->outlines().size(), size_t(4));
    const QRect region(300, 400, 200, 100); // Qt's coordinates
    QRect around;
    for (const auto &outline : sides.controller->outlines()) {
        QVERIFY(outline->isVisible());
        QVERIFY2(!outline->geometry().intersects(region), qPrintable(QDebug::toString(outline->geometry())));
        around |= outline->geometry();
    }
    QCOMPARE(around, whole.controller->outline().geometry());
    // (Regions built in another order may list other rectangles: compare what they cover.)
    QVERIFY(!shaped(whole).isEmpty());
    QVERIFY((shaped(sides) ^ shaped(whole)).isEmpty());
    QVERIFY(!painted(whole).isEmpty());
    QVERIFY((painted(sides) ^ painted(whole)).isEmpty());

    // Out of the taskbar and on every desktop, like the panel.
    sides.controller->showWindow();
    QVERIFY(QTest::qWaitFor([&] { return sides.platform.floatingWindows.size() == 5; }));
    sides.model().cancel();
    whole.model().cancel();
}

void TestScrollingCaptureWindow::controllerWindows()
{
    Capture capture;
    // The outline shows at once around the region: global (300, 100, 200, 100) is Qt (300, 400).
    QVERIFY(capture.controller->outline().isVisible());
    QCOMPARE(capture.controller->outline().geometry(), QRect(297, 397, 206, 106));
    QVERIFY(!capture.controller->panel().isVisible());

    capture.controller->showWindow();
    QWidget &panel = capture.controller->panel();
    QVERIFY(panel.isVisible());
    QCOMPARE(panel.windowTitle(), QStringLiteral("Scrolling Capture"));
    QCOMPARE(panel.size(), QSize(440, 340));
    QVERIFY(panel.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(panel.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    // Both stay out of the taskbar, on every desktop.
    QVERIFY(QTest::qWaitFor([&] { return capture.platform.floatingWindows.size() == 2; }));
    QVERIFY(capture.platform.floatingWindows.contains(quint32(panel.winId())));
    QVERIFY(capture.platform.floatingWindows.contains(quint32(capture.controller->outline().winId())));
    // The top-right corner of the 800 x 600 screen misses the region.
    const QSize frame = panel.frameGeometry().size();
    QCOMPARE(capture.controller->panelFrame(),
             QRectF(QPointF(800 - frame.width() - 12, 600 - frame.height() - 12), QSizeF(frame)));
    QCOMPARE(panel.frameGeometry().topLeft(), QPoint(800 - frame.width() - 12, 12));

    // The quit guard's message.
    capture.controller->setStatusText(
        QStringLiteral("Finish or cancel this scrolling capture before quitting Lumisnap."));
    QCOMPARE(capture.controls().statusLabel()->text(),
             QStringLiteral("Finish or cancel this scrolling capture before quitting Lumisnap."));
    capture.controller->cancel();
    QCOMPARE(capture.ends, QList<std::optional<QImage>>{std::nullopt});
}

void TestScrollingCaptureWindow::closingThePanelCancels()
{
    Capture capture;
    capture.controller->showWindow();
    capture.controller->panel().close();
    QCOMPARE(capture.model().phase(), Phase::closed);
    QCOMPARE(capture.ends, QList<std::optional<QImage>>{std::nullopt});
    capture.controller->cancel();
    QCOMPARE(capture.ends.size(), 1);
}

void TestScrollingCaptureWindow::helpShowsOnThePanelThatIsNeverActive()
{
    Capture capture;
    capture.controller->showWindow();
    QWidget &panel = capture.controller->panel();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // The window being captured keeps the focus.
    QWidget target;
    target.show();
    target.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&target));
    QVERIFY(!panel.isActiveWindow());
    ToggleSwitch *autoScroll = capture.controls().autoScrollSwitch();
    QTest::mouseMove(autoScroll, autoScroll->rect().center());
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 5000);
    QCOMPARE(QToolTip::text(),
             QStringLiteral("Move the page automatically. Turn off to scroll yourself while "
                            "Lumisnap captures continuously."));
    QToolTip::hideText();
    capture.model().cancel();
}

void TestScrollingCaptureWindow::endClosesTheWindowsFirst()
{
    Capture capture;
    capture.controller->showWindow();
    capture.model().finish();
    QVERIFY(QTest::qWaitFor([&] { return !capture.ends.isEmpty(); }, 5000));
    QCOMPARE(capture.ends.size(), 1);
    QVERIFY(capture.ends.front());
    QCOMPARE(capture.ends.front()->size(), QSize(200, 100));
}

void TestScrollingCaptureWindow::creationFailureOpensNoWindow()
{
    FakePlatform platform;
    const qsizetype before = QApplication::topLevelWidgets().size();
    ScrollingCaptureRequest request;
    request.rect = QRectF(0, 0, 100, 100);
    request.onEnd = [](std::optional<QImage>) {
        QFAIL("no capture, no end");
    };
    auto created =
        ScrollingCaptureWindowController::create(request, std::make_unique<ScriptedScrollDriver>(), platform);
    QVERIFY(!created);
    QCOMPARE(created.error(), Error(CaptureError::emptyCapture));
    QCOMPARE(QApplication::topLevelWidgets().size(), before);
}

QTEST_MAIN(TestScrollingCaptureWindow)
#include "tst_scrolling_capture_window.moc"
