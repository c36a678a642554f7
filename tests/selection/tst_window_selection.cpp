// The window selection on a scripted desktop of two screens whose tops do not line up: the
// highlight that follows the pointer, arming, picking on release, cancelling, what the overlays
// show, and when a pick is reported.

#include "core/cancellation.h"
#include "core/capture_error.h"
#include "core/capture_types.h"
#include "selection/window_highlight.h"
#include "selection/window_selection_controller.h"
#include "selection/window_selection_view.h"
#include "support/fake_platform.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

using namespace lumisnap;
using namespace std::chrono_literals;
using lumisnap::testing::FakePlatform;
using lumisnap::testing::RecordingAlertPresenter;

namespace {

// Timers the test fires by hand.
class ManualTimers {
public:
    class Timer : public WindowSelectionTimer {
    public:
        explicit Timer(ManualTimers &owner) : m_owner(owner) { owner.m_timers.push_back(this); }
        ~Timer() override { std::erase(m_owner.m_timers, this); }
        void start(std::chrono::milliseconds interval, bool repeating,
                   std::function<void()> callback) override
        {
            this->interval = interval;
            this->repeating = repeating;
            this->callback = std::move(callback);
            active = true;
        }
        void stop() override { active = false; }

        std::chrono::milliseconds interval{0};
        bool repeating = false;
        bool active = false;
        std::function<void()> callback;

    private:
        ManualTimers &m_owner;
    };

    WindowSelectionTimerFactory factory()
    {
        return [this] {
            return std::make_unique<Timer>(*this);
        };
    }

    // Fires every running timer of `interval` once; returns how many fired.
    int fire(std::chrono::milliseconds interval)
    {
        std::vector<Timer *> due;
        for (Timer *timer : m_timers) {
            if (timer->active && timer->interval == interval)
                due.push_back(timer);
        }
        for (Timer *timer : due) {
            if (std::find(m_timers.begin(), m_timers.end(), timer) == m_timers.end() || !timer->active)
                continue;
            timer->active = timer->repeating;
            const auto callback = timer->callback;
            callback();
        }
        return int(due.size());
    }

    int running(std::chrono::milliseconds interval) const
    {
        return int(std::count_if(m_timers.begin(), m_timers.end(),
                                 [&](const Timer *t) { return t->active && t->interval == interval; }));
    }

private:
    std::vector<Timer *> m_timers;
};

constexpr std::chrono::milliseconds poll{33}; // 1/30 s
constexpr std::chrono::milliseconds arming{200};

const QColor desktopColor(200, 160, 120);

PlatformWindow window(quint32 number, QRect bounds, QString title)
{
    PlatformWindow w;
    w.number = number;
    w.bounds = bounds;
    w.ownerPid = 100;
    w.ownerName = QStringLiteral("Program");
    w.title = std::move(title);
    return w;
}

// Screen A: root (0, 0, 320, 240). Screen B: root (320, 40, 200, 160), its top 40 px lower.
const ScreenInfo screenA = FakePlatform::makeScreen({0, 0, 320, 240}, {0, 0, 320, 240}, 1.0, 1);
const ScreenInfo screenB = FakePlatform::makeScreen({320, 40, 200, 160}, {320, 40, 200, 160}, 1.0, 2);
// Window 11 on A at global (20, 100, 200, 120); window 12 on B at global (340, 80, 120, 100).
const QPointF onWindow11(120, 160);
const QPointF onWindow12(400, 130);
const QPointF onDesktop(300, 20);

// A point of the global space in a view's own coordinates.
QPoint viewPoint(const WindowSelectionView &view, QPointF global)
{
    const QRectF frame = view.hostScreen().frame;
    return QPointF(global.x() - frame.left(), frame.bottom() - global.y()).toPoint();
}

QImage render(WindowSelectionView &view)
{
    return view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

bool near(QRgb actual, QColor expected, int tolerance = 2)
{
    return std::abs(qRed(actual) - expected.red()) <= tolerance &&
           std::abs(qGreen(actual) - expected.green()) <= tolerance &&
           std::abs(qBlue(actual) - expected.blue()) <= tolerance &&
           std::abs(qAlpha(actual) - expected.alpha()) <= tolerance;
}

QColor over(QColor top, double alpha, QColor bottom)
{
    const auto mix = [&](int t, int b) {
        return qRound(t * alpha + b * (1 - alpha));
    };
    return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()),
                  mix(top.blue(), bottom.blue()));
}

} // namespace

