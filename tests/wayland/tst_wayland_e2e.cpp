// Lumisnap in a Wayland session, as a user meets it: a headless compositor with Xwayland and the
// screenshot portal (scripts/with-wayland), a native Wayland window showing a known picture full
// screen, and above it a window on Xwayland showing another. The program is driven through its
// command line, and the drag comes through XTest into Xwayland.

#include "platform/wayland/virtual_pointer.h"
#include "support/desktop.h"
#include "support/lumisnap_session.h"
#include "support/wayland.h"
#include "sway.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QUrl>

using namespace lumisnap;
using namespace lumisnap::testing;

namespace {

// The second screen's pixels per point in sessions with two screens (see tests/wayland).
constexpr int finestScale = 2;

// Where this test's Xwayland window shows its picture (which continues no other).
const QRect xwaylandRect(1200, 300, 400, 300);
constexpr int xwaylandTint = 50;

QStringList pointerAt(QPoint p)
{
    return {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
}

// Where `needle` shows whole in `haystack`; none when it does not.
std::optional<QPoint> findPicture(const QImage &haystack, const QImage &needle)
{
    const QRgb first = needle.pixel(0, 0);
    for (int y = 0; y + needle.height() <= haystack.height(); ++y) {
        for (int x = 0; x + needle.width() <= haystack.width(); ++x) {
            if (haystack.pixel(x, y) == first &&
                haystack.copy(x, y, needle.width(), needle.height()) == needle)
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

// The middle of the button that GNOME fills with its accent blue (a dialog's suggested action):
// the rows of `shown` where at least 20 pixels in a row have that one colour; none when no row
// has. A pattern never repeats a pixel in a row.
std::optional<QPoint> suggestedButton(const QImage &shown)
{
    const auto isAccent = [](QRgb c) {
        return std::abs(qRed(c) - 0x35) < 8 && std::abs(qGreen(c) - 0x84) < 8 &&
               std::abs(qBlue(c) - 0xe4) < 8;
    };
    QRect button;
    for (int y = 0; y < shown.height(); ++y) {
        int run = 0;
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb c = shown.pixel(x, y);
            run = isAccent(c) && x > 0 && c == shown.pixel(x - 1, y) ? run + 1 : 0;
            if (run >= 20)
                button |= QRect(x - run, y, run + 1, 1);
        }
    }
    if (button.isNull())
        return std::nullopt;
    return button.center();
}

// Everything the portal or the compositor could leave behind: the wlroots portal writes
// /tmp/out.png, GNOME's into the session's HOME.
QStringList picturesLeftBehind()
{
    return picturesUnder(qEnvironmentVariable("HOME")) + (QFile::exists(QStringLiteral("/tmp/out.png"))
                                                              ? QStringList{QStringLiteral("/tmp/out.png")}
                                                              : QStringList{});
}

// One answer of the screenshot portal, asked directly over the session bus.
class PortalScreenshot : public QObject {
    Q_OBJECT
public:
    std::optional<uint> response;
    QString uri;

    // Asks without a dialog; false when the portal does not take the request.
    bool request()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        const QString token = QStringLiteral("lumisnap_test");
        // The request's object path is known before the call: listen there first.
        const QString sender = bus.baseService().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
        if (!bus.connect(QString(), path, QStringLiteral("org.freedesktop.portal.Request"),
                         QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap))))
            return false;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"),
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Screenshot"), QStringLiteral("Screenshot"));
        call << QString()
             << QVariantMap{{QStringLiteral("handle_token"), token}, {QStringLiteral("interactive"), false}};
        return bus.call(call).type() == QDBusMessage::ReplyMessage;
    }

private Q_SLOTS:
    void onResponse(uint code, const QVariantMap &results)
    {
        response = code;
        uri = results.value(QStringLiteral("uri")).toString();
    }
};

// A desktop notification server on the session bus that keeps what it is asked to show.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList summaries;
    QStringList bodies;

    bool start()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                  QDBusConnection::ExportAllSlots) &&
               bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

public Q_SLOTS:
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int)
    {
        summaries << summary;
        bodies << body;
        return uint(summaries.size());
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
};

} // namespace

class WaylandEndToEndTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<NativeWaylandWindow> m_native;
    std::unique_ptr<PatternWindow> m_xwayland;
    QImage m_screen; // what the whole screen shows
    // For the window pick: a terminal (native Wayland) and a managed window on Xwayland, tiled
    // beside the native window, which leaves full screen for them.
    QProcess m_foot;
    std::unique_ptr<PatternWindow> m_tiledXwayland;
    // The windows that Capture Window picks on KWin.
    std::unique_ptr<NativeWaylandWindow> m_pickedNative;
    std::unique_ptr<PatternWindow> m_pickedXwayland;
    std::unique_ptr<VirtualPointer> m_pointerDevice;
    // Sessions with a second screen (with-wayland --second-output): a window on Xwayland covering
    // it, whose picture the compositor scales to that screen's pixels.
    std::unique_ptr<PatternWindow> m_secondScreenWindow;

    static bool twoScreens() { return QGuiApplication::screens().size() > 1; }
    // The compositor's picture of `rect` (root coordinates) as the program should capture it. Its
    // screen copy gives each screen at its own resolution. The portal's picture (grim's, in a
    // wlroots session) shows the whole desktop at the finest scale of all its screens, the first
    // one's pixels already resampled to it: there, the same rectangle cut from that picture.
    static std::optional<QImage> expectedPictureOf(const QRect &rect)
    {
        if (qEnvironmentVariable("LUMISNAP_WAYLAND_CAPTURE") != QLatin1String("portal"))
            return compositorPictureOfRect(rect);
        const std::optional<QImage> desktop = compositorPicture();
        if (!desktop)
            return std::nullopt;
        return desktop->copy(QRect(rect.topLeft() * finestScale, rect.size() * finestScale));
    }
    static QRect secondScreenRect() { return QGuiApplication::screens().value(1)->geometry(); }

    // What the first screen shows, alone where there are two.
    static std::optional<QImage> firstScreenPicture()
    {
        return twoScreens() ? compositorPictureOfOutput(QStringLiteral("HEADLESS-1")) : compositorPicture();
    }

    // Takes an area capture with a drag from `from` to `to` (root coordinates) in a session of its
    // own, and returns the saved picture; a null image after a failed check.
    QImage dragAreaCapture(QPoint from, QPoint to)
    {
        QImage saved;
        [&] {
            const auto session = newSession();
            QVERIFY(session->startInstance());
            QVERIFY(xdotool(pointerAt(from)));
            const auto pointerScreen = [&] {
                return compositorPictureOfRect(QGuiApplication::screenAt(from)->geometry());
            };
            const std::optional<QImage> before = pointerScreen();
            QVERIFY(before);
            const LumisnapSession::Result area = session->run({QStringLiteral("area")});
            QVERIFY2(area.exitCode == 0, area.err.constData());
            // The overlay is up once that screen shows its crosshair and loupe.
            QVERIFY2(waitUntil([&] {
                         const std::optional<QImage> now = pointerScreen();
                         return now && *now != *before;
                     }),
                     session->instanceLog().constData());
            QVERIFY(xdotool(pointerAt(from) << QStringLiteral("mousedown") << QStringLiteral("1")));
            QVERIFY(xdotool(pointerAt((from + to) / 2)));
            QVERIFY(xdotool(pointerAt(to)));
            QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
            QVERIFY2(waitUntil([&] { return session->run({QStringLiteral("tray")}).exitCode == 0; }),
                     session->instanceLog().constData());
            QCOMPARE(session->run({QStringLiteral("quit")}).exitCode, 0);
            QVERIFY(session->waitForInstanceToEnd());
            const QStringList files = session->waitForFiles(session->downloads(), 1);
            QCOMPARE(files.size(), 1);
            saved = pixelsOf(QImage(files.first()));
        }();
        return saved;
    }

    bool openTiledWindows()
    {
        if (!swaymsg({QStringLiteral("[shell=\"xdg_shell\"]"), QStringLiteral("fullscreen"),
                      QStringLiteral("disable")}))
            return false;
        m_foot.start(QStringLiteral("foot"), {QStringLiteral("sh"), QStringLiteral("-c"),
                                              QStringLiteral("seq 1000 1100; exec sleep 600")});
        m_tiledXwayland = std::make_unique<PatternWindow>(pattern(QSize(640, 1080), 170));
        m_tiledXwayland->show();
        const auto listed = [](const char *shell) {
            return !swayWindowRect([shell](const QJsonObject &node) {
                        return node.value(QLatin1String("shell")) == QLatin1String(shell) &&
                               node.value(QLatin1String("app_id")) != QLatin1String("tst_wayland_e2e") &&
                               node.value(QLatin1String("visible")).toBool();
                    }).isNull();
        };
        return waitUntil([&] {
                   return listed("xwayland") && listed("xdg_shell") && m_foot.state() == QProcess::Running;
               }) &&
               waitUntilStill([] { return compositorPicture(); });
    }

    // A session of the program on the platform it chooses itself (this test runs on xcb).
    std::unique_ptr<LumisnapSession> newSession() const
    {
        auto session = std::make_unique<LumisnapSession>(QStringLiteral(LUMISNAP_EXECUTABLE));
        QProcessEnvironment environment = session->environment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        session->setEnvironment(environment);
        return session;
    }

    QImage screenWithXwaylandTint(int tint) const
    {
        QImage screen = m_screen;
        const QImage window = pattern(xwaylandRect.size(), tint, xwaylandRect.topLeft());
        for (int y = 0; y < window.height(); ++y)
            std::memcpy(screen.scanLine(xwaylandRect.y() + y) + xwaylandRect.x() * 4, window.constScanLine(y),
                        size_t(window.width()) * 4);
        return screen;
    }

    bool compositorShows(const QImage &expected) const
    {
        const std::optional<QImage> picture = firstScreenPicture();
        return picture && *picture == expected;
    }

    // The area overlay is up once the screen no longer shows what it showed (the overlay draws
    // its crosshair and loupe at the pointer over the frozen picture).
    bool overlayUp(const QImage &shown) const
    {
        const std::optional<QImage> picture = firstScreenPicture();
        return picture && *picture != shown;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!waylandCompositor().isEmpty(), "run me through scripts/with-wayland");
        const QSize size = QGuiApplication::primaryScreen()->size();
        m_screen = pattern(size);
        m_native = std::make_unique<NativeWaylandWindow>(QCoreApplication::applicationFilePath(), 0);
        QVERIFY(m_native->isRunning());
        m_xwayland = std::make_unique<PatternWindow>(
            pattern(xwaylandRect.size(), xwaylandTint, xwaylandRect.topLeft()),
            Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
        m_xwayland->setGeometry(xwaylandRect);
        // A window with an alpha channel (painted opaque) gets no shadow from GNOME Shell.
        m_xwayland->setAttribute(Qt::WA_TranslucentBackground);
        m_xwayland->show();
        m_screen = screenWithXwaylandTint(xwaylandTint);
        if (twoScreens()) {
            const QRect second = secondScreenRect();
            m_secondScreenWindow =
                std::make_unique<PatternWindow>(pattern(second.size(), 120, second.topLeft()),
                                                Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
            // Not all of it: the program's overlay must show and take the pointer below it.
            m_secondScreenWindow->setGeometry(second.adjusted(0, 0, 0, -second.height() / 4));
            m_secondScreenWindow->show();
        }
        QVERIFY2(waitUntil([&] { return compositorShows(m_screen); }, std::chrono::seconds(60)),
                 m_native->log().constData());
        if (twoScreens()) {
            // Up once the second screen shows the window's picture, and still.
            QVERIFY(waitUntil([] {
                const std::optional<QImage> shown = compositorPictureOfOutput(QStringLiteral("HEADLESS-2"));
                return shown && shown->pixel(shown->width() / 2, shown->height() / 2) !=
                                    shown->pixel(shown->width() / 4, shown->height() / 4);
            }));
            QVERIFY(waitUntilStill([] { return compositorPicture(); }));
        }
    }

    void cleanupTestCase()
    {
        m_tiledXwayland.reset();
        m_pickedNative.reset();
        m_pickedXwayland.reset();
        m_secondScreenWindow.reset();
        m_pointerDevice.reset();
        if (m_foot.state() != QProcess::NotRunning) {
            m_foot.kill();
            m_foot.waitForFinished();
        }
        m_xwayland.reset();
        m_native.reset();
    }

    // The session alone, where no portal runs (KWin): it shows both windows as they are.
    void sessionShowsBothWindows() { QVERIFY(compositorShows(m_screen)); }

    // The session itself: its portal gives the picture its compositor shows, and leaves a file.
    void portalGivesTheCompositorsPicture()
    {
        PortalScreenshot portal;
        QVERIFY(portal.request());
        QVERIFY(waitUntil([&] { return portal.response.has_value(); }));
        QCOMPARE(*portal.response, 0u);
        const QString file = QUrl(portal.uri).toLocalFile();
        QVERIFY2(QFile::exists(file), qPrintable(portal.uri));
        const QImage picture = pixelsOf(QImage(file));
        QFile::remove(file);
        QVERIFY(picture == m_screen);
    }

    void fullScreenEqualsTheCompositorsPicture()
    {
        const QStringList before = picturesLeftBehind();
        const auto session = newSession();
        const QString file = QDir(session->home()).filePath(QStringLiteral("full.png"));
        const LumisnapSession::Result full =
            session->run({QStringLiteral("full"), QStringLiteral("-o"), file});
        QVERIFY2(full.exitCode == 0, full.err.constData());
        const QImage saved = pixelsOf(QImage(file));
        QCOMPARE(saved.size(), m_screen.size());
        QVERIFY(saved == m_screen);
        QVERIFY(compositorShows(m_screen)); // the screen stood still meanwhile
        // No copy of the screen stays anywhere.
        QCOMPARE(picturesLeftBehind(), before);
    }

    void areaDragSavesExactlyTheDraggedRectangle()
    {
        const auto session = newSession();
        QVERIFY(session->startInstance());
        QVERIFY(xdotool(pointerAt({700, 700})));
        const LumisnapSession::Result area = session->run({QStringLiteral("area")});
        QVERIFY2(area.exitCode == 0, area.err.constData());
        QVERIFY2(waitUntil([&] { return overlayUp(m_screen); }), session->instanceLog().constData());

        // What is on screen changes; the capture keeps the screen as it was.
        m_xwayland->setImage(pattern(xwaylandRect.size(), 97, xwaylandRect.topLeft()));

        // From the native window's picture into the Xwayland window's.
        QVERIFY(xdotool(pointerAt({1000, 200}) << QStringLiteral("mousedown") << QStringLiteral("1")));
        QVERIFY(xdotool(pointerAt({1200, 350})));
        QVERIFY(xdotool(pointerAt({1400, 500})));
        QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        // The release ends the selection with a capture, which waits in the tray for its autosave;
        // quitting saves it at once.
        QVERIFY2(waitUntil([&] { return session->run({QStringLiteral("tray")}).exitCode == 0; }),
                 session->instanceLog().constData());
        const LumisnapSession::Result quit = session->run({QStringLiteral("quit")});
        QVERIFY2(quit.exitCode == 0, quit.err.constData());
        QVERIFY(session->waitForInstanceToEnd());
        const QStringList files = session->waitForFiles(session->downloads(), 1);
        QCOMPARE(files.size(), 1);
        const QImage saved = pixelsOf(QImage(files.first()));
        const QRect dragged(QPoint(1000, 200), QPoint(1399, 499));
        QCOMPARE(saved.size(), dragged.size());
        QVERIFY(saved == m_screen.copy(dragged));
        m_xwayland->setImage(pattern(xwaylandRect.size(), xwaylandTint, xwaylandRect.topLeft()));
        QVERIFY(waitUntil([&] { return compositorShows(m_screen); }));
    }

    void escapeCancels()
    {
        const auto session = newSession();
        QVERIFY(session->startInstance());
        QVERIFY(xdotool(pointerAt({700, 700})));
        QCOMPARE(session->run({QStringLiteral("area")}).exitCode, 0);
        QVERIFY2(waitUntil([&] { return overlayUp(m_screen); }), session->instanceLog().constData());
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QVERIFY(waitUntil([&] { return compositorShows(m_screen); }));
        // Nothing was captured.
        const LumisnapSession::Result tray = session->run({QStringLiteral("tray")});
        QCOMPARE(tray.exitCode, 1);
        QVERIFY2(tray.err.contains("no recent captures"), tray.err.constData());
        QCOMPARE(session->run({QStringLiteral("quit")}).exitCode, 0);
        QVERIFY(session->waitForInstanceToEnd());
        QVERIFY(QDir(session->downloads()).entryList(QDir::Files).isEmpty());
    }

    // Two screens, the second at twice the pixels per point (with-wayland --second-output
    // 1920x1080@2): `lumisnap full -o` on each is the compositor's own picture of that screen
    // (through the screen copy, `grim -o` of it, at its own resolution). The program's root
    // coordinates are the compositor's logical ones.
    void eachScreenAtItsOwnResolution_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("screen");
        QTest::newRow("first screen, 1 pixel per point") << QStringLiteral("HEADLESS-1") << 0;
        QTest::newRow("second screen, 2 pixels per point") << QStringLiteral("HEADLESS-2") << 1;
    }

    void eachScreenAtItsOwnResolution()
    {
        QFETCH(QString, output);
        QFETCH(int, screen);
        QVERIFY2(twoScreens(), "run me with with-wayland --second-output");
        const QRect rect = QGuiApplication::screens().value(screen)->geometry();
        const std::optional<QImage> expected = expectedPictureOf(rect);
        QVERIFY(expected);
        if (qEnvironmentVariableIsEmpty("LUMISNAP_WAYLAND_CAPTURE"))
            QVERIFY(*expected == compositorPictureOfOutput(output));
        const auto session = newSession();
        QVERIFY(xdotool(pointerAt(rect.center())));
        const QString file = QDir(session->home()).filePath(QStringLiteral("full.png"));
        const LumisnapSession::Result full =
            session->run({QStringLiteral("full"), QStringLiteral("-o"), file});
        QVERIFY2(full.exitCode == 0, full.err.constData());
        const QImage saved = pixelsOf(QImage(file));
        QCOMPARE(saved.size(), expected->size());
        QVERIFY(saved == *expected);
    }

    // A drag inside the scaled screen, and drags that cross from one screen into the other (a
    // drag stays on the screen where it began): the saved picture is the compositor's own picture
    // of the rectangle selected there, at that screen's resolution.
    void areaDragOnTwoScreens_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("selected"); // root coordinates
        QTest::newRow("inside the scaled screen")
            << QPoint(2000, 500) << QPoint(2300, 200) << QRect(2000, 200, 300, 300);
        QTest::newRow("from the scaled screen into the first")
            << QPoint(2100, 480) << QPoint(1700, 250) << QRect(1920, 250, 180, 230);
        QTest::newRow("from the first screen into the scaled one")
            << QPoint(1700, 200) << QPoint(2100, 450) << QRect(1700, 200, 220, 250);
    }

    void areaDragOnTwoScreens()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QRect, selected);
        QVERIFY2(twoScreens(), "run me with with-wayland --second-output");
        const std::optional<QImage> expected = expectedPictureOf(selected);
        QVERIFY(expected);
        const QImage saved = dragAreaCapture(from, to);
        QVERIFY(!saved.isNull());
        QCOMPARE(saved.size(), expected->size());
        QVERIFY(saved == *expected);
    }

    // On sway, Capture Window lists the compositor's windows, native Wayland ones and Xwayland's:
    // the one clicked is saved exactly as the compositor shows it.
    void windowPickSavesTheWindowAsTheCompositorShowsIt_data()
    {
        QTest::addColumn<QString>("shell");
        QTest::newRow("native Wayland (foot)") << QStringLiteral("xdg_shell");
        QTest::newRow("Xwayland") << QStringLiteral("xwayland");
    }

    void windowPickSavesTheWindowAsTheCompositorShowsIt()
    {
        QFETCH(QString, shell);
        if (!m_pointerDevice)
            QVERIFY(m_pointerDevice = VirtualPointer::connect());
        if (m_foot.state() == QProcess::NotRunning)
            QVERIFY(openTiledWindows());
        const std::optional<QImage> shown = compositorPicture();
        QVERIFY(shown);
        const QRect rect = swayWindowRect([&](const QJsonObject &node) {
            return node.value(QLatin1String("shell")).toString() == shell &&
                   (shell != QLatin1String("xdg_shell") ||
                    node.value(QLatin1String("app_id")) == QLatin1String("foot"));
        });
        QVERIFY2(rect.width() > 100 && rect.height() > 100, qPrintable(shell));
        // The wlroots portal's pictures show the pointer: it waits on the full-screen window
        // (neither of the two) while the overlay freezes the screen.
        const QRect elsewhere = swayWindowRect([](const QJsonObject &node) {
            return node.value(QLatin1String("shell")) == QLatin1String("xdg_shell") &&
                   node.value(QLatin1String("app_id")) != QLatin1String("foot");
        });
        QVERIFY(!elsewhere.isNull() && !elsewhere.intersects(rect));

        const auto session = newSession();
        QVERIFY(session->startInstance());
        // Below the window on Xwayland that stays above everything (it is override-redirect).
        QVERIFY(swayPointerAt(QPoint(elsewhere.left() + 40, elsewhere.bottom() - 40)));
        const LumisnapSession::Result window = session->run({QStringLiteral("window")});
        QVERIFY2(window.exitCode == 0, window.err.constData());
        QVERIFY2(waitUntil([&] { return overlayUp(*shown); }), session->instanceLog().constData());
        QVERIFY(swayPointerAt(QPoint(rect.left() + 40, rect.bottom() - 40)));
        // A click before the overlay is armed picks nothing: click until the overlay (the one
        // full-screen window) has gone. Later clicks land on the windows: the picture of the
        // screen may change (a terminal's cursor shows the focus).
        const auto overlayListed = [] {
            return !swayWindowRect([](const QJsonObject &node) {
                        return node.value(QLatin1String("fullscreen_mode")).toInt() > 0;
                    }).isNull();
        };
        QVERIFY(waitUntil(overlayListed));
        bool clicked = true;
        QVERIFY2(waitUntil([&] {
                     clicked = clicked && swayClick();
                     return !clicked ||
                            waitUntil([&] { return !overlayListed(); }, std::chrono::milliseconds(500));
                 }),
                 session->instanceLog().constData());
        QVERIFY(clicked);
        // Quitting saves the new capture.
        QCOMPARE(session->run({QStringLiteral("quit")}).exitCode, 0);
        QVERIFY(session->waitForInstanceToEnd());
        const QStringList files = session->waitForFiles(session->downloads(), 1);
        QCOMPARE(files.size(), 1);
        const QImage saved = pixelsOf(QImage(files.first()));
        QCOMPARE(saved.size(), rect.size());
        QVERIFY(saved == shown->copy(rect));
    }

    // On KWin, Capture Window lists KWin's windows and shows them in its overlay as on X11: a
    // native Wayland window and a managed Xwayland window, each where KWin put it, are picked
    // through XTest into the overlay and saved exactly as KWin shows them.
    void kwinWindowPickSavesTheWindowAsKWinShowsIt_data()
    {
        QTest::addColumn<bool>("native");
        QTest::newRow("native Wayland") << true;
        QTest::newRow("Xwayland") << false;
    }

    void kwinWindowPickSavesTheWindowAsKWinShowsIt()
    {
        QFETCH(bool, native);
        QVERIFY2(waylandCompositor() == QLatin1String("kwin"), "run me in a KWin session");
        // Both windows at once, each placed by KWin: a pick must tell them apart.
        const QImage nativeContent = pattern(QSize(400, 300), 120);
        const QImage xwaylandContent = pattern(QSize(360, 240), 170);
        if (!m_pickedNative) {
            m_pickedNative = std::make_unique<NativeWaylandWindow>(QCoreApplication::applicationFilePath(),
                                                                   120, nativeContent.size());
            m_pickedXwayland = std::make_unique<PatternWindow>(xwaylandContent);
            // Apart from the native window, which KWin centres, and from the override-redirect one.
            m_pickedXwayland->setGeometry(QRect(QPoint(150, 650), xwaylandContent.size()));
            m_pickedXwayland->show();
        }
        QVERIFY(m_pickedNative->isRunning());
        std::optional<QImage> shown;
        std::optional<QPoint> nativeAt, xwaylandAt;
        QVERIFY2(waitUntil([&] {
                     return (shown = compositorPicture()) &&
                            (nativeAt = findPicture(*shown, nativeContent)) &&
                            (xwaylandAt = findPicture(*shown, xwaylandContent));
                 }),
                 m_pickedNative->log().constData());
        QVERIFY(waitUntilStill([&] { return shown = compositorPicture(); }));
        const QRect rect =
            native ? QRect(*nativeAt, nativeContent.size()) : QRect(*xwaylandAt, xwaylandContent.size());
        QVERIFY(findPicture(*shown, native ? nativeContent : xwaylandContent) == rect.topLeft());

        const auto session = newSession();
        QVERIFY(session->startInstance());
        QVERIFY(xdotool(pointerAt(QPoint(5, 5))));
        const LumisnapSession::Result window = session->run({QStringLiteral("window")});
        QVERIFY2(window.exitCode == 0, window.err.constData());
        QVERIFY2(waitUntil([&] { return overlayUp(*shown); }), session->instanceLog().constData());
        QVERIFY(xdotool(pointerAt(rect.center())));
        // A click before the overlay is armed picks nothing: click until there is a capture.
        bool clicked = true;
        QVERIFY2(waitUntil([&] {
                     clicked = clicked && xdotool({QStringLiteral("click"), QStringLiteral("1")});
                     return !clicked ||
                            waitUntil([&] { return session->run({QStringLiteral("tray")}).exitCode == 0; },
                                      std::chrono::milliseconds(500));
                 }),
                 session->instanceLog().constData());
        QVERIFY(clicked);
        // Quitting saves the new capture.
        QCOMPARE(session->run({QStringLiteral("quit")}).exitCode, 0);
        QVERIFY(session->waitForInstanceToEnd());
        const QStringList files = session->waitForFiles(session->downloads(), 1);
        QCOMPARE(files.size(), 1);
        const QImage saved = pixelsOf(QImage(files.first()));
        QCOMPARE(saved.size(), rect.size());
        QVERIFY(saved == shown->copy(rect));
    }

    // On GNOME, Capture Window hands over to the desktop's screenshot dialog, where the user
    // chooses the current window and shares its picture: the capture is that window exactly as
    // it draws itself and as the compositor shows it. The dialog is answered through Mutter's
    // remote desktop input, as a user's keyboard and mouse would.
    void desktopDialogPickSavesTheFocusedWindow()
    {
        QVERIFY2(waylandCompositor() == QLatin1String("gnome"), "run me in a GNOME session");
        constexpr quint32 altKey = 0xffe9;
        constexpr quint32 wKey = 0x77;
        MutterRemoteInput input;
        QVERIFY(input.isValid());
        const QSize screen = m_screen.size();
        // Clicks where a user would: GNOME places the pointer absolutely only within a screen cast,
        // so from the bottom-right corner (the top-left one opens the overview).
        const auto clickAt = [&](QPoint p) {
            return input.movePointerBy(4 * screen.width(), 4 * screen.height()) &&
                   input.movePointerBy(p.x() - (screen.width() - 1), p.y() - (screen.height() - 1)) &&
                   input.click();
        };
        // Out of the way of the window the compositor places.
        m_xwayland->hide();
        const auto restore = qScopeGuard([&] { m_xwayland->show(); });

        const QImage content = pattern(QSize(400, 300), 120);
        NativeWaylandWindow window(QCoreApplication::applicationFilePath(), 120, content.size());
        QVERIFY(window.isRunning());
        std::optional<QImage> before;
        QVERIFY2(waitUntil([&] { return (before = compositorPicture()) && findPicture(*before, content); }),
                 window.log().constData());
        QVERIFY(waitUntilStill([&] { return before = compositorPicture(); }));
        const QStringList leftBefore = picturesLeftBehind();

        const auto session = newSession();
        QVERIFY(session->startInstance());
        const LumisnapSession::Result pick = session->run({QStringLiteral("window")});
        QVERIFY2(pick.exitCode == 0, pick.err.constData());
        // The dialog opens on its options.
        std::optional<QImage> options;
        QVERIFY2(waitUntil([&] { return (options = compositorPicture()) && *options != *before; }),
                 session->instanceLog().constData());
        QVERIFY(waitUntilStill([&] { return options = compositorPicture(); }));
        QVERIFY(input.key(wKey, {altKey})); // Grab the current _window
        std::optional<QImage> windowChosen;
        QVERIFY(waitUntil([&] { return (windowChosen = compositorPicture()) && *windowChosen != *options; }));
        QVERIFY(waitUntilStill([&] { return windowChosen = compositorPicture(); }));
        const std::optional<QPoint> take = suggestedButton(*windowChosen);
        QVERIFY(take);
        // The dialog hides while the shell takes the picture, then asks to share it. A click that
        // comes before the dialog takes input is lost: it is given again while the dialog still
        // shows its options unchanged.
        std::optional<QImage> share;
        const auto shareAsked = [&] {
            return (share = compositorPicture()) && *share != *windowChosen && *share != *before &&
                   suggestedButton(*share);
        };
        bool asked = false;
        for (int click = 0; click < 3 && !asked; ++click) {
            QVERIFY(clickAt(*take));
            asked = waitUntil(shareAsked, std::chrono::seconds(5));
            if (!asked && compositorPicture() != windowChosen)
                asked = waitUntil(shareAsked);
        }
        QVERIFY(asked);
        QVERIFY(waitUntilStill([&] { return share = compositorPicture(); }));
        const std::optional<QPoint> accept = suggestedButton(*share);
        QVERIFY(accept);
        QVERIFY(clickAt(*accept));

        // The picture becomes a capture, which quitting saves.
        QVERIFY2(waitUntil([&] { return session->run({QStringLiteral("tray")}).exitCode == 0; }),
                 session->instanceLog().constData());
        QCOMPARE(session->run({QStringLiteral("quit")}).exitCode, 0);
        QVERIFY(session->waitForInstanceToEnd());
        const QStringList files = session->waitForFiles(session->downloads(), 1);
        QCOMPARE(files.size(), 1);
        const QImage saved = pixelsOf(QImage(files.first()));
        QCOMPARE(saved.size(), content.size());
        QVERIFY(saved == content);
        // As the compositor shows it, and nothing of the desktop's picture stays behind.
        std::optional<QImage> after;
        QVERIFY(waitUntilStill([&] { return after = compositorPicture(); }));
        QVERIFY(findPicture(*after, saved));
        QCOMPARE(picturesLeftBehind(), leftBefore);
    }

    // With no tray host (sway without a bar), the program says how to capture without one, once,
    // as a desktop notification.
    void noTrayHostGivesTheNotice()
    {
        NotificationServer notifications;
        QVERIFY(notifications.start());
        const auto session = newSession();
        // Sessions of the tests keep the notice quiet unless asked for.
        QProcessEnvironment environment = session->environment();
        environment.remove(QStringLiteral("LUMISNAP_TRAY_NOTICE"));
        session->setEnvironment(environment);
        QVERIFY(session->startInstance());
        QVERIFY2(waitUntil([&] { return !notifications.summaries.isEmpty(); }),
                 session->instanceLog().constData());
        QCOMPARE(notifications.summaries.size(), 1);
        QVERIFY2(notifications.bodies.first().contains(QLatin1String("lumisnap area")),
                 qPrintable(notifications.bodies.first()));
        QCOMPARE(session->run({QStringLiteral("quit")}).exitCode, 0);
        QVERIFY(session->waitForInstanceToEnd());
        QCOMPARE(notifications.summaries.size(), 1);
    }

    // sway centres every floating window of Xwayland: the program's own still go where it puts
    // them. The tray sits in the bottom-left corner, and the notice for a desktop without a tray
    // host floats instead of taking a column of the screen.
    void ownWindowsStayWhereTheProgramPutsThem()
    {
        const auto session = newSession();
        QProcessEnvironment environment = session->environment();
        environment.remove(QStringLiteral("LUMISNAP_TRAY_NOTICE"));
        session->setEnvironment(environment);
        QVERIFY(session->startInstance());
        QCOMPARE(session->run({QStringLiteral("full")}).exitCode, 0);
        const qint64 pid = session->instancePid();
        const auto ours = [pid](const char *type, const QString &title) {
            return [=](const QJsonObject &node) {
                return node.value(QLatin1String("pid")).toInteger() == pid &&
                       node.value(QLatin1String("type")) == QLatin1String(type) &&
                       node.value(QLatin1String("name")).toString().startsWith(title);
            };
        };
        const QRect screen(QPoint(0, 0), m_screen.size());
        QRect tray;
        // The tray: one card, its bottom-left corner a margin from the screen's (the screen has no
        // panels here), far from the centre where sway puts it.
        const bool inCorner = waitUntil([&] {
            tray = swayWindowRect(ours("floating_con", QStringLiteral("Lumisnap")));
            return !tray.isNull() && tray.left() > 0 && tray.left() < 60 && tray.bottom() < screen.bottom() &&
                   tray.bottom() > screen.bottom() - 60;
        });
        QVERIFY2(inCorner, qPrintable(QStringLiteral("tray at %1,%2 %3x%4")
                                          .arg(tray.x())
                                          .arg(tray.y())
                                          .arg(tray.width())
                                          .arg(tray.height())));
        QVERIFY(waitUntil([&] {
            return !swayWindowRect(ours("floating_con", QStringLiteral("Lumisnap is running"))).isNull();
        }));
        QVERIFY(swayWindowRect(ours("con", QStringLiteral("Lumisnap is running"))).isNull());
        QCOMPARE(session->run({QStringLiteral("quit")}).exitCode, 0);
        QVERIFY(session->waitForInstanceToEnd());
    }

    // Only in a session where capture is refused: the screenshot permission denied on GNOME, no
    // portal on sway. The command says what is true on this desktop and exits 1 without waiting
    // on anything.
    void refusedCaptureSaysWhyAndExitsAtOnce()
    {
        const bool denied = waylandScreenshotPermission() == QLatin1String("no");
        QVERIFY2(denied || !waylandSessionHasPortal(), "run me where capture is refused");
        // What a user of this desktop needs to read: the package to install (on KWin, also the
        // desktop entry that KWin wants), or the question GNOME asked and its answer.
        const QByteArray needed = waylandSessionHasPortal() ? QByteArrayLiteral("Take Screenshots?")
                                  : waylandCompositor() == QLatin1String("kwin")
                                      ? QByteArrayLiteral("desktop entry")
                                      : QByteArrayLiteral("xdg-desktop-portal-wlr");
        const auto session = newSession();
        const QString file = QDir(session->home()).filePath(QStringLiteral("full.png"));
        // Well before any alert's or the portal's time-out would end it.
        const LumisnapSession::Result full =
            session->run({QStringLiteral("full"), QStringLiteral("-o"), file}, std::chrono::seconds(8));
        QCOMPARE(full.exitCode, 1);
        QVERIFY2(full.err.contains(needed), full.err.constData());
        // Not the settings of another system.
        QVERIFY2(!full.err.contains("Privacy & Security"), full.err.constData());
        QVERIFY(!QFile::exists(file));
    }
};

int main(int argc, char **argv)
{
    if (const std::optional<int> helper = runNativeWaylandWindow(argc, argv))
        return *helper;
    // This test's own windows are X11 windows on Xwayland.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    WaylandEndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wayland_e2e.moc"
