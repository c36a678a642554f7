#include "core/capture_error.h"
#include "scrolling/platform_scroll_driver.h"
#include "scrolling/scrolling_capture_error.h"
#include "scrolling/scrolling_capture_model.h"
#include "scrolling/wheel_calibration.h"
#include "support/fake_platform.h"
#include "textured_page.h"

#include <QTest>
#include <QWidget>

using namespace lumisnap;
using lumisnap::testing::FakePlatform;

Q_DECLARE_METATYPE(std::optional<lumisnap::ScrollTarget>)
Q_DECLARE_METATYPE(std::optional<lumisnap::Error>)

namespace {

using Measurements = QList<QPair<int, int>>;

constexpr qint32 otherPid = 77;
constexpr quint32 targetId = 0x100;

PlatformWindow window(quint32 number, QRect bounds, qint32 pid = otherPid)
{
    PlatformWindow w;
    w.number = number;
    w.bounds = bounds;
    w.ownerPid = pid;
    w.ownerName = QStringLiteral("App");
    return w;
}

// One 1440 x 900 point screen; the region (100, 300, 400, 200) in the global space lies at
// (100, 400, 400, 200) root pixels at scale 1, its centre at (300, 500).
struct Desktop {
    FakePlatform platform;
    QRectF region{100, 300, 400, 200};
    QList<QRect> ownFrames;

    explicit Desktop(double scale = 1.0)
    {
        platform.screenList = {FakePlatform::makeScreen({0, 0}, {1440, 900}, scale, 1, 900)};
        platform.windowList = {window(targetId, QRect(QPoint(50, 350) * scale, QSize(600, 400) * scale))};
        platform.rootPointer = QPoint(5, 5);
    }

    std::unique_ptr<PlatformScrollDriver> driver()
    {
        return std::make_unique<PlatformScrollDriver>(platform, region, [this] { return ownFrames; });
    }
};

Expected<QImage> captured(PlatformScrollDriver &driver)
{
    std::optional<Expected<QImage>> result;
    auto waiter = [&]() -> QCoro::Task<> {
        result.emplace(co_await driver.capture());
    };
    auto task = waiter();
    if (!QTest::qWaitFor([&] { return result.has_value(); }))
        return Error::system(QStringLiteral("capture did not complete"));
    return *result;
}

} // namespace

class TestPlatformScrollDriver : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void targetIsTheWindowUnderTheCentre_data();
    void targetIsTheWindowUnderTheCentre();
    void validationWalksDownToTheTarget_data();
    void validationWalksDownToTheTarget();
    void prepareActivatesTheTarget();
    void scrollReturnsThePointer();
    void scrollNeverPullsThePointerFromTheUser();
    void scrollFailures_data();
    void scrollFailures();
    void withoutAWindowListTheRegionIsTheTarget();
    void permissionInTheDesktopsWords_data();
    void permissionInTheDesktopsWords();
    void ownWindowsThatTakeInput_data();
    void ownWindowsThatTakeInput();
    void calibration_data();
    void calibration();
    void scrollsLearnTheClickDistance_data();
    void scrollsLearnTheClickDistance();
    void oneClickTooFarIsExplained_data();
    void oneClickTooFarIsExplained();
    void captureReadsTheRegion();
    void permission();
};

