// A scrolling capture on GNOME Shell, as a user makes one: a native Wayland terminal (foot) showing
// a known long text, `lumisnap scrolling`, a drag over the text, Start Capture with Auto-Scroll on,
// GNOME's remote desktop dialog answered (the switch turned on, then Share), and Start Capture
// again. GNOME lists no windows to programs, so the program turns the wheel over the region's
// middle through the RemoteDesktop portal. The saved image must equal the text shown whole: a
// second, taller terminal shows all of it at once. The dialog is answered through Mutter's remote
// desktop input, as a user's keyboard would.

#include "scripted_scroll_driver.h"
#include "scrolling/scrolling_capture_controls.h"
#include "scrolling/scrolling_capture_model.h"
#include "support/desktop.h"
#include "support/lumisnap_session.h"
#include "support/wayland.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace lumisnap;
using namespace lumisnap::testing;

namespace {

// Where the controls panel has its buttons, laid out here as in the program (same style, fonts).
struct PanelLayout {
    QRect phase; // Start Capture, Pause, Resume
    QRect done;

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
        return {inPanel(controls.phaseButton()), inPanel(controls.doneButton())};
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

    void autoScrollSavesTheTextShownWhole()
    {
        // One after the other, in a colour nothing else has.
        constexpr QRgb background = 0x102a3c;
        Terminal whole = terminal(m_lines + 1, background);
        QVERIFY(!whole.rect.isNull());
        const QImage truth = *screenPart(whole.rect);
        whole.process.reset();

        Terminal scrolled = terminal(20, background);
        QVERIFY(!scrolled.rect.isNull());
        QCOMPARE(scrolled.rect.width(), truth.width());
        // Back to the top of the scrollback, with this test's wheel.
        const QImage top = truth.copy(QRect(QPoint(0, 0), scrolled.rect.size()));
        // GNOME finds the window under a moved pointer on its next frame: a wheel that came first
        // went to the window that was there before. Again until the terminal has moved.
        QVERIFY(pointerOnto(scrolled.rect.center()));
        const bool atTop = waitUntil([&] {
            return m_input->wheel(-3 * m_lines) &&
                   waitUntil([&] { return screenPart(scrolled.rect) == top; }, std::chrono::seconds(1));
        });
        if (!atTop)
            keep(QStringLiteral("not-at-top"), screenPart(scrolled.rect).value_or(QImage()), top);
        QVERIFY2(atTop, "the wheel did not take the terminal to the top of its text");
        // Out of the way: the program puts the pointer where it needs it.
        QVERIFY(pointerOnto(QPoint(m_screen.width() - 1, m_screen.height() - 1)));

        const PanelLayout layout = PanelLayout::measure();
        auto session = std::make_unique<LumisnapSession>(QStringLiteral(LUMISNAP_EXECUTABLE));
        QProcessEnvironment environment = session->environment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        session->setEnvironment(environment);
        QVERIFY(session->startInstance());

        // The region: the terminal's text, dragged on the program's overlay (on Xwayland).
        const std::optional<QImage> shown = compositorPicture();
        QVERIFY(shown);
        const QRect region = scrolled.rect;
        QVERIFY(xdotool(pointerAt(region.center())));
        const LumisnapSession::Result started = session->run({QStringLiteral("scrolling")});
        QVERIFY2(started.exitCode == 0, started.err.constData());
        QVERIFY2(waitUntil([&] { return compositorPicture() != shown; }), session->instanceLog().constData());
        QVERIFY(xdotool(pointerAt(region.topLeft()) << QStringLiteral("mousedown") << QStringLiteral("1")));
        QVERIFY(xdotool(pointerAt(region.center())));
        QVERIFY(xdotool(pointerAt(region.bottomRight() + QPoint(1, 1))));
        QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        QRect panel;
        QVERIFY2(waitUntil([&] {
                     const quint64 window = xWindowNamed(QStringLiteral("Scrolling Capture"));
                     return window && !(panel = clientArea(window)).isNull() &&
                            phaseButtonIsProminent(panel, layout);
                 }),
                 session->instanceLog().constData());

        // Start Capture: GNOME asks in its dialog first.
        const QPoint startButton =
            panel.topLeft() + QPoint(layout.phase.right() - 12, layout.phase.center().y());
        const std::optional<QImage> beforeDialog = compositorPicture();
        click(startButton);
        std::optional<QImage> dialog;
        QVERIFY2(waitUntil([&] { return (dialog = compositorPicture()) && *dialog != *beforeDialog; }),
                 session->instanceLog().constData());
        QVERIFY(waitUntilStill([&] { return dialog = compositorPicture(); }));
        // The dialog, where the screen changed away from the panel: "Allow remote interaction"
        // on, then Share, with the mouse (GTK took keys that came at once after a click wrongly).
        QRect dialogRect;
        const QRect around = panel.adjusted(-40, -40, 40, 40);
        for (int y = 0; y < dialog->height(); ++y) {
            for (int x = 0; x < dialog->width(); ++x) {
                if (dialog->pixel(x, y) != beforeDialog->pixel(x, y) && !around.contains(x, y))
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
        QVERIFY(waitUntil(
            [&] { return !flatBlock(*compositorPicture(), dialogRect, qRgb(0x35, 0x84, 0xe4), 20); }));
        click(startButton);
        const bool capturing = waitUntil([&] { return !phaseButtonIsProminent(panel, layout); });
        if (!capturing)
            keep(QStringLiteral("not-started"));
        QVERIFY2(capturing, session->instanceLog().constData());
        const bool paused =
            waitUntil([&] { return phaseButtonIsProminent(panel, layout); }, std::chrono::seconds(180));
        if (!paused)
            keep(QStringLiteral("not-paused"));
        QVERIFY2(paused, session->instanceLog().constData());

        click(panel.topLeft() + layout.done.center());
        QVERIFY2(waitUntil([&] { return xWindowNamed(QStringLiteral("Scrolling Capture")) == 0; }),
                 "Done did not close the panel");
        QCOMPARE(session->run({QStringLiteral("quit")}).exitCode, 0);
        QVERIFY(session->waitForInstanceToEnd());
        const QStringList files = session->waitForFiles(session->downloads(), 1);
        QCOMPARE(files.size(), 1);
        const QImage saved = pixelsOf(QImage(files.first()));
        if (saved != truth)
            keep(QStringLiteral("auto"), saved, truth);
        QCOMPARE(saved.size(), truth.size());
        QVERIFY(saved == truth);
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
