// The tray as a user meets it, on a private desktop with a panel and a tray host, with and
// without a compositing manager (picom): the built program captures the screen, its tray opens
// at its place and size, and real clicks copy, pin, dismiss and move it. Only a real drag of the
// tray pauses the autosaves; clicks, captures in a row and the window manager's own placing never
// do. Our own pattern window stands for the user's screen content, so captures have known pixels.
// capturesInARowPauseNothing also runs on a desktop with no tray host (tst_tray_e2e_without_host).

#include "core/platform.h"
#include "platform/x11/x11_platform.h"
#include "support/desktop.h"
#include "support/lumisnap_session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QTest>

using namespace lumisnap;
using namespace lumisnap::testing;

namespace {

void click(QPoint at)
{
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

// Where the card of `row` has its controls, from the tray window's top-left corner.
QPoint copyButton(int row)
{
    return QPoint(10 + 57 + 28, 10 + row * 158 + 125);
}
QPoint pinButton(int row)
{
    return QPoint(10 + 3 * 57 + 28, 10 + row * 158 + 125);
}
QPoint dismissButton(int row)
{
    return QPoint(10 + 208, 10 + row * 158 + 20);
}

void pointerTo(QPoint at)
{
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
}

// What the autosave badge of the card in `row` shows, read from its pixels: the countdown ring
// (accent blue) or the pause symbol (orange).
enum class Badge { countdown, paused, other };

const char *badgeName(Badge badge)
{
    return badge == Badge::countdown ? "countdown" : badge == Badge::paused ? "paused" : "other";
}

} // namespace

class TrayEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Platform> m_platform;
    std::unique_ptr<PatternWindow> m_pattern;
    QImage m_screen;

    // The tray once it shows `cards` cards and has stopped moving them.
    std::optional<QRect> settledTray(const LumisnapSession &session, int cards)
    {
        const int height = std::min(cards, 4) * 158 + 10;
        std::optional<QRect> tray;
        const bool settled = waitUntilStill([&]() -> std::optional<QImage> {
            const auto window = instanceWindow(*m_platform, session, QStringLiteral("Lumisnap"));
            if (!window || window->bounds.height() != height)
                return std::nullopt;
            tray = window->bounds;
            // The last card's action bar stands still once the transitions have ended.
            const QRect bar(tray->x() + 10, tray->y() + 10 + (std::min(cards, 4) - 1) * 158 + 102, 228, 46);
            const auto now = m_platform->grabRootRect(bar);
            return now ? std::optional(*now) : std::nullopt;
        });
        return settled ? tray : std::nullopt;
    }

    Badge badgeAt(const QRect &tray, int row)
    {
        const auto grab = m_platform->grabRootRect(QRect(tray.x() + 18, tray.y() + 18 + row * 158, 32, 32));
        if (!grab)
            return Badge::other;
        const QImage pixels = pixelsOf(*grab);
        int blue = 0, orange = 0;
        for (int y = 0; y < pixels.height(); ++y) {
            for (int x = 0; x < pixels.width(); ++x) {
                const QRgb p = pixels.pixel(x, y);
                blue += qBlue(p) > 200 && qRed(p) < 120 && qGreen(p) > 90 && qGreen(p) < 180;
                orange += qRed(p) > 220 && qGreen(p) > 110 && qGreen(p) < 185 && qBlue(p) < 70;
            }
        }
        return orange > 6 ? Badge::paused : blue > 6 ? Badge::countdown : Badge::other;
    }

    // Every card of the settled tray shows `expected` (the newest `newest` cards show
    // `newestShow` instead).
    bool badgesAre(const QRect &tray, int cards, Badge expected, int newest = 0,
                   Badge newestShow = Badge::countdown)
    {
        for (int row = 0; row < std::min(cards, 4); ++row) {
            const Badge want = row < newest ? newestShow : expected;
            const Badge seen = badgeAt(tray, row);
            if (seen != want) {
                qWarning("card %d shows %s, not %s", row, badgeName(seen), badgeName(want));
                return false;
            }
        }
        return true;
    }