class WindowSelectionTest : public QObject {
    Q_OBJECT
private:
    FakePlatform m_platform;
    RecordingAlertPresenter m_alerts;
    ManualTimers m_timers;
    std::unique_ptr<WindowSelectionOverlayController> m_controller;
    QStringList m_events; // "finish", "select N" and "picture N", in order
    QImage m_picture;     // the last one delivered with "picture N"
    // The scripted root window shows the desktop until the overlays are up, then the overlays'
    // look, which lingers for `m_lingeringReads` reads after they are hidden before the screen
    // shows `m_afterOverlays`.
    QImage m_desktop;
    QImage m_overlayLook;
    QImage m_afterOverlays;
    int m_lingeringReads = 0;
    bool m_sawOverlays = false;

    void start()
    {
        WindowSelectionRequest request;
        request.onFinish = [this] {
            m_events << QStringLiteral("finish");
        };
        request.onSelection = [this](quint32 n) {
            m_events << QStringLiteral("select %1").arg(n);
        };
        request.onPictureSelection = [this](quint32 n, const QImage &picture) {
            m_events << QStringLiteral("picture %1").arg(n);
            m_picture = picture;
        };
        WindowSelectionEnvironment environment;
        environment.platform = &m_platform;
        environment.alerts = &m_alerts;
        environment.makeTimer = m_timers.factory();
        environment.freezeDelay = 0ms;
        m_controller = std::make_unique<WindowSelectionOverlayController>(std::move(request), environment);
        m_controller->begin();
    }

    // Starts a selection and waits for its overlays.
    bool startAndShow()
    {
        start();
        return QTest::qWaitFor([&] { return m_controller->windows().size() == 2; }, 5000);
    }

    WindowSelectionView &view(int index) { return *m_controller->windows().at(index); }

    void release(WindowSelectionView &target, QPointF global)
    {
        QTest::mouseRelease(&target, Qt::LeftButton, {}, viewPoint(target, global));
    }

    bool overlaysGone() const
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (dynamic_cast<WindowSelectionView *>(widget) && widget->isVisible())
                return false;
        }
        return true;
    }