void TestPlatformScrollDriver::targetIsTheWindowUnderTheCentre_data()
{
    QTest::addColumn<QList<PlatformWindow>>("windows"); // in front of the app window at (50, 350, 600, 400)
    QTest::addColumn<double>("scale");
    QTest::addColumn<quint32>("expected"); // 0: no target

    const QRect holdsRegion(80, 380, 500, 300);
    const QRect holdsCentreOnly(250, 450, 100, 100);
    QTest::newRow("the app window") << QList<PlatformWindow>{} << 1.0 << targetId;
    QTest::newRow("front window holding the region")
        << QList<PlatformWindow>{window(0x200, holdsRegion)} << 1.0 << quint32(0x200);
    QTest::newRow("front window holding only the centre")
        << QList<PlatformWindow>{window(0x200, holdsCentreOnly)} << 1.0 << quint32(0);
    QTest::newRow("front window beside the centre")
        << QList<PlatformWindow>{window(0x200, QRect(90, 390, 100, 100))} << 1.0 << targetId;
    QTest::newRow("own window in front")
        << QList<PlatformWindow>{window(0x200, holdsRegion, 4242)} << 1.0 << targetId;
    PlatformWindow dock = window(0x200, holdsRegion);
    dock.layer = 1;
    QTest::newRow("window on another layer") << QList<PlatformWindow>{dock} << 1.0 << targetId;
    PlatformWindow minimised = window(0x200, holdsRegion);
    minimised.isOnScreen = false;
    QTest::newRow("minimised window") << QList<PlatformWindow>{minimised} << 1.0 << targetId;
    QTest::newRow("window that does not name its process")
        << QList<PlatformWindow>{window(0x200, holdsRegion, 0)} << 1.0 << quint32(0x200);
    QTest::newRow("window without a number")
        << QList<PlatformWindow>{window(0, holdsRegion)} << 1.0 << targetId;
    QTest::newRow("double density screen") << QList<PlatformWindow>{} << 2.0 << targetId;
}

void TestPlatformScrollDriver::targetIsTheWindowUnderTheCentre()
{
    QFETCH(QList<PlatformWindow>, windows);
    QFETCH(double, scale);
    QFETCH(quint32, expected);
    Desktop desktop(scale);
    desktop.platform.windowList = windows + desktop.platform.windowList;
    const auto driver = desktop.driver();
    if (!expected) {
        QVERIFY(!driver->target());
        QCOMPARE(driver->prepare().error(), Error(ScrollDriverError::noTarget));
        QCOMPARE(driver->validate().error(), Error(ScrollDriverError::noTarget));
        QCOMPARE(driver->scroll(10).error(), Error(ScrollDriverError::noTarget));
        QCOMPARE(driver->prepare().error().message(),
                 QStringLiteral("Select scrolling content inside an app window, then start a new capture."));
        return;
    }
    QVERIFY(driver->target());
    QCOMPARE(driver->target()->windowID, expected);
    QCOMPARE(driver->target()->captureBounds, QRect(QPoint(100, 400) * scale, QSize(400, 200) * scale));
    QCOMPARE(driver->target()->point, QPoint(300, 500) * scale);
    QCOMPARE(driver->scale(), scale);
}

void TestPlatformScrollDriver::validationWalksDownToTheTarget_data()
{
    QTest::addColumn<QList<PlatformWindow>>("windows"); // the list at validation time, front to back
    QTest::addColumn<bool>("valid");

    const PlatformWindow target = window(targetId, QRect(50, 350, 600, 400));
    const PlatformWindow cover = window(0x200, QRect(450, 550, 200, 200)); // overlaps the region's corner
    const auto moved = [&](QPoint by, QSize grow = {}) {
        PlatformWindow w = target;
        w.bounds = QRect(w.bounds.topLeft() + by, w.bounds.size() + grow);
        return w;
    };
    QTest::newRow("unchanged") << QList<PlatformWindow>{target} << true;
    QTest::newRow("moved right by one pixel") << QList<PlatformWindow>{moved({1, 0})} << false;
    QTest::newRow("moved up by one pixel") << QList<PlatformWindow>{moved({0, -1})} << false;
    QTest::newRow("one pixel taller") << QList<PlatformWindow>{moved({}, {0, 1})} << false;
    QTest::newRow("closed") << QList<PlatformWindow>{cover} << false;
    PlatformWindow hidden = target;
    hidden.isOnScreen = false;
    QTest::newRow("minimised") << QList<PlatformWindow>{hidden} << false;
    QTest::newRow("covered") << QList<PlatformWindow>{cover, target} << false;
    PlatformWindow invisible = cover;
    invisible.alpha = 0;
    QTest::newRow("covered by a window of alpha 0") << QList<PlatformWindow>{invisible, target} << true;
    PlatformWindow faint = cover;
    faint.alpha = 0.05;
    QTest::newRow("covered by a faint window") << QList<PlatformWindow>{faint, target} << false;
    PlatformWindow dock = cover;
    dock.layer = 1;
    QTest::newRow("covered by a panel") << QList<PlatformWindow>{dock, target} << false;
    QTest::newRow("covered by an own window")
        << QList<PlatformWindow>{window(0x300, cover.bounds, 4242), target} << true;
    QTest::newRow("touching the region's edge")
        << QList<PlatformWindow>{window(0x200, QRect(500, 400, 100, 100)), target} << true;
    QTest::newRow("behind the target") << QList<PlatformWindow>{target, cover} << true;
}