    // The tray's top-left corner once it has stood still for three looks a quarter second apart.
    std::optional<QPoint> stillTrayCorner(const LumisnapSession &session)
    {
        std::optional<QPoint> last;
        int still = 0;
        QElapsedTimer sinceLook;
        const bool settled = waitUntil([&] {
            if (sinceLook.isValid() && sinceLook.elapsed() < 250)
                return false;
            sinceLook.start();
            const auto window = instanceWindow(*m_platform, session, QStringLiteral("Lumisnap"));
            const std::optional<QPoint> now = window ? std::optional(window->bounds.topLeft()) : std::nullopt;
            still = now && now == last ? still + 1 : 0;
            last = now;
            return still >= 2;
        });
        return settled ? last : std::nullopt;
    }

    // Drags the tray by its left padding, at the pace of the window manager: the press, a move
    // past the drag distance, then small steps until the window manager has taken the pointer
    // and the tray follows; then on to `by` from the press. Returns how far the pointer went
    // before the tray followed (the tray moves by `by` less that).
    std::optional<QPoint> dragTray(const LumisnapSession &session, const QRect &tray, QPoint by)
    {
        const QPoint grip = tray.topLeft() + QPoint(5, 60);
        xdotool({"mousemove", QString::number(grip.x()), QString::number(grip.y()), "mousedown", "1"});
        QPoint pointer = grip + QPoint(12, 0);
        pointerTo(pointer);
        const bool follows = waitUntil([&] {
            const auto window = instanceWindow(*m_platform, session, QStringLiteral("Lumisnap"));
            if (window && window->bounds.topLeft() != tray.topLeft())
                return true;
            if (pointer.x() - grip.x() < by.x() / 2)
                pointer += QPoint(3, -2);
            pointerTo(pointer);
            return false;
        });
        if (!follows) {
            xdotool({"mouseup", "1"});
            return std::nullopt;
        }
        const QPoint early = pointer - grip;
        for (int step = 1; step <= 4; ++step)
            pointerTo(pointer + (grip + by - pointer) * step / 4);
        // Until the tray has caught up with the pointer.
        stillTrayCorner(session);
        xdotool({"mouseup", "1"});
        return early;
    }

    // The image on the clipboard, as another program reads it.
    QImage clipboardImage(const LumisnapSession &session)
    {
        QImage image;
        waitUntil([&] {
            QProcess xclip;
            xclip.setProcessEnvironment(session.environment());
            xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-o"});
            if (!xclip.waitForFinished(5000) || xclip.exitCode() != 0) {
                return false;
            }
            image = QImage::fromData(xclip.readAllStandardOutput(), "PNG");
            return !image.isNull();
        });
        return pixelsOf(image);
    }

private Q_SLOTS:
    void initTestCase()
    {
        auto platform = X11Platform::connect();
        QVERIFY(platform);
        m_platform = std::move(*platform);
        // The panel reserves its strip at the bottom once it runs. The pattern covers the area
        // above it (a window covering the whole screen would count as full-screen and rise above
        // everything); without a panel, all but a strip at the bottom.
        QRect content;
        if (qEnvironmentVariable("LUMISNAP_DESKTOP_TRAY") == QLatin1String("1")) {
            QVERIFY(waitUntil([&] { return !(content = areaAbovePanel(*m_platform)).isNull(); }));
        } else {
            content = m_platform->mainScreen()->rootGeometry.adjusted(0, 0, 0, -30);
        }
        m_screen = pattern(QGuiApplication::primaryScreen()->geometry().size());
        m_pattern = showPattern(*m_platform, m_screen, content);
        QVERIFY(m_pattern);
    }

    void trayEndToEnd_data()
    {
        QTest::addColumn<bool>("compositing");
        QTest::newRow("without a compositing manager") << false;
        QTest::newRow("with picom") << true;
    }