private Q_SLOTS:
    void init()
    {
        m_platform = FakePlatform();
        m_platform.screenList = {screenA, screenB};
        m_desktop = QImage(520, 240, QImage::Format_RGB32);
        m_desktop.fill(desktopColor);
        m_overlayLook = m_desktop;
        m_overlayLook.fill(Qt::darkGray);
        m_afterOverlays = m_desktop;
        m_lingeringReads = 0;
        m_sawOverlays = false;
        m_platform.rootImage = m_desktop;
        m_platform.onGrabRootRect = [this] {
            if (!m_controller)
                return;
            if (!m_controller->windows().isEmpty()) {
                m_sawOverlays = true;
                m_platform.rootImage = m_overlayLook;
            } else if (m_sawOverlays) {
                m_platform.rootImage = m_lingeringReads-- > 0 ? m_overlayLook : m_afterOverlays;
            }
        };
        m_platform.windowList = {window(11, {20, 20, 200, 120}, QStringLiteral("Notes")),
                                 window(12, {340, 60, 120, 100}, QStringLiteral("Terminal"))};
        m_alerts = RecordingAlertPresenter();
        m_events.clear();
    }

    void cleanup()
    {
        m_controller.reset();
        QTRY_VERIFY(overlaysGone());
    }

    void nothingToSelectAlertsWithoutOverlays()
    {
        m_platform.windowList = {window(13, {20, 20, 40, 300}, QStringLiteral("Thin"))};
        start();
        QCOMPARE(m_events, QStringList{QStringLiteral("finish")});
        QCOMPARE(m_alerts.messages(), QStringList{QStringLiteral("No window was selected.")});
        QVERIFY(m_controller->windows().isEmpty());
        QVERIFY(m_platform.grabbedRects.isEmpty());
    }

    // Without a compositing manager every screen is frozen before any overlay appears, and each
    // overlay draws over its own screen's image.
    void withoutCompositorOverlaysShowFrozenScreens()
    {
        QList<int> overlaysAtGrab;
        m_platform.onGrabRootRect = [&] {
            overlaysAtGrab << int(m_controller->windows().size());
        };
        QVERIFY(startAndShow());
        QCOMPARE(m_platform.grabbedRects, (QList<QRect>{screenA.rootGeometry, screenB.rootGeometry}));
        QCOMPARE(overlaysAtGrab, (QList<int>{0, 0}));
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(view(i).hostScreen().rootGeometry, (i == 0 ? screenA : screenB).rootGeometry);
            QCOMPARE(view(i).frozenScreen().size(), (i == 0 ? screenA : screenB).rootGeometry.size());
            QVERIFY(!view(i).testAttribute(Qt::WA_TranslucentBackground));
        }
    }

    void withCompositorOverlaysAreTranslucentAtOnce()
    {
        m_platform.compositing = true;
        start();
        QCOMPARE(m_controller->windows().size(), 2);
        QVERIFY(m_platform.grabbedRects.isEmpty());
        QVERIFY(view(0).testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(view(0).frozenScreen().isNull());
    }

    void freezeFailureEndsWithItsAlert()
    {
        m_platform.grabFailure = Error(CaptureError::emptyCapture);
        start();
        QTRY_COMPARE(m_events, QStringList{QStringLiteral("finish")});
        QCOMPARE(m_alerts.messages(), QStringList{Error(CaptureError::emptyCapture).message()});
        QVERIFY(m_controller->windows().isEmpty());
    }

    // The overlay under the pointer holds the keyboard and the pointer.
    void keyOverlayIsTheOneUnderThePointer_data()
    {
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<int>("key");
        QTest::newRow("on A") << onWindow11 << 0;
        QTest::newRow("on B") << onWindow12 << 1;
        QTest::newRow("off every screen") << QPointF(-500, -500) << 0;
    }

    void keyOverlayIsTheOneUnderThePointer()
    {
        QFETCH(QPointF, pointer);
        QFETCH(int, key);
        m_platform.pointer = pointer;
        QVERIFY(startAndShow());
        QCOMPARE(m_controller->keyWindow(), &view(key));
    }

    // Every overlay follows the global pointer on the 1/30 s poll, with or without events.
    void highlightFollowsThePointer()
    {
        m_platform.pointer = onWindow11;
        QVERIFY(startAndShow());
        // Shown: highlighted at once from the pointer.
        QCOMPARE(view(0).highlightedWindow()->id, 11u);
        QCOMPARE(m_timers.running(poll), 2);

        const struct {
            QPointF pointer;
            quint32 expected; // 0: none
            Qt::CursorShape cursor;
        } steps[] = {
            {onWindow12, 12, Qt::PointingHandCursor},
            {onDesktop, 0, Qt::ArrowCursor},
            {onWindow11, 11, Qt::PointingHandCursor},
        };
        for (const auto &step : steps) {
            m_platform.pointer = step.pointer;
            QCOMPARE(m_timers.fire(poll), 2);
            for (int i = 0; i < 2; ++i) {
                const auto &highlighted = view(i).highlightedWindow();
                QCOMPARE(highlighted ? highlighted->id : 0u, step.expected);
                QCOMPARE(view(i).cursor().shape(), step.cursor);
            }
        }
        // Pointer events update the highlight at once.
        QTest::mouseMove(&view(1), viewPoint(view(1), onWindow12));
        QCOMPARE(view(1).highlightedWindow()->id, 12u);
    }

    void clickBeforeArmingSelectsNothing()
    {
        QVERIFY(startAndShow());
        release(view(0), onWindow11);
        QVERIFY(m_events.isEmpty());
        QCOMPARE(view(0).highlightedWindow()->id, 11u);
        QCOMPARE(m_timers.fire(arming), 2);
        release(view(0), onDesktop);
        QVERIFY(m_events.isEmpty());
        QVERIFY(!view(0).highlightedWindow());
        QCOMPARE(m_controller->windows().size(), 2);
    }

    // Once armed, a release on a window ends the selection and then reports the window, once,
    // after the overlays have gone.
    void releaseOnAWindowPicksIt_data()
    {
        QTest::addColumn<bool>("compositing");
        QTest::addColumn<int>("screen");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<quint32>("expected");
        QTest::newRow("translucent, A") << true << 0 << onWindow11 << 11u;
        QTest::newRow("translucent, B") << true << 1 << onWindow12 << 12u;
        QTest::newRow("frozen, A") << false << 0 << onWindow11 << 11u;
        QTest::newRow("frozen, B") << false << 1 << onWindow12 << 12u;
    }

    void releaseOnAWindowPicksIt()
    {
        QFETCH(bool, compositing);
        QFETCH(int, screen);
        QFETCH(QPointF, point);
        QFETCH(quint32, expected);
        m_platform.compositing = compositing;
        QVERIFY(startAndShow());
        m_timers.fire(arming);
        release(view(screen), point);
        QTRY_COMPARE(m_events,
                     (QStringList{QStringLiteral("finish"), QStringLiteral("select %1").arg(expected)}));
        QVERIFY(overlaysGone());
        QVERIFY(!m_controller->keyWindow());
        QCOMPARE(m_timers.running(poll), 0);
    }

    // Where the desktop takes the pictures (a Wayland compositor), the overlays show pictures
    // taken before them, and a pick gives the window as they showed it, whatever the screen
    // shows by then.
    void desktopPicturesGiveTheWindowAsShown_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<quint32>("expected");
        QTest::addColumn<QRect>("rootBounds");
        QTest::newRow("A") << 0 << onWindow11 << 11u << QRect(20, 20, 200, 120);
        QTest::newRow("B") << 1 << onWindow12 << 12u << QRect(340, 60, 120, 100);
    }

    void desktopPicturesGiveTheWindowAsShown()
    {
        QFETCH(int, screen);
        QFETCH(QPointF, point);
        QFETCH(quint32, expected);
        QFETCH(QRect, rootBounds);
        m_platform.compositing = true;
        m_platform.desktopTakesPictures = true;
        m_platform.onGrabRootRect = nullptr;
        QImage shown(m_desktop.size(), QImage::Format_RGB32);
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x)
                shown.setPixel(x, y, qRgb(x % 256, y, (x / 256) * 100));
        }
        m_platform.rootImage = shown;
        QVERIFY(startAndShow());
        QCOMPARE(m_platform.picturedRects, (QList<QRect>{screenA.rootGeometry, screenB.rootGeometry}));
        QVERIFY(!view(screen).frozenScreen().isNull());
        m_platform.rootImage.fill(Qt::black);
        m_timers.fire(arming);
        release(view(screen), point);
        QTRY_COMPARE(m_events,
                     (QStringList{QStringLiteral("finish"), QStringLiteral("picture %1").arg(expected)}));
        QVERIFY(overlaysGone());
        QCOMPARE(m_picture.convertToFormat(QImage::Format_RGB32), shown.copy(rootBounds));
        QCOMPARE(m_picture.devicePixelRatio(), 1.0);
        // Nothing else was read of the screen.
        QCOMPARE(m_platform.picturedRects.size(), 2);
        QVERIFY(m_platform.grabbedRects.isEmpty());
        QVERIFY(m_platform.grabbedWindows.isEmpty());
    }

    // Where the desktop picks the window in its own dialog, no overlay appears: what the user chose
    // there is delivered, closing the dialog ends the selection quietly, a failure is shown.
    void desktopDialogPicksTheWindow_data()
    {
        QTest::addColumn<int>("outcome"); // 0: a picture, 1: the dialog closed, 2: a failure
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("alerts");
        QTest::newRow("picked") << 0 << QStringList{"finish", "picture 0"} << QStringList{};
        QTest::newRow("dialog closed") << 1 << QStringList{"finish"} << QStringList{};
        QTest::newRow("failed") << 2 << QStringList{"finish"}
                                << QStringList{Error(CaptureError::emptyCapture).message()};
    }

    void desktopDialogPicksTheWindow()
    {
        QFETCH(int, outcome);
        QFETCH(QStringList, events);
        QFETCH(QStringList, alerts);
        QImage chosen(64, 48, QImage::Format_RGB32);
        chosen.fill(Qt::magenta);
        m_platform.compositing = true;
        m_platform.desktopTakesPictures = true;
        m_platform.traits.desktopPicksWindow = true;
        m_platform.screenList = {FakePlatform::makeScreen({0, 0, 320, 240}, {0, 0, 640, 480}, 2.0, 1)};
        const Expected<QImage> answers[] = {chosen, Error(CancelledError::cancelled),
                                            Error(CaptureError::emptyCapture)};
        m_platform.pickedWindow = answers[outcome];
        start();
        QTRY_COMPARE(m_events, events);
        QCOMPARE(m_platform.windowPicks, 1);
        QCOMPARE(m_alerts.messages(), alerts);
        QVERIFY(m_controller->windows().isEmpty());
        QVERIFY(m_platform.picturedRects.isEmpty());
        if (outcome == 0) {
            QCOMPARE(m_picture.devicePixelRatio(), 2.0);
            chosen.setDevicePixelRatio(2.0);
            QCOMPARE(m_picture, chosen);
        }
    }

    // A window that appeared after the selection began is not highlighted, but a click picks it.
    void releaseConsultsAFreshWindowList()
    {
        QVERIFY(startAndShow());
        m_timers.fire(arming);
        m_platform.windowList.prepend(
            window(14, {100, 180, 100, 50}, QStringLiteral("New"))); // global (100, 10)
        m_platform.pointer = QPointF(150, 30);
        m_timers.fire(poll);
        QVERIFY(!view(0).highlightedWindow());
        release(view(0), QPointF(150, 30));
        QTRY_COMPARE(m_events, (QStringList{QStringLiteral("finish"), QStringLiteral("select 14")}));
    }

    void escapeOnAnyScreenClosesAll_data()
    {
        QTest::addColumn<int>("screen");
        QTest::newRow("A") << 0;
        QTest::newRow("B") << 1;
    }

    void escapeOnAnyScreenClosesAll()
    {
        QFETCH(int, screen);
        QVERIFY(startAndShow());
        QPointer<WindowSelectionView> other = &view(1 - screen);
        QTest::keyClick(&view(screen), Qt::Key_Escape);
        QCOMPARE(m_events, QStringList{QStringLiteral("finish")});
        QVERIFY(overlaysGone());
        QVERIFY(!m_controller->keyWindow());
        QTRY_VERIFY(!other);
        m_controller->close();
        QCOMPARE(m_events, QStringList{QStringLiteral("finish")});
    }

    void otherKeysDoNothing()
    {
        QVERIFY(startAndShow());
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Q, Qt::Key_Backspace})
            QTest::keyClick(&view(0), key);
        QVERIFY(m_events.isEmpty());
        QCOMPARE(m_controller->windows().size(), 2);
        QVERIFY(view(0).isVisible());
    }

    void destroyedWhileOpenClosesSilently()
    {
        QVERIFY(startAndShow());
        m_controller.reset();
        QVERIFY(overlaysGone());
        QVERIFY(m_events.isEmpty());
    }

    // Without a compositor the window is read from the screen: the pick is reported only once the
    // screen no longer shows the overlay and has settled.
    void pickWaitsUntilTheScreenIsRepainted_data()
    {
        QTest::addColumn<bool>("asBefore"); // repainted as it was, or with new content
        QTest::newRow("as before the overlays") << true;
        QTest::newRow("with new content") << false;
    }

    void pickWaitsUntilTheScreenIsRepainted()
    {
        QFETCH(bool, asBefore);
        QVERIFY(startAndShow());
        m_timers.fire(arming);
        m_lingeringReads = 2;
        if (!asBefore)
            m_afterOverlays.fill(Qt::darkGreen);
        release(view(0), onWindow11);
        QVERIFY(m_events.isEmpty());
        QTRY_COMPARE(m_events, (QStringList{QStringLiteral("finish"), QStringLiteral("select 11")}));
        // Two screens frozen, the overlay read at the release, two reads while it lingers, then
        // one read as before, or two equal reads of the new content.
        QCOMPARE(m_platform.grabbedRects.size(), 2 + 1 + 2 + (asBefore ? 1 : 2));
        QCOMPARE(m_platform.grabbedRects.last(), QRect(20, 20, 200, 120));
    }

    // What a frozen overlay shows: the dimmed screen, the highlighted window lighter and outlined
    // in the accent colour, and its label.
    void highlightPixels()
    {
        m_platform.pointer = onWindow11;
        QVERIFY(startAndShow());
        const QImage image = render(view(0));
        const QColor dimmed = over(Qt::black, 0.22, desktopColor);
        const QColor lit = over(Qt::white, 0.12, dimmed);
        // The window spans view (20..220, 20..140); its label starts at (28, 28).
        QVERIFY(near(image.pixel(5, 5), dimmed));
        QVERIFY(near(image.pixel(250, 200), dimmed));
        QVERIFY(near(image.pixel(120, 120), lit));
        for (const QPoint edge : {QPoint(21, 80), QPoint(218, 80), QPoint(120, 21), QPoint(120, 138)})
            QVERIFY2(near(image.pixel(edge), accentBlue()),
                     qPrintable(QStringLiteral("outline at %1,%2").arg(edge.x()).arg(edge.y())));
        QVERIFY(near(image.pixel(24, 80), lit));

        const QFontMetricsF metrics(WindowHighlightStyle::labelFont());
        const WindowHighlightLayout layout = layoutWindowHighlight(
            QRectF(20, 100, 200, 120), screenA.frame,
            QSizeF(metrics.horizontalAdvance(QStringLiteral("Notes")), metrics.height()));
        QCOMPARE(layout.label.topLeft(), QPointF(28, 28));
        const QColor labelFill = over(accentBlue(), 0.92, lit);
        // The label's padding left of the text, and white text inside the text rectangle.
        QVERIFY(near(image.pixel(QPointF(layout.label.left() + 4, layout.label.center().y()).toPoint()),
                     labelFill));
        QVERIFY(near(image.pixel(layout.label.bottomRight().toPoint() + QPoint(4, 4)), lit));
        int white = 0;
        const QRect text = layout.text.toAlignedRect();
        for (int y = text.top(); y <= text.bottom(); ++y) {
            for (int x = text.left(); x <= text.right(); ++x)
                white += qRed(image.pixel(x, y)) > 235 && qGreen(image.pixel(x, y)) > 235 ? 1 : 0;
        }
        QVERIFY2(white > 10, qPrintable(QString::number(white)));
        // The other screen outlines nothing of window 11 but is dimmed the same way.
        QVERIFY(near(render(view(1)).pixel(150, 130), dimmed));
    }

    // A title wider than a narrow window is clipped at the text rectangle, not elided: the label
    // shows the title's first letters exactly as a wide window's label does.
    void narrowWindowLabelShowsTheTitlesStart()
    {
        const QString title = QStringLiteral("Wide title of a narrow window");
        m_platform.windowList = {window(11, {20, 20, 41, 120}, title),
                                 window(12, {100, 20, 200, 120}, title)};
        m_platform.pointer = QPointF(40, 160);
        QVERIFY(startAndShow());
        QCOMPARE(view(0).highlightedWindow()->id, 11u);
        const QImage narrow = render(view(0));
        m_platform.pointer = QPointF(200, 160);
        QCOMPARE(m_timers.fire(poll), 2);
        QCOMPARE(view(0).highlightedWindow()->id, 12u);
        const QImage wide = render(view(0));

        const QFontMetricsF metrics(WindowHighlightStyle::labelFont());
        const QSizeF textSize(metrics.horizontalAdvance(title), metrics.height());
        const QRect narrowText =
            layoutWindowHighlight(QRectF(20, 100, 41, 120), screenA.frame, textSize).text.toAlignedRect();
        const QRect wideText =
            layoutWindowHighlight(QRectF(100, 100, 200, 120), screenA.frame, textSize).text.toAlignedRect();
        QCOMPARE(narrowText.width(), 25);
        // The columns over the narrow window itself (the label reaches past its right edge).
        const QSize shown(20, narrowText.height());
        const QImage start = narrow.copy(QRect(narrowText.topLeft(), shown));
        int white = 0;
        for (int y = 0; y < start.height(); ++y) {
            for (int x = 0; x < start.width(); ++x)
                white += qRed(start.pixel(x, y)) > 235 && qGreen(start.pixel(x, y)) > 235 ? 1 : 0;
        }
        QVERIFY2(white > 10, qPrintable(QString::number(white)));
        QVERIFY(start == wide.copy(QRect(wideText.topLeft(), shown)));
    }

    // With a compositor the overlay itself is translucent: black at 0.22, and over the window
    // white at 0.12 on top of that.
    void translucentOverlayPixels()
    {
        m_platform.compositing = true;
        m_platform.pointer = onWindow11;
        start();
        const QImage image = render(view(0));
        QCOMPARE(qAlpha(image.pixel(5, 5)), qRound(0.22 * 255));
        QCOMPARE(qRed(image.pixel(5, 5)), 0);
        const double alpha = 0.12 + 0.22 * (1 - 0.12);
        QVERIFY(std::abs(qAlpha(image.pixel(120, 120)) - qRound(alpha * 255)) <= 1);
        QVERIFY(std::abs(qRed(image.pixel(120, 120)) - qRound(0.12 * 255 / alpha)) <= 2);
        QVERIFY(near(image.pixel(21, 80), accentBlue()));
    }
};

QTEST_MAIN(WindowSelectionTest)
#include "tst_window_selection.moc"