void TestPlatformScrollDriver::validationWalksDownToTheTarget()
{
    QFETCH(QList<PlatformWindow>, windows);
    QFETCH(bool, valid);
    Desktop desktop;
    const auto driver = desktop.driver();
    QVERIFY(driver->target());
    desktop.platform.windowList = windows;
    const Expected<void> result = driver->validate();
    QCOMPARE(result.hasValue(), valid);
    if (!valid) {
        QCOMPARE(result.error(), Error(ScrollDriverError::targetChanged));
        QCOMPARE(
            result.error().message(),
            QStringLiteral("Capture paused because the selected window moved, closed, or was covered. Bring "
                           "it back before resuming."));
        // A scroll validates first and posts nothing.
        QCOMPARE(driver->scroll(70).error(), Error(ScrollDriverError::targetChanged));
        QVERIFY(desktop.platform.wheels.isEmpty());
    }
}

void TestPlatformScrollDriver::prepareActivatesTheTarget()
{
    Desktop desktop;
    const auto driver = desktop.driver();
    QVERIFY(driver->prepare());
    QCOMPARE(desktop.platform.activatedWindows, QList<quint32>{targetId});
    desktop.platform.activateAnswer = false; // the window and its program are gone
    QCOMPARE(driver->prepare().error(), Error(ScrollDriverError::targetChanged));
}

void TestPlatformScrollDriver::scrollReturnsThePointer()
{
    Desktop desktop;
    desktop.platform.rootPointer = QPoint(1200, 80);
    const auto driver = desktop.driver();
    QVERIFY(driver->scroll(70));
    QCOMPARE(desktop.platform.wheels.size(), 1);
    QCOMPARE(desktop.platform.wheels[0].at, QPoint(300, 500));
    QCOMPARE(desktop.platform.wheels[0].clicks, 1);
    QCOMPARE(desktop.platform.warps, QList<QPoint>{QPoint(1200, 80)});
    QCOMPARE(desktop.platform.rootPointer, QPoint(1200, 80));
}

void TestPlatformScrollDriver::scrollNeverPullsThePointerFromTheUser()
{
    Desktop desktop;
    const auto driver = desktop.driver();
    // The user moves the pointer while the clicks go out: it stays where the user took it.
    desktop.platform.onPostWheelClicks = [&] {
        desktop.platform.rootPointer = QPoint(900, 20);
    };
    QVERIFY(driver->scroll(70));
    QVERIFY(desktop.platform.warps.isEmpty());
    QCOMPARE(desktop.platform.rootPointer, QPoint(900, 20));

    // Nor is it moved when the user had left it on the scroll point.
    desktop.platform.onPostWheelClicks = nullptr;
    desktop.platform.rootPointer = QPoint(300, 500);
    QVERIFY(driver->scroll(70));
    QVERIFY(desktop.platform.warps.isEmpty());
}

void TestPlatformScrollDriver::scrollFailures_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<Error>("error");
    QTest::newRow("no permission") << "permission" << Error(ScrollDriverError::permission);
    QTest::newRow("event refused") << "wheel" << Error(ScrollDriverError::eventUnavailable);
    QTest::newRow("own window under the point") << "own" << Error(ScrollDriverError::targetChanged);
}

