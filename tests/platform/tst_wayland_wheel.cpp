// The wheel in a Wayland session: the platform's synthetic input goes through the desktop's wheel
// poster, asks for consent once per scrolling capture, keeps a refusal until that capture ends,
// and places the clicks on the layout of all screens.

#include "platform/wayland/wayland_platform.h"
#include "support/fake_platform.h"

#include <QTest>

using namespace lumisnap;
using lumisnap::testing::FakePlatform;

namespace {

class NoPictures : public WholeDesktopSource {
public:
    bool isAvailable() override { return true; }
    QCoro::Task<Expected<QImage>> takePicture() override { co_return QImage(); }
};

// A desktop that asks the user: consent comes with an answer and lapses with the session.
class ScriptedPoster : public WheelPoster {
public:
    bool consent = false;
    QList<std::function<void(Expected<void>)>> questions; // open, in the order asked
    int sessionsEnded = 0;
    struct Wheel {
        QPoint at;
        QRect layout;
        int clicks;
        friend bool operator==(const Wheel &, const Wheel &) = default;
    };
    QList<Wheel> wheels;
    bool absolute = true;
    QList<QPoint> moves;

    bool hasConsent() override { return consent; }
    void requestConsent(std::function<void(Expected<void>)> answered) override
    {
        questions.append(std::move(answered));
    }
    void endSession() override
    {
        ++sessionsEnded;
        consent = false;
    }
    bool placesPointerAbsolutely() const override { return absolute; }
    Expected<void> postWheelClicks(QPoint rootPoint, QRect layout, int clicks) override
    {
        wheels.append({rootPoint, layout, clicks});
        return {};
    }
    Expected<void> movePointer(QPoint rootPoint, QRect) override
    {
        moves.append(rootPoint);
        return {};
    }
    QString consentAdvice() const override { return QStringLiteral("Allow it in the desktop's dialog."); }

    // The user answers the oldest open question.
    void answer(Expected<void> result)
    {
        if (result)
            consent = true;
        questions.takeFirst()(std::move(result));
    }
};

// A compositor that lists its windows (front to back).
class ListedWindows : public CompositorWindows {
public:
    explicit ListedWindows(QList<PlatformWindow> windows) : listed(std::move(windows)) {}
    std::optional<QList<PlatformWindow>> windows() override { return listed; }
    bool activate(quint32) override { return true; }
    QList<PlatformWindow> listed;
};

struct Session {
    FakePlatform *xwayland = nullptr;
    ScriptedPoster *poster = nullptr;
    std::unique_ptr<WaylandPlatform> platform;

    explicit Session(bool withPoster, QList<QRect> screens = {QRect(0, 0, 1920, 1080)},
                     std::unique_ptr<CompositorWindows> windows = nullptr)
    {
        auto display = std::make_unique<FakePlatform>();
        for (const QRect &screen : screens)
            display->screenList.append(FakePlatform::makeScreen(QRectF(screen), screen));
        xwayland = display.get();
        auto wheel = std::make_unique<ScriptedPoster>();
        poster = withPoster ? wheel.get() : nullptr;
        platform = std::make_unique<WaylandPlatform>(
            std::move(display), SessionInfo{true, DesktopKind::gnome, "GNOME"},
            std::make_unique<NoPictures>(), std::move(windows), withPoster ? std::move(wheel) : nullptr);
    }
};

} // namespace

class WaylandWheelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // No way in: nothing is posted, nothing asked, and the user reads that scrolling by hand
    // works.
    void withoutAPosterOnlyManualScrollingWorks()
    {
        Session s(false);
        QVERIFY(!s.platform->preflightEventPostingAccess());
        QVERIFY(!s.platform->requestEventPostingAccess({}));
        const QString advice = s.platform->eventPostingAdvice();
        QVERIFY2(advice.contains(QLatin1String("Turn off Auto-Scroll")), qPrintable(advice));
        const Expected<void> posted = s.platform->postWheelClicks(QPoint(10, 10), 3);
        QVERIFY(!posted);
        QCOMPARE(posted.error().message(), advice);
        QVERIFY(s.xwayland->wheels.isEmpty());
        s.platform->endEventPosting(); // nothing to end
    }

    void consentIsAskedOncePerScrollingCapture()
    {
        Session s(true);
        QVERIFY(!s.platform->preflightEventPostingAccess());
        QVERIFY(s.poster->questions.isEmpty()); // never before it is asked for
        QCOMPARE(s.platform->eventPostingAdvice(), s.poster->consentAdvice());
        // Nothing reaches the desktop before it has agreed.
        QVERIFY(!s.platform->postWheelClicks(QPoint(10, 10), 1));
        QVERIFY(s.poster->wheels.isEmpty());

        // The capture goes on by itself once the user has said yes, once however often Start
        // Capture was pressed meanwhile.
        int granted = 0;
        const auto onGranted = [&] {
            ++granted;
        };
        QVERIFY(!s.platform->requestEventPostingAccess(onGranted));
        QVERIFY(!s.platform->requestEventPostingAccess(onGranted)); // Start Capture pressed again meanwhile
        QCOMPARE(s.poster->questions.size(), 1);
        QCOMPARE(granted, 0);
        s.poster->answer({});
        QCOMPARE(granted, 1);
        QVERIFY(s.platform->preflightEventPostingAccess());
        QVERIFY(s.platform->requestEventPostingAccess(onGranted));
        QCOMPARE(s.poster->questions.size(), 0);
        QCOMPARE(granted, 1);
        QVERIFY(s.platform->postWheelClicks(QPoint(10, 10), 1));

        // The next capture asks again; a yes that comes after its capture ended starts nothing.
        s.platform->endEventPosting();
        QCOMPARE(s.poster->sessionsEnded, 1);
        QVERIFY(!s.platform->preflightEventPostingAccess());
        QVERIFY(!s.platform->requestEventPostingAccess(onGranted));
        QCOMPARE(s.poster->questions.size(), 1);
        s.platform->endEventPosting();
        s.poster->answer({});
        QCOMPARE(granted, 1);
    }

    void aRefusalIsToldUntilTheCaptureEnds()
    {
        Session s(true);
        int granted = 0;
        const auto onGranted = [&] {
            ++granted;
        };
        QVERIFY(!s.platform->requestEventPostingAccess(onGranted));
        s.poster->answer(Error::system(QStringLiteral("The request was refused.")));
        QCOMPARE(granted, 0);
        QVERIFY(!s.platform->preflightEventPostingAccess());
        const QString advice = s.platform->eventPostingAdvice();
        QVERIFY2(advice.startsWith(QLatin1String("The request was refused. ")), qPrintable(advice));
        QVERIFY2(advice.contains(QLatin1String("Turn off Auto-Scroll")), qPrintable(advice));
        // Not asked again within this capture.
        QVERIFY(!s.platform->requestEventPostingAccess(onGranted));
        QVERIFY(s.poster->questions.isEmpty());

        // A new capture asks afresh; a refusal that comes after its capture ended is not kept.
        s.platform->endEventPosting();
        QCOMPARE(s.platform->eventPostingAdvice(), s.poster->consentAdvice());
        QVERIFY(!s.platform->requestEventPostingAccess(onGranted));
        s.platform->endEventPosting();
        s.poster->answer(Error::system(QStringLiteral("Too late.")));
        QCOMPARE(s.platform->eventPostingAdvice(), s.poster->consentAdvice());
    }

    // The clicks go to the point, on the bounding box of all screens (the compositor's layout).
    void clicksArePlacedOnTheLayoutOfAllScreens_data()
    {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("layout");
        QTest::newRow("one screen") << QList<QRect>{QRect(0, 0, 1920, 1080)} << QRect(0, 0, 1920, 1080);
        QTest::newRow("a taller screen to the right, higher up")
            << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1920, -200, 1280, 1424)}
            << QRect(0, -200, 3200, 1424);
    }

    void clicksArePlacedOnTheLayoutOfAllScreens()
    {
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, layout);
        Session s(true, screens);
        s.poster->consent = true;
        QVERIFY(s.platform->postWheelClicks(QPoint(2000, -100), 4));
        QVERIFY(s.platform->postWheelClicks(QPoint(5, 6), -2));
        QCOMPARE(s.poster->wheels,
                 (QList<ScriptedPoster::Wheel>{{QPoint(2000, -100), layout, 4}, {QPoint(5, 6), layout, -2}}));
        QVERIFY(s.xwayland->wheels.isEmpty()); // never through Xwayland
    }

    // After the clicks the pointer goes back to where the user left it (as Xwayland last saw it),
    // off the region: where it cannot be placed, or was already there, it stays.
    void thePointerGoesBackToTheUser_data()
    {
        QTest::addColumn<QPoint>("user");
        QTest::addColumn<bool>("absolute");
        QTest::addColumn<QList<QPoint>>("moves");
        QTest::newRow("back") << QPoint(1500, 40) << true << QList<QPoint>{QPoint(1500, 40)};
        QTest::newRow("already there") << QPoint(300, 500) << true << QList<QPoint>{};
        QTest::newRow("cannot be placed") << QPoint(1500, 40) << false << QList<QPoint>{};
    }

    void thePointerGoesBackToTheUser()
    {
        QFETCH(QPoint, user);
        QFETCH(bool, absolute);
        QFETCH(QList<QPoint>, moves);
        Session s(true);
        s.poster->consent = true;
        s.poster->absolute = absolute;
        s.xwayland->rootPointer = user;
        QVERIFY(s.platform->postWheelClicks(QPoint(300, 500), 2));
        QCOMPARE(s.poster->wheels.size(), 1);
        QCOMPARE(s.poster->moves, moves);
    }

    // Where the compositor lists its windows, an X11 window under the point takes the wheel from
    // Xwayland (the X pointer goes there and back; the compositor's stays put); a native window
    // from the compositor's pointer. This program's own windows over the point do not count.
    void xwaylandWindowsTakeTheWheelFromXwayland_data()
    {
        QTest::addColumn<QList<PlatformWindow>>("windows");
        QTest::addColumn<bool>("throughXwayland");
        const auto window = [](quint32 number, QRect bounds, qint32 pid = 77) {
            PlatformWindow w;
            w.number = number;
            w.bounds = bounds;
            w.ownerPid = pid;
            w.isOnScreen = true;
            return w;
        };
        const QRect under(200, 400, 400, 300); // holds the point (300, 500)
        const quint32 native = nativeWaylandWindowBit | 5;
        QTest::newRow("an X11 window") << QList<PlatformWindow>{window(0x400010, under)} << true;
        QTest::newRow("a Wayland window") << QList<PlatformWindow>{window(native, under)} << false;
        QTest::newRow("an X11 window behind a Wayland one")
            << QList<PlatformWindow>{window(native, under), window(0x400010, under)} << false;
        QTest::newRow("a Wayland window behind an X11 one elsewhere")
            << QList<PlatformWindow>{window(0x400010, QRect(900, 0, 100, 100)), window(native, under)}
            << false;
        QTest::newRow("a Wayland window under our own outline")
            << QList<PlatformWindow>{window(0x600001, under, 4242), window(native, under)} << false;
        QTest::newRow("an X11 window not on screen, a Wayland one behind it")
            << QList<PlatformWindow>{[&] {
                                         PlatformWindow hidden = window(0x400010, under);
                                         hidden.isOnScreen = false;
                                         return hidden;
                                     }(),
                                     window(native, under)}
            << false;
    }

    void xwaylandWindowsTakeTheWheelFromXwayland()
    {
        QFETCH(QList<PlatformWindow>, windows);
        QFETCH(bool, throughXwayland);
        Session s(true, {QRect(0, 0, 1920, 1080)}, std::make_unique<ListedWindows>(windows));
        s.xwayland->pid = 4242;
        s.poster->consent = true;
        const QPoint user(1500, 40);
        s.xwayland->rootPointer = user;
        QVERIFY(s.platform->postWheelClicks(QPoint(300, 500), 3));
        if (throughXwayland) {
            QCOMPARE(s.xwayland->wheels.size(), 1);
            QCOMPARE(s.xwayland->wheels.front().at, QPoint(300, 500));
            QCOMPARE(s.xwayland->wheels.front().clicks, 3);
            QCOMPARE(s.xwayland->warps, QList<QPoint>{user});
            QVERIFY(s.poster->wheels.isEmpty());
            QVERIFY(s.poster->moves.isEmpty());
        } else {
            QVERIFY(s.xwayland->wheels.isEmpty());
            QCOMPARE(s.poster->wheels.size(), 1);
            QCOMPARE(s.poster->moves, QList<QPoint>{user});
        }
    }
};

QTEST_MAIN(WaylandWheelTest)
#include "tst_wayland_wheel.moc"