    void trayEndToEnd()
    {
        QFETCH(bool, compositing);
        QProcess picom;
        if (compositing) {
            picom.start(QStringLiteral("picom"), {"--backend", "xrender"});
            QVERIFY(waitUntil([&] { return m_platform->isCompositing(); }));
        }
        auto stopPicom = qScopeGuard([&] {
            if (picom.state() != QProcess::NotRunning) {
                picom.terminate();
                picom.waitForFinished(5000);
                waitUntil([&] { return !m_platform->isCompositing(); });
            }
        });

        LumisnapSession session(QStringLiteral(LUMISNAP_EXECUTABLE));
        QVERIFY(session.startInstance());
        const QRect content = areaAbovePanel(*m_platform);
        const ScreenInfo screen = *m_platform->mainScreen();
        // Parked: 18 points from the left and bottom edges of the area above the panel.
        auto parked = [&](int cards) {
            const int height = std::min(cards, 4) * 158 + 10;
            return QRect(18, content.bottom() + 1 - 18 - height, 248, height);
        };

        // A capture opens the tray, 248 x 168, in its corner, its countdown running.
        QCOMPARE(session.run({QStringLiteral("full")}).exitCode, 0);
        std::optional<QRect> tray = settledTray(session, 1);
        QVERIFY(tray);
        QCOMPARE(*tray, parked(1));
        QCOMPARE(screen.visibleFrame.height(), double(content.height()));
        QVERIFY(badgesAre(*tray, 1, Badge::countdown));

        // A quick click on the tray's background moves nothing, and leaves no move behind that
        // would take the tray along with the pointer.
        const QPoint background = tray->topLeft() + QPoint(5, 60);
        click(background);
        pointerTo(background + QPoint(300, -200));
        pointerTo(background + QPoint(320, -260));
        QCOMPARE(stillTrayCorner(session), std::optional(tray->topLeft()));
        QVERIFY(badgesAre(*tray, 1, Badge::countdown));

        // Copy puts exactly the capture on the clipboard: the screen as it was, without the tray.
        click(tray->topLeft() + copyButton(0));
        QImage copied = clipboardImage(session);
        QCOMPARE(copied.size(), m_screen.size());
        QVERIFY(copied.copy(content) == m_screen.copy(content));

        // A second capture, taken with the tray on screen, does not show it; the tray stays
        // parked (hiding and showing it, without a compositor, is no move of the user's).
        QCOMPARE(session.run({QStringLiteral("full")}).exitCode, 0);
        tray = settledTray(session, 2);
        QVERIFY(tray);
        QCOMPARE(*tray, parked(2));
        click(tray->topLeft() + copyButton(0));
        xdotool({"mousemove", "900", "400"});
        waitUntil([&] { return clipboardImage(session).copy(parked(1)) == m_screen.copy(parked(1)); });
        copied = clipboardImage(session);
        QVERIFY(copied.copy(content) == m_screen.copy(content));
        QCOMPARE(session.run({QStringLiteral("tray")}).exitCode, 0);
        QCOMPARE(session.run({QStringLiteral("full")}).exitCode, 0);
        tray = settledTray(session, 3);
        QVERIFY(tray);
        QCOMPARE(*tray, parked(3));
        QVERIFY(badgesAre(*tray, 3, Badge::countdown));

        // Pin opens a panel in the middle of the visible area; a click on it moves nothing;
        // Escape closes it.
        click(tray->topLeft() + pinButton(0));
        std::optional<PlatformWindow> pin;
        QVERIFY(waitUntil([&] {
            return (pin = instanceWindow(*m_platform, session, QStringLiteral("Pinned Capture"))).has_value();
        }));
        // 1280 x 800 points at most 520 wide; with a compositing manager the window also holds
        // the shadow around the image: 24 points at the sides, 12 above and 36 below.
        const QRect image = compositing ? pin->bounds.adjusted(24, 12, -24, -36) : pin->bounds;
        QCOMPARE(image.size(), QSize(520, 325));
        QVERIFY(std::abs(image.center().x() - content.center().x()) <= 1);
        QVERIFY(std::abs(image.center().y() - content.center().y()) <= 1);
        click(image.center());
        pointerTo(image.center() + QPoint(-200, 150));
        pointerTo(image.center() + QPoint(-220, 170));
        pointerTo(image.center());
        QVERIFY(waitUntilStill([&]() -> std::optional<QImage> {
            const auto now = instanceWindow(*m_platform, session, QStringLiteral("Pinned Capture"));
            if (!now)
                return std::nullopt;
            QImage where(2, 1, QImage::Format_RGB32);
            where.setPixel(0, 0, QRgb(now->bounds.x()));
            where.setPixel(1, 0, QRgb(now->bounds.y()));
            return where;
        }));
        QCOMPARE(instanceWindow(*m_platform, session, QStringLiteral("Pinned Capture"))->bounds, pin->bounds);
        xdotool({"key", "Escape"});
        QVERIFY(waitUntil(
            [&] { return !instanceWindow(*m_platform, session, QStringLiteral("Pinned Capture")); }));

        // Dismiss shrinks the tray.
        click(tray->topLeft() + dismissButton(0));
        tray = settledTray(session, 2);
        QVERIFY(tray);
        QCOMPARE(*tray, parked(2));

        QVERIFY(badgesAre(*tray, 2, Badge::countdown));

        // Dragging the tray's background moves it (the window manager does) and pauses the
        // autosaves; from then on a new capture keeps its top-left corner, the tray grows
        // downwards, and the new capture's countdown runs.
        const QPoint parkedTopLeft = tray->topLeft();
        const QPoint by(300, -200);
        const std::optional<QPoint> early = dragTray(session, *tray, by);
        QVERIFY(early);
        tray = settledTray(session, 2);
        QVERIFY(tray);
        // The pointer's way before the window manager took it is not the tray's: it took the
        // pointer somewhere between the move past the drag distance and the tray's first move.
        const QPoint moved = tray->topLeft() - parkedTopLeft;
        const QPoint most = by - QPoint(12, 0);
        const QPoint least = by - *early;
        auto within = [](int value, int a, int b) {
            return value >= std::min(a, b) - 2 && value <= std::max(a, b) + 2;
        };
        QVERIFY2(within(moved.x(), least.x(), most.x()) && within(moved.y(), least.y(), most.y()),
                 qPrintable(QStringLiteral("moved by %1,%2, not between %3,%4 and %5,%6")
                                .arg(moved.x())
                                .arg(moved.y())
                                .arg(least.x())
                                .arg(least.y())
                                .arg(most.x())
                                .arg(most.y())));
        QVERIFY(badgesAre(*tray, 2, Badge::paused));
        const QPoint movedTopLeft = tray->topLeft();
        QCOMPARE(session.run({QStringLiteral("full")}).exitCode, 0);
        tray = settledTray(session, 3);
        QVERIFY(tray);
        QCOMPARE(tray->topLeft(), movedTopLeft);
        QVERIFY(badgesAre(*tray, 3, Badge::paused, 1, Badge::countdown));

        // Dismissing every capture closes the tray.
        for (int left = 3; left > 0; --left) {
            click(tray->topLeft() + dismissButton(0));
            if (left > 1) {
                tray = settledTray(session, left - 1);
                QVERIFY(tray);
                QCOMPARE(tray->topLeft(), movedTopLeft);
            }
        }
        QVERIFY(waitUntil([&] { return !instanceWindow(*m_platform, session, QStringLiteral("Lumisnap")); }));
        QCOMPARE(session.run({QStringLiteral("quit")}).exitCode, 0);
        QVERIFY(session.waitForInstanceToEnd());
    }