void TestPlatformScrollDriver::scrollFailures()
{
    QFETCH(QString, situation);
    QFETCH(Error, error);
    Desktop desktop;
    const auto driver = desktop.driver();
    if (situation == "permission")
        desktop.platform.eventAccess = false;
    else if (situation == "wheel")
        desktop.platform.wheelFailure = Error::system(QStringLiteral("BadImplementation"));
    else
        desktop.ownFrames = {QRect(250, 450, 440, 340)};
    const Expected<void> result = driver->scroll(70);
    QVERIFY(!result);
    QCOMPARE(result.error(), error);
    QVERIFY(desktop.platform.wheels.isEmpty());
    QCOMPARE(desktop.platform.rootPointer, QPoint(5, 5));
}

void TestPlatformScrollDriver::ownWindowsThatTakeInput_data()
{
    QTest::addColumn<bool>("transparentForInput");
    QTest::addColumn<bool>("blocks");
    QTest::newRow("controls panel over the point") << false << true;
    QTest::newRow("input-transparent outline over the point") << true << false;
}

void TestPlatformScrollDriver::ownWindowsThatTakeInput()
{
    QFETCH(bool, transparentForInput);
    QFETCH(bool, blocks);
    Desktop desktop;
    // Real windows of this process (the offscreen screen's pixels are root pixels).
    const auto driver = std::make_unique<PlatformScrollDriver>(desktop.platform, desktop.region);
    QWidget widget(nullptr, Qt::Tool | Qt::FramelessWindowHint |
                                (transparentForInput ? Qt::WindowTransparentForInput : Qt::Widget));
    widget.setGeometry(250, 450, 120, 120);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    QCOMPARE(ownInputWindowFrames().contains(QRect(250, 450, 120, 120)), blocks);
    QCOMPARE(driver->scroll(70).hasValue(), !blocks);
    widget.hide();
    QVERIFY(driver->scroll(70));
}

void TestPlatformScrollDriver::calibration_data()
{
    QTest::addColumn<Measurements>("measured"); // (clicks, rows the content moved)
    QTest::addColumn<double>("distance");
    QTest::addColumn<int>("clicks");
    QTest::newRow("nothing measured yet") << Measurements{} << 315.0 << 1;
    QTest::newRow("no movement teaches nothing") << Measurements{{1, 0}} << 315.0 << 1;
    QTest::newRow("list view: three 17-pixel rows per click") << Measurements{{1, 51}} << 315.0 << 6;
    QTest::newRow("exactly seven clicks") << Measurements{{1, 45}} << 315.0 << 7;
    QTest::newRow("just short of seven clicks") << Measurements{{1, 45}} << 314.9 << 6;
    QTest::newRow("terminal: five 15-pixel lines per click") << Measurements{{1, 75}} << 105.0 << 1;
    QTest::newRow("short region") << Measurements{{1, 53}} << 21.0 << 1;
    QTest::newRow("click longer than the distance") << Measurements{{1, 400}} << 315.0 << 1;
    QTest::newRow("several clicks at once") << Measurements{{6, 360}} << 315.0 << 5;
    QTest::newRow("scroll cut short at the end") << Measurements{{1, 51}, {6, 120}} << 315.0 << 6;
    QTest::newRow("clicks that accelerate") << Measurements{{1, 40}, {7, 350}} << 315.0 << 6;
    QTest::newRow("tall region at double density") << Measurements{{1, 100}, {12, 1200}} << 1260.0 << 12;
}

void TestPlatformScrollDriver::calibration()
{
    QFETCH(Measurements, measured);
    QFETCH(double, distance);
    QFETCH(int, clicks);
    WheelCalibration calibration;
    for (const auto &[sent, rows] : measured)
        calibration.record(sent, rows);
    QCOMPARE(calibration.clicksFor(distance), clicks);
    if (calibration.pixelsPerClick() && clicks > 1)
        QVERIFY(clicks * *calibration.pixelsPerClick() <= distance);
}

void TestPlatformScrollDriver::scrollsLearnTheClickDistance_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("rowsPerClick");
    QTest::addColumn<QList<int>>("clicks"); // of three scrolls of 70 points
    QTest::newRow("53 pixels per click") << 1.0 << 53 << QList<int>{1, 1, 1};
    QTest::newRow("17 pixels per click") << 1.0 << 17 << QList<int>{1, 4, 4};
    QTest::newRow("double density, 17 pixels per click") << 2.0 << 17 << QList<int>{1, 8, 8};
    QTest::newRow("double density, 53 pixels per click") << 2.0 << 53 << QList<int>{1, 2, 2};
}

