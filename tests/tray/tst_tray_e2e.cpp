// The tray as a user meets it, on a private desktop with a panel and a tray host, with and
// without a compositing manager (picom): the built program captures the screen, its tray opens
// at its place and size, and real clicks copy, pin, dismiss and move it. Our own pattern window
// stands for the user's screen content, so captures have known pixels.

#include "core/platform.h"
#include "platform/x11/x11_platform.h"
#include "support/desktop.h"
#include "support/lumisnap_session.h"

#include <QApplication>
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
        // everything).
        QRect content;
        QVERIFY(waitUntil([&] { return !(content = areaAbovePanel(*m_platform)).isNull(); }));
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

        // A capture opens the tray, 248 x 168, in its corner.
        QCOMPARE(session.run({QStringLiteral("full")}).exitCode, 0);
        std::optional<QRect> tray = settledTray(session, 1);
        QVERIFY(tray);
        QCOMPARE(*tray, parked(1));
        QCOMPARE(screen.visibleFrame.height(), double(content.height()));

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
        QCOMPARE(session.run({QStringLiteral("full")}).exitCode, 0);
        tray = settledTray(session, 3);
        QVERIFY(tray);
        QCOMPARE(*tray, parked(3));

        // Pin opens a panel in the middle of the visible area; Escape closes it.
        click(tray->topLeft() + pinButton(0));
        std::optional<PlatformWindow> pin;
        QVERIFY(waitUntil([&] {
            return (pin = instanceWindow(*m_platform, session, QStringLiteral("Pinned Capture"))).has_value();
        }));
        QCOMPARE(pin->bounds.width(), 520);
        QCOMPARE(pin->bounds.height(), 325); // 1280 x 800 points at most 520 wide
        QVERIFY(std::abs(pin->bounds.center().x() - content.center().x()) <= 1);
        QVERIFY(std::abs(pin->bounds.center().y() - content.center().y()) <= 1);
        xdotool({"mousemove", QString::number(pin->bounds.center().x()),
                 QString::number(pin->bounds.center().y())});
        xdotool({"key", "Escape"});
        QVERIFY(waitUntil(
            [&] { return !instanceWindow(*m_platform, session, QStringLiteral("Pinned Capture")); }));

        // Dismiss shrinks the tray.
        click(tray->topLeft() + dismissButton(0));
        tray = settledTray(session, 2);
        QVERIFY(tray);
        QCOMPARE(*tray, parked(2));

        // Dragging the tray's background moves it (the window manager does); from then on a
        // new capture keeps its top-left corner and the tray grows downwards.
        const QPoint grip = tray->topLeft() + QPoint(5, 60);
        xdotool({"mousemove", QString::number(grip.x()), QString::number(grip.y()), "mousedown", "1"});
        for (int step = 1; step <= 5; ++step)
            xdotool(
                {"mousemove", QString::number(grip.x() + step * 60), QString::number(grip.y() - step * 40)});
        xdotool({"mouseup", "1"});
        // The window manager takes the pointer a moment after the press; on a loaded machine
        // the first steps may pass before it does, so the tray moves by most of the drag.
        const QPoint parkedTopLeft = tray->topLeft();
        tray = settledTray(session, 2);
        QVERIFY(tray);
        const QPoint moved = tray->topLeft() - parkedTopLeft;
        QVERIFY2(moved.x() >= 120 && moved.x() <= 300 && moved.y() <= -80 && moved.y() >= -200,
                 qPrintable(QStringLiteral("moved by %1,%2").arg(moved.x()).arg(moved.y())));
        const QPoint movedTopLeft = tray->topLeft();
        QCOMPARE(session.run({QStringLiteral("full")}).exitCode, 0);
        tray = settledTray(session, 3);
        QVERIFY(tray);
        QCOMPARE(tray->topLeft(), movedTopLeft);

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
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TrayEndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tray_e2e.moc"
