// Scrolling captures on GNOME Shell, as a user makes them: a native Wayland terminal (foot) showing
// a known long text, `lumisnap scrolling` and a drag over the text, then Start Capture
// - with Auto-Scroll on: GNOME's remote desktop dialog answered (the switch turned on, then Share)
//   and the capture goes on by itself. GNOME lists no windows to programs, so the program turns
//   the wheel over the region's middle through the RemoteDesktop portal;
// - with Auto-Scroll off: this test turns the wheel itself, a click at a time.
// The saved image must equal the text shown whole: a second, taller terminal shows all of it at
// once. The dialog is answered, and the test's wheel turned, through Mutter's remote desktop input,
// as a user's mouse would.

#include "scripted_scroll_driver.h"
#include "scrolling/scrolling_capture_controls.h"
#include "scrolling/scrolling_capture_model.h"
#include "support/desktop.h"
#include "support/lumisnap_session.h"
#include "support/wayland.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace lumisnap;
using namespace lumisnap::testing;

namespace {

// Where the controls panel has its buttons, laid out here as in the program (same style, fonts).
struct PanelLayout {
    QRect autoScroll;
    QRect phase; // Start Capture, Pause, Resume
    QRect done;
    QRect progress; // the preview and the captured height: they change with every new frame

    static PanelLayout measure()
    {
        auto created =
            ScrollingCaptureModel::create(QImage(100, 100, QImage::Format_RGB32), QRectF(0, 0, 100, 100),
                                          std::make_unique<ScriptedScrollDriver>());
        if (!created)
            return {};
        ScrollingCaptureControls controls(**created);
        controls.setAttribute(Qt::WA_DontShowOnScreen);
        controls.show();
        const auto inPanel = [&](const QWidget *widget) {
            return QRect(widget->mapTo(&controls, QPoint(0, 0)), widget->size());
        };
        return {inPanel(controls.autoScrollSwitch()), inPanel(controls.phaseButton()),
                inPanel(controls.doneButton()),
                inPanel(controls.previewView()) | inPanel(controls.pixelsLabel())};
    }
};

QStringList pointerAt(QPoint p)
{
    return {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
}

// The rectangle of `picture` whose rows and columns are mostly of the colour `background`: a
// terminal's text area, when its background has a colour nothing else on screen has (its title
// bar, drawn by the terminal, has a few pixels of it).
QRect areaOf(const QImage &picture, QRgb background)
{
    QList<int> rows(picture.height());
    QList<int> columns(picture.width());
    for (int y = 0; y < picture.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if ((line[x] & 0xffffff) == (background & 0xffffff)) {
                ++rows[y];
                ++columns[x];
            }
        }
    }
    const int widest = *std::max_element(rows.cbegin(), rows.cend());
    const int tallest = *std::max_element(columns.cbegin(), columns.cend());
    QRect area;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width() && rows[y] * 2 > widest; ++x) {
            if (columns[x] * 2 > tallest)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

// The middle of the topmost block in `rect` of `picture` made of rows with at least `run` pixels in
// a row of exactly the colour `colour`; none when there is none. (GTK's switch and suggested
// buttons are flat.)
std::optional<QPoint> flatBlock(const QImage &picture, const QRect &rect, QRgb colour, int run)
{
    QRect block;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        int length = 0;
        bool found = false;
        for (int x = rect.left(); x <= rect.right(); ++x) {
            length = (picture.pixel(x, y) & 0xffffff) == (colour & 0xffffff) ? length + 1 : 0;
            if (length >= run) {
                block |= QRect(x - length + 1, y, length, 1);
                found = true;
            }
        }
        if (!found && !block.isNull())
            break;
    }
    if (block.isNull())
        return std::nullopt;
    return block.center();
}

// The X11 window (on Xwayland) titled exactly `title`, as xdotool finds it; 0 when none is.
quint64 xWindowNamed(const QString &title)
{
    const QByteArray found =
        programOutput(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"),
                                                  QLatin1Char('^') + title + QLatin1Char('$')});
    return found.trimmed().split('\n').constFirst().toULongLong();
}

} // namespace

class GnomeScrollingTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_scratch;
    QString m_text; // the file the terminals show
    int m_lines = 0;
    // This test's own mouse: it answers GNOME's dialog, and it is the user's wheel.
    std::unique_ptr<MutterRemoteInput> m_input;
    QSize m_screen;

    struct Stop {
        void operator()(QProcess *process) const
        {
            process->kill();
            process->waitForFinished(5000);
            delete process;
        }
    };
    struct Terminal {
        std::unique_ptr<QProcess, Stop> process;
        QRect rect; // its text, on screen
    };

    // foot showing the text (the cursor hidden after it), `rows` rows tall, on a background of
    // its own colour, where GNOME places it.
    Terminal terminal(int rows, QRgb background)
    {
        Terminal t{std::unique_ptr<QProcess, Stop>(new QProcess), {}};
        t.process->setStandardOutputFile(QProcess::nullDevice());
        t.process->start(
            QStringLiteral("foot"),
            {QStringLiteral("--window-size-chars=100x%1").arg(rows), QStringLiteral("-o"),
             QStringLiteral("pad=0x0"), QStringLiteral("-o"), QStringLiteral("font=DejaVu Sans Mono:size=8"),
             QStringLiteral("-o"),
             QStringLiteral("colors.background=%1").arg(background & 0xffffff, 6, 16, QLatin1Char('0')),
             QStringLiteral("-o"), QStringLiteral("scrollback.indicator-position=none"), QStringLiteral("sh"),
             QStringLiteral("-c"),
             QStringLiteral("cat '%1'; printf '\\033[?25l'; exec sleep 600").arg(m_text)});
        std::optional<QImage> shown;
        if (!waitUntil(
                [&] { return (shown = compositorPicture()) && areaOf(*shown, background).height() > rows; }))
            return t;
        // Once it stands still.
        if (waitUntilStill([&] { return compositorPicture(); }) && (shown = compositorPicture()))
            t.rect = areaOf(*shown, background);
        return t;
    }

    std::optional<QImage> screenPart(const QRect &rect) const
    {
        const std::optional<QImage> picture = compositorPicture();
        if (!picture)
            return std::nullopt;
        return picture->copy(rect);
    }

    // The pointer onto `p`: GNOME places it absolutely only within a screen cast, so from the
    // bottom-right corner (the top-left one opens the overview).
    bool pointerOnto(QPoint p)
    {
        return m_input->movePointerBy(4 * m_screen.width(), 4 * m_screen.height()) &&
               m_input->movePointerBy(p.x() - (m_screen.width() - 1), p.y() - (m_screen.height() - 1));
    }

    // Turns this test's wheel by `clicks` over `rect` until what `rect` shows changes, and again
    // when it does not within a second: GNOME gives the wheel to whatever covers the pointer for a
    // moment, such as the flash with which it answers every screenshot (this test takes many).
    bool wheelMoves(const QRect &rect, int clicks, const std::function<bool(const QImage &)> &arrived)
    {
        return pointerOnto(rect.center()) && waitUntil([&] {
                   return m_input->wheel(clicks) && waitUntil(
                                                        [&] {
                                                            const std::optional<QImage> shown =
                                                                screenPart(rect);
                                                            return shown && arrived(*shown);
                                                        },
                                                        std::chrono::seconds(1));
               });
    }

    // Whether the panel's Start Capture or Resume button is shown (in the accent colour).
    bool phaseButtonIsProminent(const QRect &panel, const PanelLayout &layout) const
    {
        const QPoint probe = panel.topLeft() + QPoint(layout.phase.right() - 4, layout.phase.top() + 4);
        const std::optional<QImage> pixel = screenPart(QRect(probe, QSize(1, 1)));
        if (!pixel)
            return false;
        const QColor c = pixel->pixelColor(0, 0);
        return c.blue() - c.red() > 60;
    }

    // Keeps what the screen showed, and the images, for a look after a failure.
    void keep(const QString &name, const QImage &saved = {}, const QImage &truth = {}) const
    {
        const QString dir = QDir::temp().filePath(QStringLiteral("lumisnap-gnome-scrolling"));
        QDir().mkpath(dir);
        if (const std::optional<QImage> screen = compositorPicture())
            screen->save(QDir(dir).filePath(name + QStringLiteral("-screen.png")));
        if (!saved.isNull())
            saved.save(QDir(dir).filePath(name + QStringLiteral("-saved.png")));
        if (!truth.isNull())
            truth.save(QDir(dir).filePath(name + QStringLiteral("-truth.png")));
        qWarning("pictures kept in %s", qPrintable(dir));
    }

    void click(QPoint at)
    {
        QVERIFY(xdotool(pointerAt(at) << QStringLiteral("click") << QStringLiteral("1")));
    }

    // The terminal to capture, scrolled back to the top of its text, and the text shown whole.
    void prepare(Terminal &scrolled, QImage &truth)
    {
        // One after the other, in a colour nothing else has.
        constexpr QRgb background = 0x102a3c;
        Terminal whole = terminal(m_lines + 1, background);
        QVERIFY(!whole.rect.isNull());
        truth = *screenPart(whole.rect);
        whole.process.reset();

        scrolled = terminal(20, background);
        QVERIFY(!scrolled.rect.isNull());
        QCOMPARE(scrolled.rect.width(), truth.width());
        // Back to the top of the scrollback, with this test's wheel.
        const QImage top = truth.copy(QRect(QPoint(0, 0), scrolled.rect.size()));
        const bool atTop =
            wheelMoves(scrolled.rect, -3 * m_lines, [&](const QImage &shown) { return shown == top; });
        if (!atTop)
            keep(QStringLiteral("not-at-top"), screenPart(scrolled.rect).value_or(QImage()), top);
        QVERIFY2(atTop, "the wheel did not take the terminal to the top of its text");
        // Out of the way: the program puts the pointer where it needs it.
        QVERIFY(pointerOnto(QPoint(m_screen.width() - 1, m_screen.height() - 1)));
    }

    std::unique_ptr<LumisnapSession> newSession() const
    {
        auto session = std::make_unique<LumisnapSession>(QStringLiteral(LUMISNAP_EXECUTABLE));
        QProcessEnvironment environment = session->environment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        session->setEnvironment(environment);
        return session;
    }

    // `lumisnap scrolling`, the drag over `region` (on the program's overlay, on Xwayland) and the
    // panel shown; `panel` is its rectangle.
    void selectRegion(LumisnapSession &session, const QRect &region, QRect &panel, const PanelLayout &layout)
    {
        const std::optional<QImage> shown = compositorPicture();
        QVERIFY(shown);
        const LumisnapSession::Result started = session.run({QStringLiteral("scrolling")});
        QVERIFY2(started.exitCode == 0, started.err.constData());
        QVERIFY2(waitUntil([&] { return compositorPicture() != shown; }), session.instanceLog().constData());
        // With the compositor's own pointer, as a user's mouse: Xwayland's pointer (which XTest
        // would move) jumps to it whenever the compositor gives Xwayland the pointer, such as when
        // the overlay appears under it. From the region's top-left pixel to just past its
        // bottom-right one.
        // Once the overlay follows the pointer (its crosshair through it): it takes input then.
        const QRect aroundStart(region.topLeft() - QPoint(16, 16), QSize(33, 33));
        const std::optional<QImage> beforeStart = screenPart(aroundStart);
        QVERIFY(pointerOnto(region.topLeft()));
        QVERIFY2(waitUntil([&] { return screenPart(aroundStart) != beforeStart; }),
                 "the overlay did not follow");
        QVERIFY(m_input->button(true));
        QVERIFY(m_input->movePointerBy(region.width() / 2, region.height() / 2));
        QVERIFY(m_input->movePointerBy(region.width() - region.width() / 2,
                                       region.height() - region.height() / 2));
        QVERIFY(m_input->button(false));
        QVERIFY(pointerOnto(QPoint(m_screen.width() - 1, m_screen.height() - 1)));
        QVERIFY2(waitUntil([&] {
                     const quint64 window = xWindowNamed(QStringLiteral("Scrolling Capture"));
                     return window && !(panel = clientArea(window)).isNull() &&
                            phaseButtonIsProminent(panel, layout);
                 }),
                 session.instanceLog().constData());
    }

    // GNOME's remote desktop dialog, where the screen changed from `before` away from the panel:
    // "Allow remote interaction" on, then Share, with the mouse (GTK took keys that came at once
    // after a click wrongly).
    void allowInTheDialog(LumisnapSession &session, const QImage &before, const QRect &panel)
    {
        std::optional<QImage> dialog;
        QVERIFY2(waitUntil([&] { return (dialog = compositorPicture()) && *dialog != before; }),
                 session.instanceLog().constData());
        QVERIFY(waitUntilStill([&] { return dialog = compositorPicture(); }));
        QRect dialogRect;
        const QRect around = panel.adjusted(-40, -40, 40, 40);
        for (int y = 0; y < dialog->height(); ++y) {
            for (int x = 0; x < dialog->width(); ++x) {
                if (dialog->pixel(x, y) != before.pixel(x, y) && !around.contains(x, y))
                    dialogRect |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY(dialogRect.height() > 100);
        // The switch, off: a grey track.
        const std::optional<QPoint> toggle = flatBlock(*dialog, dialogRect, qRgb(225, 225, 225), 8);
        QVERIFY(toggle);
        QVERIFY(pointerOnto(*toggle));
        QVERIFY(m_input->click());
        // Share turns to the accent colour, above the switch that does too.
        std::optional<QImage> allowed;
        std::optional<QPoint> share;
        QVERIFY(waitUntil([&] {
            return (allowed = compositorPicture()) &&
                   (share = flatBlock(*allowed, dialogRect, qRgb(0x35, 0x84, 0xe4), 20)) &&
                   share->y() < toggle->y();
        }));
        QVERIFY(pointerOnto(*share));
        QVERIFY(m_input->click());
        // Out of the way again, as a user's hand leaves the mouse.
        QVERIFY(pointerOnto(QPoint(m_screen.width() - 1, m_screen.height() - 1)));
    }

    // Done, the panel gone, and the capture saved by quitting.
    void finish(LumisnapSession &session, const PanelLayout &layout, const QRect &panel, QImage &saved)
    {
        click(panel.topLeft() + layout.done.center());
        QVERIFY2(waitUntil([&] { return xWindowNamed(QStringLiteral("Scrolling Capture")) == 0; }),
                 "Done did not close the panel");
        QCOMPARE(session.run({QStringLiteral("quit")}).exitCode, 0);
        QVERIFY(session.waitForInstanceToEnd());
        const QStringList files = session.waitForFiles(session.downloads(), 1);
        QCOMPARE(files.size(), 1);
        saved = pixelsOf(QImage(files.first()));
    }

    void verifyEqual(const QImage &saved, const QImage &truth, const QString &name)
    {
        QVERIFY2(!saved.isNull(), "no capture was saved");
        if (saved != truth)
            keep(name, saved, truth);
        QCOMPARE(saved.size(), truth.size());
        QVERIFY(saved == truth);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(waylandCompositor() == QLatin1String("gnome"),
                 "run me through scripts/with-wayland on GNOME");
        QVERIFY(m_scratch.isValid());
        m_screen = QGuiApplication::primaryScreen()->size();
        m_input = std::make_unique<MutterRemoteInput>();
        QVERIFY(m_input->isValid());
        m_lines = 58;
        m_text = m_scratch.filePath(QStringLiteral("lines.txt"));
        QFile file(m_text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int i = 1; i <= m_lines; ++i)
            file.write(QStringLiteral("%1 %2\n")
                           .arg(i, 4, 10, QLatin1Char('0'))
                           .arg(QString(i % 37 + 3, QLatin1Char('a' + i % 26)))
                           .toUtf8());
    }

    // Start Capture with Auto-Scroll on, pressed once: GNOME asks first, and once allowed the
    // program turns the wheel until the text stops moving.
    void autoScrollSavesTheTextShownWhole()
    {
        Terminal scrolled;
        QImage truth;
        prepare(scrolled, truth);
        if (QTest::currentTestFailed())
            return;
        const PanelLayout layout = PanelLayout::measure();
        const auto session = newSession();
        QVERIFY(session->startInstance());
        QRect panel;
        selectRegion(*session, scrolled.rect, panel, layout);
        if (QTest::currentTestFailed())
            return keep(QStringLiteral("auto-no-panel"));

        const QPoint startButton =
            panel.topLeft() + QPoint(layout.phase.right() - 12, layout.phase.center().y());
        const std::optional<QImage> beforeDialog = compositorPicture();
        QVERIFY(beforeDialog);
        click(startButton);
        allowInTheDialog(*session, *beforeDialog, panel);
        if (QTest::currentTestFailed())
            return keep(QStringLiteral("auto-dialog"));
        const bool capturing = waitUntil([&] { return !phaseButtonIsProminent(panel, layout); });
        if (!capturing)
            keep(QStringLiteral("auto-not-started"));
        QVERIFY2(capturing, session->instanceLog().constData());
        const bool paused =
            waitUntil([&] { return phaseButtonIsProminent(panel, layout); }, std::chrono::seconds(180));
        if (!paused)
            keep(QStringLiteral("auto-not-paused"));
        QVERIFY2(paused, session->instanceLog().constData());
        QImage saved;
        finish(*session, layout, panel, saved);
        scrolled.process.reset();
        verifyEqual(saved, truth, QStringLiteral("auto"));
    }

    // Auto-Scroll off: no dialog, and the frames follow the user's own wheel, a click at a time.
    void manualScrollingSavesTheTextShownWhole()
    {
        Terminal scrolled;
        QImage truth;
        prepare(scrolled, truth);
        if (QTest::currentTestFailed())
            return;
        const PanelLayout layout = PanelLayout::measure();
        const auto session = newSession();
        QVERIFY(session->startInstance());
        QRect panel;
        selectRegion(*session, scrolled.rect, panel, layout);
        if (QTest::currentTestFailed())
            return keep(QStringLiteral("manual-no-panel"));

        const QRect switchPicture = layout.autoScroll.translated(panel.topLeft());
        std::optional<QImage> before = screenPart(switchPicture);
        click(switchPicture.center());
        QVERIFY2(waitUntil([&] { return screenPart(switchPicture) != before; }),
                 "the switch did not turn off");
        const QRect progress = layout.progress.translated(panel.topLeft());
        click(panel.topLeft() + QPoint(layout.phase.right() - 12, layout.phase.center().y()));
        QVERIFY2(waitUntil([&] { return !phaseButtonIsProminent(panel, layout); }),
                 "the capture did not start");

        // One click at a time, each once the program has shown what the last one brought.
        const QImage bottom =
            truth.copy(QRect(QPoint(0, truth.height() - scrolled.rect.height()), scrolled.rect.size()));
        for (int clicks = 1;; ++clicks) {
            const std::optional<QImage> shown = screenPart(scrolled.rect);
            QVERIFY2(shown, "no picture of the screen");
            if (*shown == bottom)
                break;
            QVERIFY2(clicks <= 3 * m_lines, "the terminal never reached the end of its text");
            before = screenPart(progress);
            QVERIFY2(wheelMoves(scrolled.rect, 1, [&](const QImage &now) { return now != *shown; }),
                     "the wheel did not move the terminal");
            if (!waitUntil([&] { return screenPart(progress) != before; })) {
                keep(QStringLiteral("manual-not-followed"), *shown, bottom);
                QFAIL(qPrintable(
                    QStringLiteral("the panel did not show the frame after click %1").arg(clicks)));
            }
        }
        QVERIFY(pointerOnto(QPoint(m_screen.width() - 1, m_screen.height() - 1)));
        QImage saved;
        finish(*session, layout, panel, saved);
        scrolled.process.reset();
        verifyEqual(saved, truth, QStringLiteral("manual"));
    }
};

int main(int argc, char **argv)
{
    // This test's own windows (none are shown) and the program's are X11 windows on Xwayland.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    GnomeScrollingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wayland_gnome_scrolling.moc"