void TestPlatformScrollDriver::scrollsLearnTheClickDistance()
{
    QFETCH(double, scale);
    QFETCH(int, rowsPerClick);
    QFETCH(QList<int>, clicks);
    Desktop desktop(scale);
    const auto driver = desktop.driver();
    QList<int> sent;
    for (int i = 0; i < clicks.size(); ++i) {
        QVERIFY(driver->scroll(ScrollingCaptureModel::scrollDistance(200)));
        sent.append(desktop.platform.wheels.last().clicks);
        driver->scrollMeasured(sent.last() * rowsPerClick);
    }
    QCOMPARE(sent, clicks);
    // A measurement without a scroll before it (manual mode) changes nothing.
    driver->scrollMeasured(1);
    QCOMPARE(*driver->calibration().pixelsPerClick(), double(rowsPerClick));
}

void TestPlatformScrollDriver::oneClickTooFarIsExplained_data()
{
    QTest::addColumn<double>("height"); // of the region, points
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("measured"); // a click has been measured before
    QTest::addColumn<Error>("error");
    QTest::addColumn<Error>("shown");
    const Error noOverlap = ScrollingCaptureError::noOverlap;
    const Error tooFar = ScrollDriverError::stepTooLarge;
    // A region of h rows follows movements up to h - minOverlap(h) rows: 104 for 200 rows.
    QTest::newRow("short region, first click") << 200.0 << 1.0 << false << noOverlap << tooFar;
    QTest::newRow("tall region, first click") << 400.0 << 1.0 << false << noOverlap << noOverlap;
    QTest::newRow("double density, 200 points") << 200.0 << 2.0 << false << noOverlap << noOverlap;
    QTest::newRow("double density, 120 points") << 120.0 << 2.0 << false << noOverlap << tooFar;
    QTest::newRow("short region, click measured") << 200.0 << 1.0 << true << noOverlap << noOverlap;
    QTest::newRow("another failure") << 200.0 << 1.0 << false << Error(ScrollingCaptureError::limitReached)
                                     << Error(ScrollingCaptureError::limitReached);
}

void TestPlatformScrollDriver::oneClickTooFarIsExplained()
{
    QFETCH(double, height);
    QFETCH(double, scale);
    QFETCH(bool, measured);
    QFETCH(Error, error);
    QFETCH(Error, shown);
    Desktop desktop(scale);
    desktop.region = QRectF(100, 150, 400, height);
    const auto driver = desktop.driver();
    QVERIFY(driver->target());
    if (measured) {
        QVERIFY(driver->scroll(70));
        driver->scrollMeasured(20);
    }
    QVERIFY(driver->scroll(ScrollingCaptureModel::scrollDistance(height)));
    QCOMPARE(desktop.platform.wheels.last().clicks, measured ? int(0.35 * height * scale / 20) : 1);
    QCOMPARE(driver->explainAlignmentFailure(error), shown);
    QCOMPARE(Error(ScrollDriverError::stepTooLarge).message(),
             QStringLiteral("One scroll step moves this content further than the selected area can follow. "
                            "Select a taller area, or turn off Auto-Scroll and scroll slowly yourself."));
}

void TestPlatformScrollDriver::captureReadsTheRegion()
{
    Desktop desktop;
    desktop.platform.rootImage = lumisnap::testing::texturedRows(1440, 0, 900, 5);
    const auto driver = desktop.driver();
    Expected<QImage> frame = captured(*driver);
    QVERIFY(frame);
    QCOMPARE(frame->convertToFormat(QImage::Format_RGB32),
             desktop.platform.rootImage.copy(100, 400, 400, 200).convertToFormat(QImage::Format_RGB32));
    desktop.platform.grabFailure = Error::system(QStringLiteral("BadMatch"));
    frame = captured(*driver);
    QCOMPARE(frame.error(), Error::system(QStringLiteral("BadMatch")));
}

