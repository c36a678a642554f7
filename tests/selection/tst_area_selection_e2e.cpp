// The area capture as a user makes it: `lumisnap area`, then a real drag with XTest (xdotool), on
// a desktop with a 1920x1080 screen and, to its right, a 1280x1024 screen whose top is 200 pixels
// lower. This test process shows a known picture on both screens, as any other program would.

#include "core/platform.h"
#include "platform/x11/x11_platform.h"
#include "support/desktop.h"
#include "support/lumisnap_session.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>

using namespace lumisnap;
using namespace lumisnap::testing;

namespace {

const QRect primaryRoot(0, 0, 1920, 1080);
const QRect secondaryRoot(1920, 200, 1280, 1024);

// What this test shows on a screen (`rootRect`, root coordinates): one picture across both
// screens; another `tint` makes a picture that differs everywhere.
QImage screenPicture(const QRect &rootRect, int tint)
{
    return pattern(rootRect.size(), tint, rootRect.topLeft());
}

// A text field that counts the Escape presses that reach it.
class FocusedField : public QLineEdit {
public:
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        escapes += event->key() == Qt::Key_Escape;
        QLineEdit::keyPressEvent(event);
    }
};

// A window of another program that pops up above everything (as a notification does) and counts
// the clicks it gets.
class Popup : public QWidget {
public:
    int presses = 0;
    Popup()
        : QWidget(nullptr,
                  Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
    }

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::yellow); }
};

// The window that has the X input focus.
WId focusedWindow()
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
    process.waitForFinished();
    return WId(process.readAllStandardOutput().trimmed().toULongLong());
}

QStringList pointerAt(QPoint rootPoint)
{
    return {QStringLiteral("mousemove"), QString::number(rootPoint.x()), QString::number(rootPoint.y())};
}

} // namespace

class AreaSelectionEndToEndTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<Platform> m_x11;
    std::unique_ptr<PatternWindow> m_primary;
    std::unique_ptr<PatternWindow> m_secondary;

    QColor rootPixel(QPoint p) const
    {
        const Expected<QImage> grab = m_x11->grabRootRect(QRect(p, QSize(1, 1)));
        return grab ? grab->pixelColor(0, 0) : QColor();
    }
    QColor shown(QPoint p) const
    {
        const PatternWindow &w = secondaryRoot.contains(p) ? *m_secondary : *m_primary;
        const QRect r = secondaryRoot.contains(p) ? secondaryRoot : primaryRoot;
        return w.image().pixelColor(p - r.topLeft());
    }
    // Whether the overlays dim both screens (probed away from the pointer, the badge and the loupe).
    bool overlaysUp() const
    {
        for (const QPoint p : {QPoint(60, 1000), QPoint(3150, 1180)}) {
            const QColor is = rootPixel(p);
            const QColor was = shown(p);
            if (std::abs(is.red() - qRound(was.red() * 0.68)) > 2 ||
                std::abs(is.green() - qRound(was.green() * 0.68)) > 2)
                return false;
        }
        return true;
    }
    bool overlaysGone() const
    {
        for (const QPoint p : {QPoint(60, 1000), QPoint(3150, 1180)}) {
            if (rootPixel(p) != shown(p))
                return false;
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        Expected<std::unique_ptr<Platform>> x11 = X11Platform::connect();
        QVERIFY(x11);
        m_x11 = std::move(*x11);
        const QList<QScreen *> screens = QGuiApplication::screens();
        QCOMPARE(screens.size(), 2);
        m_primary = std::make_unique<PatternWindow>(screenPicture(primaryRoot, 0));
        m_secondary = std::make_unique<PatternWindow>(screenPicture(secondaryRoot, 0));
        for (const auto &[window, screen] :
             {std::pair{m_primary.get(), screens[0]}, std::pair{m_secondary.get(), screens[1]}}) {
            window->setScreen(screen);
            window->setGeometry(screen->geometry());
        }
        m_primary->showFullScreen(); // above the panel
        m_secondary->showFullScreen();
        QVERIFY(waitUntil([&] { return overlaysGone(); }));
    }

    void dragSavesExactlyTheDraggedPixelsAsTheyWere()
    {
        LumisnapSession session(QStringLiteral(LUMISNAP_EXECUTABLE));
        QVERIFY(session.startInstance());
        // The overlay on the primary screen takes the pointer and the keyboard.
        QVERIFY(xdotool(pointerAt({500, 500})));
        QCOMPARE(session.run({QStringLiteral("area")}).exitCode, 0);
        QVERIFY(waitUntil([&] { return overlaysUp(); }, std::chrono::seconds(5)));

        // What is on screen changes; the capture shows the screen as it was.
        const QImage before = m_secondary->image();
        m_primary->setImage(screenPicture(primaryRoot, 97));
        m_secondary->setImage(screenPicture(secondaryRoot, 97));

        // Another program's window pops up above the overlay where the drag starts: the overlays
        // hold the pointer, so it gets no click.
        Popup popup;
        popup.setGeometry(2250, 450, 100, 100);
        popup.show();
        QVERIFY(waitUntil([&] { return rootPixel({2300, 500}) == QColor(Qt::yellow); }));

        // On the secondary screen, from lower right up onto the primary screen: the selection stops
        // at the secondary screen's left edge.
        QVERIFY(xdotool(pointerAt({2300, 500}) << QStringLiteral("mousedown") << QStringLiteral("1")));
        QVERIFY(xdotool(pointerAt({2100, 400})));
        QVERIFY(xdotool(pointerAt({1700, 250})));
        QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        QVERIFY(waitUntil([&] { return overlaysGone(); }, std::chrono::seconds(5)));
        QCOMPARE(popup.presses, 0);
        // The pointer is free again.
        QVERIFY(xdotool(pointerAt({2300, 500}) << QStringLiteral("click") << QStringLiteral("1")));
        QVERIFY(waitUntil([&] { return popup.presses == 1; }, std::chrono::seconds(5)));

        const LumisnapSession::Result quit = session.run({QStringLiteral("quit")});
        QVERIFY2(quit.exitCode == 0, quit.err.constData());
        QVERIFY(session.waitForInstanceToEnd());
        const QStringList files = session.waitForFiles(session.downloads(), 1);
        QCOMPARE(files.size(), 1);
        const QImage saved = pixelsOf(QImage(files.first()));
        const QRect dragged =
            QRect(QPoint(1920, 250), QPoint(2299, 499)).translated(-secondaryRoot.topLeft());
        QCOMPARE(saved.size(), dragged.size());
        QVERIFY(saved == before.copy(dragged));
        m_primary->setImage(screenPicture(primaryRoot, 0));
        m_secondary->setImage(screenPicture(secondaryRoot, 0));
    }

    // A button pressed before the command (another window holds the pointer while it is down)
    // and released over the overlays: a release without a start point cancels.
    void releaseOfAButtonPressedBeforeCancels()
    {
        LumisnapSession session(QStringLiteral(LUMISNAP_EXECUTABLE));
        QVERIFY(session.startInstance());
        QVERIFY(xdotool(pointerAt({700, 300}) << QStringLiteral("mousedown") << QStringLiteral("1")));
        QCOMPARE(session.run({QStringLiteral("area")}).exitCode, 0);
        QVERIFY(waitUntil([&] { return overlaysUp(); }, std::chrono::seconds(5)));
        QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        QVERIFY(waitUntil([&] { return overlaysGone(); }, std::chrono::seconds(5)));

        const LumisnapSession::Result quit = session.run({QStringLiteral("quit")});
        QVERIFY2(quit.exitCode == 0, quit.err.constData());
        QVERIFY(session.waitForInstanceToEnd());
        QVERIFY(QDir(session.downloads()).entryList(QDir::Files).isEmpty());
    }

    // The secondary screen at two pixels per point: its overlay shows its picture pixel for pixel,
    // and the capture keeps every pixel of the selection, grown outwards to whole points.
    void secondaryScreenAtTwiceTheScale()
    {
        qputenv("QT_SCREEN_SCALE_FACTORS", "DUMMY0=1;DUMMY1=2");
        LumisnapSession session(QStringLiteral(LUMISNAP_EXECUTABLE));
        qunsetenv("QT_SCREEN_SCALE_FACTORS");
        QVERIFY(session.startInstance());
        QVERIFY(xdotool(pointerAt({2100, 400})));
        QCOMPARE(session.run({QStringLiteral("area")}).exitCode, 0);
        QVERIFY(waitUntil([&] { return overlaysUp(); }, std::chrono::seconds(5)));
        const Expected<QImage> overlay = m_x11->grabRootRect(QRect(2400, 700, 300, 300));
        QVERIFY(overlay);
        int exact = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x) {
                const QColor is = overlay->pixelColor(x, y);
                const QColor was = shown({2400 + x, 700 + y});
                exact += std::abs(is.red() - qRound(was.red() * 0.68)) <= 2 &&
                         std::abs(is.blue() - qRound(was.blue() * 0.68)) <= 2;
            }
        QCOMPARE(exact, 300 * 300);

        // 201 pixels are 100.5 points: the capture holds 101 points, 202 pixels, on each side.
        QVERIFY(xdotool(pointerAt({2100, 400}) << QStringLiteral("mousedown") << QStringLiteral("1")));
        QVERIFY(xdotool(pointerAt({2301, 601})));
        QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        QVERIFY(waitUntil([&] { return overlaysGone(); }, std::chrono::seconds(5)));
        QCOMPARE(session.run({QStringLiteral("quit")}).exitCode, 0);
        QVERIFY(session.waitForInstanceToEnd());
        const QStringList files = session.waitForFiles(session.downloads(), 1);
        QCOMPARE(files.size(), 1);
        const QImage saved = pixelsOf(QImage(files.first()));
        QCOMPARE(saved.size(), QSize(202, 202));
        QVERIFY(saved == m_secondary->image().copy(
                             QRect(QPoint(2100, 400) - secondaryRoot.topLeft(), QSize(202, 202))));
    }

    void escapeCancelsEvenWhenAnotherProgramHasTheFocus()
    {
        LumisnapSession session(QStringLiteral(LUMISNAP_EXECUTABLE));
        QVERIFY(session.startInstance());
        FocusedField field;
        field.setGeometry(2400, 700, 300, 40);
        field.show();
        field.activateWindow();
        QVERIFY(waitUntil(
            [&] { return field.hasFocus() && QGuiApplication::focusWindow() == field.windowHandle(); }));
        QVERIFY(waitUntil([&] { return overlaysGone(); }));

        // Twice: the next command works after an Escape.
        for (const QPoint pointer : {QPoint(700, 300), QPoint(2600, 1100)}) {
            QVERIFY(xdotool(pointerAt(pointer)));
            QCOMPARE(session.run({QStringLiteral("area")}).exitCode, 0);
            QVERIFY(waitUntil([&] { return overlaysUp(); }, std::chrono::seconds(5)));
            // The other program takes the focus back; the overlays still hold the keyboard.
            field.activateWindow();
            QVERIFY(waitUntil([&] { return focusedWindow() == field.winId(); }));
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
            QVERIFY(waitUntil([&] { return overlaysGone(); }, std::chrono::seconds(5)));
        }
        QCOMPARE(field.escapes, 0);
        // The keyboard is free again.
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QVERIFY(waitUntil([&] { return field.escapes == 1; }, std::chrono::seconds(5)));

        const LumisnapSession::Result quit = session.run({QStringLiteral("quit")});
        QVERIFY2(quit.exitCode == 0, quit.err.constData());
        QVERIFY(session.waitForInstanceToEnd());
        QVERIFY(QDir(session.downloads()).entryList(QDir::Files).isEmpty());
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    AreaSelectionEndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_area_selection_e2e.moc"
