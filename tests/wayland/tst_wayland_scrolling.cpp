// Scrolling captures on sway and KWin, as a user makes them: a native Wayland view showing a known
// long text (foot on sway; on KWin, which foot cannot run on headless, a Qt text view of this
// test's own), `lumisnap scrolling`, a drag over the text, then Start Capture, with Auto-Scroll
// turning the wheel through the compositor's own input interface (sway's virtual pointer, KWin's
// fake input), or with Auto-Scroll off while this test turns the wheel itself. The saved image must
// equal the text shown whole: a second, taller view shows all of it at once. While Auto-Scroll
// runs on sway, the terminal is moved, covered or closed: the capture pauses with the panel saying
// why (the program traces its status lines), and goes on to the whole text once the window is
// back, or saves what it had.

#include "platform/wayland/kwin_fake_input.h"
#include "platform/wayland/kwin_windows.h"
#include "platform/wayland/virtual_pointer.h"
#include "scripted_scroll_driver.h"
#include "scrolling/scrolling_capture_controls.h"
#include "scrolling/scrolling_capture_model.h"
#include "support/desktop.h"
#include "support/lumisnap_session.h"
#include "support/wayland.h"
#include "sway.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

using namespace lumisnap;
using namespace lumisnap::testing;

namespace {

// Lines of words that differ from one another, as a terminal's output does.
QStringList wordLines(int count, quint32 salt)
{
    static const QStringList words = QStringLiteral("alpha bravo charlie delta echo foxtrot golf hotel india "
                                                    "juliet kilo lima mike november oscar papa quebec romeo "
                                                    "sierra tango uniform victor whiskey xray yankee zulu")
                                         .split(QLatin1Char(' '));
    QRandomGenerator random(salt);
    QStringList lines;
    for (int i = 1; i <= count; ++i) {
        QStringList line{QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'))};
        const int length = random.bounded(2, 11);
        for (int w = 0; w < length; ++w)
            line << words.at(random.bounded(int(words.size())));
        lines << line.join(QLatin1Char(' '));
    }
    return lines;
}

// Where the controls panel has its buttons, laid out here as in the program (same style, fonts).
struct PanelLayout {
    QRect autoScroll;
    QRect phase; // Start Capture, Pause, Resume
    QRect done;
    QRect progress; // the preview and the captured height: they change with every new frame
    QRect pixels;   // the captured height alone: it changes once rows were added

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
                inPanel(controls.previewView()) | inPanel(controls.pixelsLabel()),
                inPanel(controls.pixelsLabel())};
    }
};

QStringList pointerAt(QPoint p)
{
    return {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
}

// The status lines the panel shows, as the program traces them.
const QString targetChangedText =
    QStringLiteral("Capture paused because the selected window moved, closed, or was covered. Bring it "
                   "back before resuming.");
const QString noMoreMovementText =
    QStringLiteral("No more movement detected. Click Done, or Resume if more content loads.");

// The first line of the last status the program traced in `log`; empty when it traced none.
QString lastStatus(const QByteArray &log)
{
    static const QByteArray marker = QByteArrayLiteral("status: ");
    const qsizetype at = log.lastIndexOf(marker);
    if (at < 0)
        return {};
    const qsizetype from = at + marker.size();
    const qsizetype end = log.indexOf('\n', from);
    return QString::fromUtf8(log.mid(from, end < 0 ? -1 : end - from));
}

// What happens to the captured window while Auto-Scroll runs.
enum class TargetChange { moved, covered, closed };

// The helper's side on KWin: `--native-text-view FILE ROWS TITLE` shows the text of FILE in a
// frameless view without scroll bars, ROWS lines tall, titled TITLE, on Qt's Wayland platform, until
// standard input closes. The wheel scrolls it as it scrolls any Qt view.
int runNativeTextView(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return 2;
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly))
        return 3;
    auto *label = new QLabel(QString::fromUtf8(file.readAll()).trimmed());
    label->setTextFormat(Qt::PlainText);
    label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    label->setContentsMargins(6, 0, 6, 0);
    label->setAutoFillBackground(true);
    label->adjustSize();
    QScrollArea view;
    view.setWindowFlag(Qt::FramelessWindowHint);
    view.setWindowTitle(QString::fromLocal8Bit(argv[4]));
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setWidget(label);
    const int rows = std::atoi(argv[3]);
    view.setFixedSize(label->width(), std::min(label->height(), rows * label->fontMetrics().lineSpacing()));
    view.show();
    return execUntilInputCloses(app);
}

} // namespace

class WaylandScrollingTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_scratch;
    // This test's own pointer: it gives sway's seat a pointer at all, and it is the user's wheel.
    std::unique_ptr<VirtualPointer> m_wheel;
    // On KWin, the test's own fake input device: it is what gives KWin's seat a pointer at all.
    std::unique_ptr<KWinFakeInput> m_kwinWheel;
    std::unique_ptr<CompositorWindows> m_kwinWindows;
    bool m_kwin = false;
    QRect m_layout; // the screens' bounding box
    QString m_text; // the file the terminals show
    int m_lines = 0;

    // Ends the process it holds.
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

    // foot showing the text (the cursor hidden after it), `rows` rows tall, floating at `at`.
    Terminal terminal(const QString &appId, int rows, QPoint at)
    {
        Terminal t{std::unique_ptr<QProcess, Stop>(new QProcess), {}};
        t.process->setStandardOutputFile(QProcess::nullDevice());
        if (m_kwin) {
            // KWin puts it in the middle of the screen.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
            t.process->setProcessEnvironment(environment);
            t.process->start(QCoreApplication::applicationFilePath(),
                             {QStringLiteral("--native-text-view"), m_text, QString::number(rows), appId});
            waitUntil([&] { return !(t.rect = windowRect(appId)).isNull(); });
            return t;
        }
        t.process->start(
            QStringLiteral("foot"),
            {QStringLiteral("--app-id=") + appId, QStringLiteral("--window-size-chars=100x%1").arg(rows),
             QStringLiteral("-o"), QStringLiteral("pad=0x0"), QStringLiteral("-o"),
             QStringLiteral("font=DejaVu Sans Mono:size=8"), QStringLiteral("-o"),
             QStringLiteral("scrollback.indicator-position=none"), QStringLiteral("sh"), QStringLiteral("-c"),
             QStringLiteral("cat '%1'; printf '\\033[?25l'; exec sleep 600").arg(m_text)});
        const auto listed = [&] {
            return swayWindowRect([&](const QJsonObject &node) {
                return node.value(QLatin1String("app_id")).toString() == appId;
            });
        };
        if (!waitUntil([&] { return !listed().isNull(); }))
            return t;
        swaymsg({QStringLiteral("[app_id=\"%1\"]").arg(appId), QStringLiteral("move"),
                 QStringLiteral("position"), QString::number(at.x()), QString::number(at.y())});
        if (waitUntil([&] { return listed().topLeft() == at; }))
            t.rect = listed();
        return t;
    }

    // xterm (an X11 program, on Xwayland) showing the text the same way, with the instance name
    // `name`, `rows` rows tall, floating at `at`: its text, inside its 2-pixel inner border.
    Terminal xterm(const QString &name, int rows, QPoint at)
    {
        Terminal t{std::unique_ptr<QProcess, Stop>(new QProcess), {}};
        t.process->setStandardOutputFile(QProcess::nullDevice());
        t.process->start(QStringLiteral("xterm"),
                         {QStringLiteral("-name"), name, QStringLiteral("-fa"),
                          QStringLiteral("DejaVu Sans Mono"), QStringLiteral("-fs"), QStringLiteral("8"),
                          QStringLiteral("-geometry"), QStringLiteral("100x%1").arg(rows),
                          QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                          QStringLiteral("cat '%1'; printf '\\033[?25l'; exec sleep 600").arg(m_text)});
        const auto listed = [&] {
            return swayWindowRect([&](const QJsonObject &node) {
                return node.value(QLatin1String("window_properties"))
                           .toObject()
                           .value(QLatin1String("instance"))
                           .toString() == name;
            });
        };
        if (!waitUntil([&] { return !listed().isNull(); }))
            return t;
        swaymsg({QStringLiteral("[instance=\"^%1$\"]").arg(name), QStringLiteral("move"),
                 QStringLiteral("position"), QString::number(at.x()), QString::number(at.y())});
        if (!waitUntil([&] { return listed().topLeft() == at; }))
            return t;
        const QRect client = listed();
        const QSize cell((client.width() - 4) / 100, (client.height() - 4) / rows);
        t.rect = QRect(client.topLeft() + QPoint(2, 2), QSize(100 * cell.width(), rows * cell.height()));
        return t;
    }

    // The rectangle of the window titled `title` in the compositor's list; null when none is.
    QRect windowRect(const QString &title) const
    {
        if (!m_kwin)
            return swayWindowRect([&](const QJsonObject &node) {
                return node.value(QLatin1String("name")).toString() == title ||
                       node.value(QLatin1String("app_id")).toString() == title;
            });
        for (const PlatformWindow &window : m_kwinWindows->windows().value_or(QList<PlatformWindow>{})) {
            if (window.title == title && window.isOnScreen)
                return window.bounds;
        }
        return {};
    }

    // The user's wheel, over `at`.
    bool wheel(QPoint at, int clicks)
    {
        return m_kwin ? bool(m_kwinWheel->wheel(at, m_layout, clicks))
                      : bool(m_wheel->wheel(at, m_layout, clicks));
    }

    // Headless sway draws the pointer into the screen's pixels (it has no cursor plane): after
    // turning the wheel, the test takes it off the text, to the bottom-right corner.
    bool parkPointer()
    {
        return m_kwin ? bool(m_kwinWheel->moveTo(m_layout.bottomRight(), m_layout))
                      : bool(m_wheel->moveTo(m_layout.bottomRight(), m_layout));
    }

    std::optional<QImage> screenPart(const QRect &rect) const
    {
        const std::optional<QImage> picture = compositorPicture();
        if (!picture)
            return std::nullopt;
        return picture->copy(rect);
    }

    // Waits until `rect` shows the same pixels twice in a row.
    bool settles(const QRect &rect) const
    {
        return waitUntilStill([&] { return screenPart(rect); });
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
        const QString dir = QDir::temp().filePath(QStringLiteral("lumisnap-wayland-scrolling"));
        QDir().mkpath(dir);
        if (const std::optional<QImage> screen = compositorPicture())
            screen->save(QDir(dir).filePath(name + QStringLiteral("-screen.png")));
        if (!saved.isNull())
            saved.save(QDir(dir).filePath(name + QStringLiteral("-saved.png")));
        if (!truth.isNull())
            truth.save(QDir(dir).filePath(name + QStringLiteral("-truth.png")));
        qWarning("pictures kept in %s", qPrintable(dir));
    }

    std::unique_ptr<LumisnapSession> newSession() const
    {
        auto session = std::make_unique<LumisnapSession>(QStringLiteral(LUMISNAP_EXECUTABLE));
        QProcessEnvironment environment = session->environment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // Its status lines, in its log.
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("lumisnap.scrolling.debug=true"));
        session->setEnvironment(environment);
        return session;
    }

    // The terminal to capture, scrolled back to the top of its text, and the text shown whole.
    // foot by default, xterm on Xwayland when `x11`.
    void prepare(Terminal &scrolled, QImage &truth, bool x11 = false)
    {
        QVERIFY(parkPointer());
        const auto open = [&](const QString &name, int rows, QPoint at) {
            return x11 ? xterm(name, rows, at) : terminal(name, rows, at);
        };
        Terminal whole = open(QStringLiteral("lumisnap-text-whole"), m_lines + 1, QPoint(960, 0));
        QVERIFY(!whole.rect.isNull());
        QVERIFY(settles(whole.rect));
        truth = *screenPart(whole.rect);
        whole.process.reset();

        scrolled = open(QStringLiteral("lumisnap-text"), 20, QPoint(40, 80));
        QVERIFY(!scrolled.rect.isNull());
        QCOMPARE(scrolled.rect.width(), truth.width());
        QVERIFY(settles(scrolled.rect));
        // Back to the top of the scrollback, with this test's wheel.
        const QImage top = truth.copy(QRect(QPoint(0, 0), scrolled.rect.size()));
        if (x11) {
            // xterm's own wheel, through X: five lines a click.
            QVERIFY(xdotool(pointerAt(scrolled.rect.center())
                            << QStringLiteral("click") << QStringLiteral("--repeat")
                            << QString::number(m_lines) << QStringLiteral("4")));
        } else {
            QVERIFY(wheel(scrolled.rect.center(), -3 * m_lines));
        }
        QVERIFY(parkPointer());
        const bool atTop = waitUntil([&] { return screenPart(scrolled.rect) == top; });
        if (!atTop)
            keep(QStringLiteral("not-at-top"), {}, top);
        QVERIFY2(atTop, "the wheel did not take the terminal to the top of its text");
    }

    // `lumisnap scrolling`, the drag over `region` and the panel shown; `panel` is its rectangle.
    void selectRegion(LumisnapSession &session, const QRect &region, QRect &panel, const PanelLayout &layout)
    {
        const std::optional<QImage> shown = compositorPicture();
        QVERIFY(shown);
        QVERIFY(xdotool(pointerAt(region.center())));
        const LumisnapSession::Result started = session.run({QStringLiteral("scrolling")});
        QVERIFY2(started.exitCode == 0, started.err.constData());
        QVERIFY2(waitUntil([&] { return compositorPicture() != shown; }), session.instanceLog().constData());
        // A real drag (XTest into Xwayland, where the overlay is): from the region's top-left
        // pixel to just past its bottom-right one.
        QVERIFY(xdotool(pointerAt(region.topLeft()) << QStringLiteral("mousedown") << QStringLiteral("1")));
        QVERIFY(xdotool(pointerAt(region.center())));
        QVERIFY(xdotool(pointerAt(region.bottomRight() + QPoint(1, 1))));
        QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
        const auto panelRect = [&] {
            return windowRect(QStringLiteral("Scrolling Capture"));
        };
        QVERIFY2(waitUntil([&] {
                     return !(panel = panelRect()).isNull() && phaseButtonIsProminent(panel, layout);
                 }),
                 session.instanceLog().constData());
    }

    // Presses the panel's Start Capture or Resume and waits until the capture runs.
    void startOrResume(const QRect &panel, const PanelLayout &layout)
    {
        click(panel.topLeft() + QPoint(layout.phase.right() - 12, layout.phase.center().y()));
        QVERIFY2(waitUntil([&] { return !phaseButtonIsProminent(panel, layout); }),
                 "the capture did not start");
    }

    // Waits until the capture pauses by itself.
    void waitForPause(const LumisnapSession &session, const QRect &panel, const PanelLayout &layout,
                      const QString &name)
    {
        const bool paused =
            waitUntil([&] { return phaseButtonIsProminent(panel, layout); }, std::chrono::seconds(120));
        if (!paused)
            keep(name);
        QVERIFY2(paused, session.instanceLog().constData());
    }

    // Moves the window with `appId` to `at` (its text's top-left) and waits until sway shows it there.
    bool moveWindow(const QString &appId, QPoint at)
    {
        return swaymsg({QStringLiteral("[app_id=\"%1\"]").arg(appId), QStringLiteral("move"),
                        QStringLiteral("position"), QString::number(at.x()), QString::number(at.y())}) &&
               waitUntil([&] {
                   return swayWindowRect([&](const QJsonObject &node) {
                              return node.value(QLatin1String("app_id")).toString() == appId;
                          }).topLeft() == at;
               });
    }

    bool windowIsListed(const QString &appId)
    {
        return !swayWindowRect([&](const QJsonObject &node) {
                    return node.value(QLatin1String("app_id")).toString() == appId;
                }).isNull();
    }

    void click(QPoint at)
    {
        QVERIFY(xdotool(pointerAt(at) << QStringLiteral("click") << QStringLiteral("1")));
    }

    // Done, the panel gone, and the capture saved by quitting.
    void finish(LumisnapSession &session, const PanelLayout &layout, const QRect &panel, QImage &saved)
    {
        click(panel.topLeft() + layout.done.center());
        QVERIFY2(waitUntil([&] { return windowRect(QStringLiteral("Scrolling Capture")).isNull(); }),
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
        m_kwin = waylandCompositor() == QLatin1String("kwin");
        QVERIFY2(m_kwin || waylandCompositor() == QLatin1String("sway"),
                 "run me through scripts/with-wayland on sway or KWin");
        QVERIFY(m_scratch.isValid());
        for (const QScreen *screen : QGuiApplication::screens())
            m_layout |= screen->geometry();
        if (m_kwin) {
            QVERIFY2(m_kwinWheel = KWinFakeInput::connect(), "KWin does not offer this test its fake input");
            QVERIFY(m_kwinWindows = makeKWinWindows(QDBusConnection::sessionBus()));
        } else {
            QVERIFY(m_wheel = VirtualPointer::connect());
            // The terminals float where the test puts them, at the size they ask for.
            QVERIFY(swaymsg({QStringLiteral("for_window [app_id=\"^lumisnap-text\"] floating enable")}));
            QVERIFY(swaymsg({QStringLiteral("for_window [instance=\"^lumisnap-text\"] floating enable")}));
        }
        // As many lines as the taller terminal can show at once.
        m_lines = 58;
        m_text = m_scratch.filePath(QStringLiteral("lines.txt"));
        QFile file(m_text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(wordLines(m_lines, 5).join(QLatin1Char('\n')).toUtf8() + '\n');
    }

    // Start Capture with Auto-Scroll on: the program turns the wheel until the text stops moving.
    void autoScrollSavesTheTextShownWhole_data()
    {
        QTest::addColumn<bool>("x11");
        if (waylandCompositor() == QLatin1String("kwin")) {
            QTest::newRow("a Qt text view, a Wayland program") << false;
            return;
        }
        QTest::newRow("foot, a Wayland program") << false;
        // Its window in sway's list by its X id; the wheel reaches it through Xwayland, as
        // buttons 4 and 5 (five lines a click).
        QTest::newRow("xterm, an X11 program on Xwayland") << true;
    }

    void autoScrollSavesTheTextShownWhole()
    {
        QFETCH(bool, x11);
        Terminal scrolled;
        QImage truth;
        prepare(scrolled, truth, x11);
        if (QTest::currentTestFailed())
            return;
        const PanelLayout layout = PanelLayout::measure();
        const auto session = newSession();
        QVERIFY(session->startInstance());
        QRect panel;
        selectRegion(*session, scrolled.rect, panel, layout);
        if (QTest::currentTestFailed())
            return keep(QStringLiteral("auto-no-panel"));
        // The panel keeps out of the region's way, in the screen's top-right corner (sway would
        // centre it).
        QVERIFY2(panel.left() > m_layout.center().x() && panel.bottom() < m_layout.center().y(),
                 qPrintable(QStringLiteral("panel at %1,%2").arg(panel.x()).arg(panel.y())));

        startOrResume(panel, layout);
        if (QTest::currentTestFailed())
            return;
        waitForPause(*session, panel, layout, QStringLiteral("auto-not-paused"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(lastStatus(session->instanceLog()), noMoreMovementText);
        QImage saved;
        finish(*session, layout, panel, saved);
        scrolled.process.reset();
        verifyEqual(saved, truth, QStringLiteral("auto"));
    }

    // Auto-Scroll off: the frames follow the user's own wheel, a click at a time.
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
            QVERIFY(wheel(scrolled.rect.center(), 1));
            QVERIFY(parkPointer());
            if (!waitUntil([&] { return screenPart(progress) != before; })) {
                keep(QStringLiteral("manual-not-followed"), *shown, bottom);
                QFAIL(qPrintable(
                    QStringLiteral("the panel did not show the frame after click %1").arg(clicks)));
            }
        }
        QImage saved;
        finish(*session, layout, panel, saved);
        scrolled.process.reset();
        verifyEqual(saved, truth, QStringLiteral("manual"));
    }

    void targetChangePausesTheCapture_data()
    {
        QTest::addColumn<TargetChange>("change");
        QTest::newRow("moved, then put back and resumed") << TargetChange::moved;
        QTest::newRow("covered, then uncovered and resumed") << TargetChange::covered;
        QTest::newRow("closed, then done") << TargetChange::closed;
    }

    // Auto-Scroll runs and the terminal moves, is covered or closes after the first scroll: the
    // capture pauses and says why. A window back in place is captured on to the end of its text;
    // of a closed one, what was captured before is saved.
    void targetChangePausesTheCapture()
    {
        QFETCH(TargetChange, change);
        const QString name = QStringLiteral("target-%1").arg(int(change));
        const QString appId = QStringLiteral("lumisnap-text");
        const QString coverId = QStringLiteral("lumisnap-text-cover");
        Terminal scrolled;
        QImage truth;
        prepare(scrolled, truth);
        if (QTest::currentTestFailed())
            return;
        // Another terminal, off the region (and off the panel's corner) until it covers it.
        Terminal cover;
        if (change == TargetChange::covered) {
            cover = terminal(coverId, 10, QPoint(900, 700));
            QVERIFY(!cover.rect.isNull());
            QVERIFY(!cover.rect.intersects(scrolled.rect));
            QVERIFY(parkPointer());
        }
        const PanelLayout layout = PanelLayout::measure();
        const auto session = newSession();
        QVERIFY(session->startInstance());
        QRect panel;
        selectRegion(*session, scrolled.rect, panel, layout);
        if (QTest::currentTestFailed())
            return keep(name + QStringLiteral("-no-panel"));

        const QRect pixels = layout.pixels.translated(panel.topLeft());
        const std::optional<QImage> before = screenPart(pixels);
        QVERIFY(before);
        startOrResume(panel, layout);
        if (QTest::currentTestFailed())
            return;
        // The first scroll has brought new rows (the captured height grew): the text is half way.
        QVERIFY2(waitUntil([&] { return screenPart(pixels) != before; }), session->instanceLog().constData());
        switch (change) {
        case TargetChange::moved:
            QVERIFY(moveWindow(appId, scrolled.rect.topLeft() + QPoint(0, 420)));
            break;
        case TargetChange::covered:
            // Over the region's middle, and raised above the terminal, which the capture brought
            // to the front when it started.
            QVERIFY(moveWindow(coverId, scrolled.rect.center()));
            QVERIFY(swaymsg({QStringLiteral("[app_id=\"%1\"]").arg(coverId), QStringLiteral("focus")}));
            break;
        case TargetChange::closed:
            scrolled.process.reset();
            QVERIFY(waitUntil([&] { return !windowIsListed(appId); }));
            break;
        }
        waitForPause(*session, panel, layout, name + QStringLiteral("-not-paused"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(lastStatus(session->instanceLog()), targetChangedText);

        QImage saved;
        if (change == TargetChange::closed) {
            finish(*session, layout, panel, saved);
            // The text down to where it was when the window closed, exactly.
            QVERIFY2(!saved.isNull(), "no capture was saved");
            QCOMPARE(saved.width(), truth.width());
            QVERIFY2(saved.height() > scrolled.rect.height() && saved.height() < truth.height(),
                     qPrintable(QStringLiteral("%1 rows saved").arg(saved.height())));
            verifyEqual(saved, truth.copy(QRect(QPoint(0, 0), saved.size())), name);
            return;
        }

        // The user puts things back as they were, and resumes.
        if (change == TargetChange::moved)
            QVERIFY(moveWindow(appId, scrolled.rect.topLeft()));
        else {
            cover.process.reset();
            QVERIFY(waitUntil([&] { return !windowIsListed(coverId); }));
        }
        QVERIFY(parkPointer());
        QVERIFY(settles(scrolled.rect));
        startOrResume(panel, layout);
        if (QTest::currentTestFailed())
            return;
        waitForPause(*session, panel, layout, name + QStringLiteral("-not-done"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(lastStatus(session->instanceLog()), noMoreMovementText);
        finish(*session, layout, panel, saved);
        scrolled.process.reset();
        verifyEqual(saved, truth, name);
    }
};

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--native-text-view") == 0)
        return runNativeTextView(argc, argv);
    // This test's own windows (none are shown) and the program's are X11 windows on Xwayland.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    WaylandScrollingTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wayland_scrolling.moc"