void TestPlatformScrollDriver::permission()
{
    Desktop desktop;
    desktop.platform.eventAccess = false;
    desktop.platform.eventAccessAfterRequest = false;
    const auto driver = desktop.driver();
    QVERIFY(!driver->hasPermission());
    driver->requestPermission({});
    QCOMPARE(desktop.platform.eventRequestCalls, 1);
    QVERIFY(!driver->hasPermission());
    desktop.platform.eventAccessAfterRequest = true;
    driver->requestPermission({});
    QVERIFY(driver->hasPermission());
}

// What the panel says while input cannot be posted: the desktop's own words where it has them,
// the general text elsewhere; and the access lapses with the capture that asked for it.
void TestPlatformScrollDriver::permissionInTheDesktopsWords_data()
{
    QTest::addColumn<QString>("advice");
    QTest::addColumn<QString>("shown");
    QTest::newRow("general") << QString() << Error(ScrollDriverError::permission).message();
    QTest::newRow("the desktop's") << QStringLiteral("Allow it in the desktop's dialog.")
                                   << QStringLiteral("Allow it in the desktop's dialog.");
}

void TestPlatformScrollDriver::permissionInTheDesktopsWords()
{
    QFETCH(QString, advice);
    QFETCH(QString, shown);
    Desktop desktop;
    desktop.platform.eventAccess = false;
    desktop.platform.eventAccessAfterRequest = false;
    desktop.platform.eventAdvice = advice;
    auto created = ScrollingCaptureModel::create(lumisnap::testing::texturedRows(400, 0, 200), desktop.region,
                                                 desktop.driver());
    QVERIFY(created);
    ScrollingCaptureModel &model = **created;
    model.start();
    QCOMPARE(model.phase(), ScrollingCaptureModel::Phase::ready);
    QVERIFY(model.needsPermission());
    QCOMPARE(model.status(), shown);
    QCOMPARE(desktop.platform.eventRequestCalls, 1);
    QCOMPARE(desktop.platform.endEventPostingCalls, 0);
    created->reset();
    QCOMPARE(desktop.platform.endEventPostingCalls, 1);
}

// A desktop that does not tell where other programs' windows are: the region itself is scrolled and
// captured, nothing is activated or checked but this program's own windows, and the panel says so
// once, before the capture starts.
void TestPlatformScrollDriver::withoutAWindowListTheRegionIsTheTarget()
{
    Desktop desktop;
    desktop.platform.traits.scrollTargetUnwatched = QStringLiteral("Windows are not watched here.");
    // All that is listed: a window of another program over the region (it may be anywhere).
    desktop.platform.windowList = {window(0x200, QRect(0, 0, 1440, 900))};
    auto created = ScrollingCaptureModel::create(lumisnap::testing::texturedRows(400, 0, 200), desktop.region,
                                                 desktop.driver());
    QVERIFY(created);
    ScrollingCaptureModel &model = **created;
    auto &driver = static_cast<PlatformScrollDriver &>(model.driver());
    QCOMPARE(driver.target(),
             (ScrollTarget{0, 0, QRect(100, 400, 400, 200), QPoint(300, 500), QRect(100, 400, 400, 200)}));
    const QStringList status = model.status().split(QLatin1Char('\n'));
    QCOMPARE(status.size(), 2);
    QCOMPARE(status.last(), QStringLiteral("Windows are not watched here."));
    QVERIFY(driver.prepare());
    QVERIFY(desktop.platform.activatedWindows.isEmpty());
    QVERIFY(driver.validate());
    QVERIFY(driver.scroll(100));
    QCOMPARE(desktop.platform.wheels.size(), 1);
    QCOMPARE(desktop.platform.wheels.first().at, QPoint(300, 500));
    // Its own windows still keep the clicks from the region.
    desktop.ownFrames = {QRect(250, 450, 100, 100)};
    QCOMPARE(driver.scroll(100).error(), Error(ScrollDriverError::targetChanged));
    model.start();
    QVERIFY(!model.status().contains(QLatin1String("not watched")));
}

QTEST_MAIN(TestPlatformScrollDriver)
#include "tst_platform_scroll_driver.moc"
