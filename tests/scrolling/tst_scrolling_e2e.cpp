// Scrolling captures as a user makes them, on real applications started on a private desktop:
// `lumisnap scrolling`, a real drag over the scrolling content, Start Capture (Auto-Scroll), and
// Done once the content stops moving. The saved image must equal the content rendered whole.
// Each test function runs on a desktop of its own (see CMakeLists.txt); the screen is tall so that
// the whole content fits on it where the ground truth is a second window showing all of it.

#include "core/platform.h"
#include "platform/x11/x11_platform.h"
#include "scripted_scroll_driver.h"
#include "scrolling/scrolling_capture_controls.h"
#include "scrolling/scrolling_capture_model.h"
#include "support/desktop.h"
#include "support/lumisnap_session.h"
#include "textured_page.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace lumisnap;
using namespace lumisnap::testing;

namespace {

QString output(const QString &program, const QStringList &arguments)
{
    return QString::fromUtf8(programOutput(program, arguments));
}

// The first window whose name matches `name` exactly, or 0.
WId windowNamed(const QString &name)
{
    const QString found =
        output(QStringLiteral("xdotool"),
               {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^%1$").arg(name)});
    return WId(found.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).toULongLong());
}

WId windowOfClass(const QString &windowClass)
{
    const QString found =
        output(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--class"), windowClass});
    return WId(found.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0).toULongLong());
}

// Lines of words that differ from one another, as a terminal's output does.
QStringList wordLines(int count, quint32 salt)
{
    static const QStringList words =
        QStringLiteral("alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike "
                       "november oscar papa quebec "
                       "romeo sierra tango uniform victor whiskey xray yankee zulu")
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

// A list as Qt programs show one: rows with a coloured mark and text, alternating backgrounds.
std::unique_ptr<QListWidget> longList(int rows, int visibleRows, bool whole)
{
    auto list = std::make_unique<QListWidget>();
    list->setWindowTitle(QStringLiteral("Long list"));
    list->setFrameShape(QFrame::NoFrame);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFocusPolicy(Qt::NoFocus);
    list->setUniformItemSizes(true);
    list->setAlternatingRowColors(true);
    const QStringList lines = wordLines(rows, 17);
    for (int i = 0; i < rows; ++i) {
        QPixmap mark(12, 12);
        mark.fill(QColor::fromHsv((i * 47) % 360, 160, 220));
        list->addItem(new QListWidgetItem(QIcon(mark), lines.at(i)));
    }
    const int rowHeight = list->sizeHintForRow(0);
    list->setFixedSize(520, rowHeight * (whole ? rows : visibleRows));
    return list;
}

// What the controls panel lays out, the same here as in the program (same style and fonts).
struct PanelButtons {
    QRect phase; // Start Capture, Pause, Resume
    QRect done;

    static PanelButtons measure()
    {
        auto created = ScrollingCaptureModel::create(texturedRows(100, 0, 100), QRectF(0, 0, 100, 100),
                                                     std::make_unique<ScriptedScrollDriver>());
        if (!created)
            return {};
        ScrollingCaptureControls controls(**created);
        controls.setAttribute(Qt::WA_DontShowOnScreen);
        controls.show();
        return {controls.phaseButton()->geometry(), controls.doneButton()->geometry()};
    }
};

} // namespace

class ScrollingCaptureEndToEndTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<Platform> m_x11;
    QTemporaryDir m_scratch;

    QImage rootPixels(const QRect &rect) const
    {
        const Expected<QImage> grab = m_x11->grabRootRect(rect);
        return grab ? pixelsOf(*grab) : QImage();
    }

    // Waits until `rect` shows the same pixels twice in a row, a little apart.
    bool settles(const QRect &rect)
    {
        QImage last;
        return waitUntil([&] {
            QTest::qWait(150);
            const QImage now = rootPixels(rect);
            const bool same = !now.isNull() && now == last;
            last = now;
            return same;
        });
    }

    // Whether the panel's Start Capture or Resume button is shown (in the accent colour).
    bool phaseButtonIsProminent(const QRect &panel, const PanelButtons &buttons) const
    {
        const QPoint probe = panel.topLeft() + QPoint(buttons.phase.right() - 4, buttons.phase.top() + 4);
        const QColor c = rootPixels(QRect(probe, QSize(1, 1))).pixelColor(0, 0);
        return c.blue() - c.red() > 60;
    }

    void click(QPoint at)
    {
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}));
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    }

    // Keeps what the screen shows for a look after a failure.
    void keepScreen(const QString &name)
    {
        const QString dir = QDir::temp().filePath(QStringLiteral("lumisnap-scrolling-e2e"));
        QDir().mkpath(dir);
        rootPixels(QRect(QPoint(0, 0), QGuiApplication::primaryScreen()->geometry().size()))
            .save(QDir(dir).filePath(name + QStringLiteral("-screen.png")));
    }

    // The whole flow over `region` (root coordinates), as a user goes through it; `saved` is the
    // image it saved.
    void captureByScrolling(const QRect &region, QImage &saved)
    {
        LumisnapSession session(QStringLiteral(LUMISNAP_EXECUTABLE));
        QVERIFY(session.startInstance());
        const PanelButtons buttons = PanelButtons::measure();

        // The selection overlay dims the screen.
        const QRect probe(region.center(), QSize(8, 8));
        const QImage before = rootPixels(probe);
        QCOMPARE(session.run({QStringLiteral("scrolling")}).exitCode, 0);
        QVERIFY2(waitUntil([&] { return rootPixels(probe) != before; }, std::chrono::seconds(10)),
                 "the selection overlay did not come up");

        // A real drag over the region: from its top-left pixel to just past its bottom-right one.
        const QPoint start = region.topLeft();
        const QPoint end = region.bottomRight() + QPoint(1, 1);
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(start.x()), QString::number(start.y()),
                         QStringLiteral("mousedown"), QStringLiteral("1")}));
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(region.center().x()),
                         QString::number(region.center().y())}));
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(end.x()), QString::number(end.y())}));
        QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));

        WId panelWindow = 0;
        QVERIFY2(
            waitUntil([&] { return (panelWindow = windowNamed(QStringLiteral("Scrolling Capture"))) != 0; }),
            "no Scrolling Capture panel");
        QRect panel;
        const bool shown = waitUntil([&] {
            panel = clientArea(panelWindow);
            return phaseButtonIsProminent(panel, buttons);
        });
        if (!shown) {
            const QPoint p = panel.topLeft() + QPoint(buttons.phase.right() - 4, buttons.phase.top() + 4);
            qWarning("panel %d,%d %dx%d, phase button %d,%d %dx%d, colour at %d,%d: %s", panel.x(), panel.y(),
                     panel.width(), panel.height(), buttons.phase.x(), buttons.phase.y(),
                     buttons.phase.width(), buttons.phase.height(), p.x(), p.y(),
                     qPrintable(rootPixels(QRect(p, QSize(1, 1))).pixelColor(0, 0).name()));
        }
        QVERIFY2(shown, "no Start Capture button");

        // Start Capture, then wait until the capture pauses by itself when the content stops.
        const QPoint phaseButton =
            panel.topLeft() + QPoint(buttons.phase.right() - 12, buttons.phase.center().y());
        click(phaseButton);
        QVERIFY2(waitUntil([&] { return !phaseButtonIsProminent(panel, buttons); }, std::chrono::seconds(5)),
                 "the capture did not start");
        const bool paused =
            waitUntil([&] { return phaseButtonIsProminent(panel, buttons); }, std::chrono::seconds(120));
        if (!paused)
            keepScreen(QStringLiteral("not-paused"));
        QVERIFY2(paused, "the capture did not stop");
        click(panel.topLeft() + buttons.done.center());
        QVERIFY2(waitUntil([&] { return windowNamed(QStringLiteral("Scrolling Capture")) == 0; }),
                 "Done did not close the panel");

        // Quitting saves the new capture.
        QCOMPARE(session.run({QStringLiteral("quit")}).exitCode, 0);
        QVERIFY(session.waitForInstanceToEnd());
        const QStringList files = session.waitForFiles(session.downloads(), 1);
        QCOMPARE(files.size(), 1);
        saved = pixelsOf(QImage(files.first()));
    }

    // Compares, and keeps both images for a look when they differ.
    void verifyEqual(const QImage &saved, const QImage &truth, const QString &name)
    {
        QVERIFY2(!saved.isNull(), "no capture was saved");
        if (saved != truth) {
            const QString dir = QDir::temp().filePath(QStringLiteral("lumisnap-scrolling-e2e"));
            QDir().mkpath(dir);
            saved.save(QDir(dir).filePath(name + QStringLiteral("-saved.png")));
            truth.save(QDir(dir).filePath(name + QStringLiteral("-truth.png")));
            qWarning("images kept in %s", qPrintable(dir));
        }
        QCOMPARE(saved.size(), truth.size());
        QVERIFY(saved == truth);
    }

    std::unique_ptr<QProcess> startProcess(const QString &program, const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->start(program, arguments);
        return process;
    }

    static void stop(QProcess &process)
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        Expected<std::unique_ptr<Platform>> x11 = X11Platform::connect();
        QVERIFY(x11);
        m_x11 = std::move(*x11);
        QVERIFY(m_scratch.isValid());
    }

    // A Qt list view scrolls by whole rows, three per wheel click.
    void capturesALongQtList()
    {
        auto list = longList(90, 24, false);
        list->move(60, 80);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        const QRect region(list->viewport()->mapToGlobal(QPoint(0, 0)), list->viewport()->size());
        QVERIFY(settles(region));

        // The same rows shown whole, off screen.
        auto whole = longList(90, 24, true);
        whole->setAttribute(Qt::WA_DontShowOnScreen);
        whole->show();
        const QImage truth = pixelsOf(whole->viewport()->grab().toImage());

        QImage saved;
        captureByScrolling(region, saved);
        if (QTest::currentTestFailed())
            keepScreen(QStringLiteral("list"));
        QVERIFY(!QTest::currentTestFailed());
        verifyEqual(saved, truth, QStringLiteral("list"));
        QCOMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
    }

    // xterm scrolls its scrollback by five lines per wheel click.
    void capturesXtermScrollback()
    {
        const QString text = m_scratch.filePath(QStringLiteral("lines.txt"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(wordLines(120, 5).join(QLatin1Char('\n')).toUtf8() + '\n');
        file.close();
        // The text, then the cursor hidden: the last line of the terminal stays empty.
        const QString show = QStringLiteral("cat '%1'; printf '\\033[?25l'; exec sleep 600").arg(text);
        const auto terminal = [&](const QString &geometry) {
            return startProcess(QStringLiteral("xterm"),
                                {QStringLiteral("-fa"), QStringLiteral("DejaVu Sans Mono"),
                                 QStringLiteral("-fs"), QStringLiteral("9"), QStringLiteral("-geometry"),
                                 geometry, QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                                 show});
        };
        // Scrolled: 25 rows. The ground truth: all 121 rows at once, on the tall screen.
        auto scrolled = terminal(QStringLiteral("80x25+40+60"));
        WId scrolledWindow = 0;
        QVERIFY(waitUntil([&] { return (scrolledWindow = windowOfClass(QStringLiteral("xterm"))) != 0; }));
        auto whole = terminal(QStringLiteral("80x121+700+40"));
        WId wholeWindow = 0;
        QVERIFY(waitUntil([&] {
            const QString found =
                output(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                   QStringLiteral("--class"), QStringLiteral("xterm")});
            for (const QString &id : found.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                if (WId(id.toULongLong()) != scrolledWindow)
                    wholeWindow = WId(id.toULongLong());
            }
            return wholeWindow != 0;
        }));

        // Text area: inside the 2-pixel inner border; cell size from the 80 x 25 client area.
        const QRect scrolledClient = clientArea(scrolledWindow);
        const int cellWidth = (scrolledClient.width() - 4) / 80;
        const int cellHeight = (scrolledClient.height() - 4) / 25;
        const QRect region(scrolledClient.topLeft() + QPoint(2, 2), QSize(80 * cellWidth, 25 * cellHeight));
        const QRect wholeClient = clientArea(wholeWindow);
        const QRect wholeText(wholeClient.topLeft() + QPoint(2, 2), QSize(80 * cellWidth, 121 * cellHeight));
        QVERIFY(settles(wholeText));
        const QImage truth = rootPixels(wholeText);

        // Back to the top of the scrollback.
        QVERIFY(settles(region));
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(region.center().x()),
                         QString::number(region.center().y())}));
        QVERIFY(xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("40"),
                         QStringLiteral("4")}));
        QVERIFY(
            waitUntil([&] { return rootPixels(region) == truth.copy(QRect(QPoint(0, 0), region.size())); }));
        stop(*whole);

        QImage saved;
        captureByScrolling(region, saved);
        if (QTest::currentTestFailed())
            keepScreen(QStringLiteral("xterm"));
        stop(*scrolled);
        QVERIFY(!QTest::currentTestFailed());
        verifyEqual(saved, truth, QStringLiteral("xterm"));
    }

    // Chromium moves a page by 120 pixels per wheel click, with a smooth animation.
    void capturesAChromiumPage()
    {
        // Sections of fixed heights, so that the page is known to be 40 x 90 = 3600 pixels tall.
        constexpr int sections = 40;
        constexpr int sectionHeight = 90;
        constexpr QSize viewport(700, 700);
        QString html = QStringLiteral("<!doctype html><html><head><meta charset='utf-8'><style>"
                                      "html{scrollbar-width:none}::-webkit-scrollbar{display:none}"
                                      "html,body{margin:0;padding:0;background:#fff;font:15px/1.45 'DejaVu "
                                      "Sans',sans-serif;color:#202124}"
                                      "section{box-sizing:border-box;height:%1px;overflow:hidden;padding:8px "
                                      "18px;border-bottom:1px solid #ccc}"
                                      "h2{margin:0 0 4px;font-size:17px}p{margin:0}</style></head><body>")
                           .arg(sectionHeight);
        const QStringList colours{QStringLiteral("#e8f0fe"), QStringLiteral("#fce8e6"),
                                  QStringLiteral("#e6f4ea"), QStringLiteral("#fef7e0"),
                                  QStringLiteral("#f3e8fd")};
        const QStringList lines = wordLines(sections, 9);
        for (int i = 0; i < sections; ++i)
            html += QStringLiteral("<section style='background:%1'><h2>Section %2</h2><p>%3 %3</p></section>")
                        .arg(colours.at(i % colours.size()))
                        .arg(i + 1)
                        .arg(lines.at(i));
        html += QStringLiteral("</body></html>");
        const QString page = m_scratch.filePath(QStringLiteral("page.html"));
        QFile file(page);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(html.toUtf8());
        file.close();

        // --test-type keeps the "unsupported command-line flag" bar for --no-sandbox off the page.
        const auto chromiumFlags = [&](const QString &profile) {
            return QStringList{QStringLiteral("--no-sandbox"),
                               QStringLiteral("--disable-gpu"),
                               QStringLiteral("--no-first-run"),
                               QStringLiteral("--disable-background-networking"),
                               QStringLiteral("--disable-component-update"),
                               QStringLiteral("--disable-sync"),
                               QStringLiteral("--test-type"),
                               QStringLiteral("--user-data-dir=") + m_scratch.filePath(profile)};
        };

        // The ground truth: the whole page at once, headless.
        const QString truthFile = m_scratch.filePath(QStringLiteral("truth.png"));
        QProcess headless;
        headless.setProcessChannelMode(QProcess::MergedChannels);
        headless.start(
            QStringLiteral("chromium"),
            chromiumFlags(QStringLiteral("headless-profile"))
                << QStringLiteral("--headless") << QStringLiteral("--hide-scrollbars")
                << QStringLiteral("--window-size=%1,%2").arg(viewport.width()).arg(sections * sectionHeight)
                << QStringLiteral("--screenshot=") + truthFile << QUrl::fromLocalFile(page).toString());
        QVERIFY(headless.waitForFinished(90000));
        const QImage truth = pixelsOf(QImage(truthFile));
        QCOMPARE(truth.size(), QSize(viewport.width(), sections * sectionHeight));

        // The page in a browser window of its own (no tabs or address bar).
        auto browser = startProcess(
            QStringLiteral("chromium"),
            chromiumFlags(QStringLiteral("profile"))
                << QStringLiteral("--window-position=40,40")
                << QStringLiteral("--window-size=%1,%2").arg(viewport.width()).arg(viewport.height())
                << QStringLiteral("--app=") + QUrl::fromLocalFile(page).toString());
        WId window = 0;
        QRect region;
        QVERIFY(waitUntil(
            [&] {
                window = windowNamed(QStringLiteral("page.html"));
                if (!window)
                    return false;
                region = clientArea(window);
                return region.size() == viewport &&
                       rootPixels(region.adjusted(0, 0, 0, -(viewport.height() - 1))) ==
                           truth.copy(0, 0, viewport.width(), 1);
            },
            std::chrono::seconds(60)));
        QVERIFY(settles(region));

        QImage saved;
        captureByScrolling(region, saved);
        if (QTest::currentTestFailed())
            keepScreen(QStringLiteral("chromium"));
        stop(*browser);
        QVERIFY(!QTest::currentTestFailed());
        verifyEqual(saved, truth, QStringLiteral("chromium"));
    }
};

QTEST_MAIN(ScrollingCaptureEndToEndTest)
#include "tst_scrolling_e2e.moc"