    // `lumisnap tray` and captures in a row, the tray hidden and shown again for every capture
    // where no compositing manager runs: the tray stays parked and no countdown pauses.
    void capturesInARowPauseNothing_data() { trayEndToEnd_data(); }

    void capturesInARowPauseNothing()
    {
        QFETCH(bool, compositing);
        QProcess picom;
        if (compositing) {
            picom.start(QStringLiteral("picom"), {"--backend", "xrender"});
            QVERIFY(waitUntil([&] { return m_platform->isCompositing(); }));
        }
        auto stopPicom = qScopeGuard([&] {
            if (picom.state() != QProcess::NotRunning) {
                picom.terminate();
                picom.waitForFinished(5000);
                waitUntil([&] { return !m_platform->isCompositing(); });
            }
        });
        LumisnapSession session(QStringLiteral(LUMISNAP_EXECUTABLE));
        QVERIFY(session.startInstance());
        const QRectF visible = m_platform->mainScreen()->visibleFrame;
        const QRect root = m_platform->mainScreen()->rootGeometry;
        // 18 points from the left and bottom edges of the visible area.
        auto parked = [&](int cards) {
            const int height = std::min(cards, 4) * 158 + 10;
            const int bottom = root.y() + root.height() - int(visible.top());
            return QRect(int(visible.left()) + 18, bottom - 18 - height, 248, height);
        };
        for (int cards = 1; cards <= 5; ++cards) {
            session.run({QStringLiteral("tray")});
            QCOMPARE(session.run({QStringLiteral("full")}).exitCode, 0);
            const std::optional<QRect> tray = settledTray(session, cards);
            QVERIFY(tray);
            QCOMPARE(*tray, parked(cards));
            QVERIFY(badgesAre(*tray, cards, Badge::countdown));
        }
        QCOMPARE(session.run({QStringLiteral("quit")}).exitCode, 0);
        QVERIFY(session.waitForInstanceToEnd());
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TrayEndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tray_e2e.moc"
