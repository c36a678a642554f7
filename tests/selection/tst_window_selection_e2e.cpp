// The window capture as a user makes it: `lumisnap window`, the real pointer moved over a window
// of another program, a click, and the capture saved when the program quits. The window belongs
// to a helper process (this executable started with --show), framed by the window manager.
//
// Run on two screens without a compositing manager (overlays over frozen screens), and with
// LUMISNAP_TEST_COMPOSITOR=1 on one screen with picom (translucent overlays).

#include "core/capture_types.h"
#include "platform/x11/x11_platform.h"
#include "support/desktop.h"
#include "support/lumisnap_session.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QProcess>
#include <QTest>

#include <cstdio>

using namespace lumisnap;
using namespace lumisnap::testing;

namespace {

const bool withCompositor = qEnvironmentVariableIntValue("LUMISNAP_TEST_COMPOSITOR") == 1;
// The helper's window: on the second screen of the two, else on the one screen.
const QRect helperClient = withCompositor ? QRect(300, 150, 420, 300) : QRect(2100, 400, 420, 300);
// Where the pointer waits: the desktop of the first screen.
const QPoint onDesktop(100, 700);

// The helper's window: tells the test about every click that reaches it.
class ClickReportingWindow : public PatternWindow {
public:
    ClickReportingWindow() : PatternWindow(pattern(helperClient.size()), Qt::Window) {}

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        std::printf("pressed\n");
        std::fflush(stdout);
    }
};

// Helper mode: shows the framed pattern window, prints its id, runs until stdin closes.
int showWindow(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ClickReportingWindow window;
    window.setWindowTitle(QStringLiteral("Pattern"));
    window.setGeometry(helperClient);
    window.show();
    std::printf("%llu\n", static_cast<unsigned long long>(window.winId()));
    std::fflush(stdout);
    return execUntilInputCloses(app);
}

// How many overlays of the window selection are on screen.
int visibleOverlays()
{
    const QByteArray found = programOutput(
        QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--name"), QStringLiteral("^Lumisnap window selection$")});
    return int(found.trimmed().isEmpty() ? 0 : found.trimmed().split('\n').size());
}

bool near(QRgb actual, const QColor &expected)
{
    return std::abs(qRed(actual) - expected.red()) <= 2 && std::abs(qGreen(actual) - expected.green()) <= 2 &&
           std::abs(qBlue(actual) - expected.blue()) <= 2;
}

} // namespace

class WindowSelectionEndToEndTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_scratch;
    std::unique_ptr<Platform> m_platform;
    QProcess m_helper;
    QProcess m_compositor;
    quint32 m_window = 0;
    QRect m_frame; // the helper's window with its frame, root coordinates
    int m_screens = 0;

    // The window with its frame as ImageMagick reads it.
    QImage importFramed()
    {
        const QString file = m_scratch.filePath(QStringLiteral("import.png"));
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-frame"), QStringLiteral("-window"),
                                                     QString::number(m_window), file});
        return pixelsOf(QImage(file));
    }

    // The pixel the overlay's outline covers on the frame's left edge.
    QRgb outlinePixel()
    {
        const auto grab = m_platform->grabRootRect(QRect(m_frame.left() + 1, m_frame.center().y(), 1, 1));
        return grab ? grab->pixel(0, 0) : 0;
    }

    bool startSelection(LumisnapSession &session)
    {
        xdotool(
            {QStringLiteral("mousemove"), QString::number(onDesktop.x()), QString::number(onDesktop.y())});
        const LumisnapSession::Result result = session.run({QStringLiteral("window")});
        if (result.exitCode != 0) {
            qWarning("lumisnap window: %s", result.err.constData());
            return false;
        }
        return waitUntil([&] { return visibleOverlays() == m_screens; });
    }

    QStringList quitAndListDownloads(LumisnapSession &session)
    {
        const LumisnapSession::Result quit = session.run({QStringLiteral("quit")});
        if (quit.exitCode != 0 || !session.waitForInstanceToEnd())
            return {QStringLiteral("quit failed: ") + QString::fromLocal8Bit(quit.err)};
        return QDir(session.downloads()).entryList(QDir::Files);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_scratch.isValid());
        auto platform = X11Platform::connect();
        QVERIFY(platform);
        m_platform = std::move(*platform);
        m_screens = int(m_platform->screens().size());
        QCOMPARE(m_screens, withCompositor ? 1 : 2);
        if (withCompositor) {
            m_compositor.start(QStringLiteral("picom"),
                               {QStringLiteral("--backend"), QStringLiteral("xrender")});
            QVERIFY(m_compositor.waitForStarted());
            QVERIFY(waitUntil([&] { return m_platform->isCompositing(); }));
        } else {
            QVERIFY(!m_platform->isCompositing());
        }

        // The window manager frames the helper's window: wait until it runs (a loaded machine
        // can start it late).
        QVERIFY(waitUntil([] {
            return programOutput(QStringLiteral("xprop"),
                                 {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains("window id");
        }));

        m_helper.setProgram(QCoreApplication::applicationFilePath());
        m_helper.setArguments({QStringLiteral("--show")});
        m_helper.start();
        QVERIFY(m_helper.waitForStarted());
        QVERIFY(waitUntil([&] { return m_helper.canReadLine(); }));
        m_window = m_helper.readLine().trimmed().toUInt();
        QVERIFY(m_window != 0);
        // Listed with its frame, and drawn.
        QString listed;
        const bool framed = waitUntil([&] {
            listed.clear();
            for (const PlatformWindow &w : m_platform->windows()) {
                listed += QStringLiteral("%1 %2,%3 %4x%5; ")
                              .arg(w.number)
                              .arg(w.bounds.x())
                              .arg(w.bounds.y())
                              .arg(w.bounds.width())
                              .arg(w.bounds.height());
                if (w.number == m_window && w.bounds != QRect(helperClient) &&
                    w.bounds.contains(helperClient))
                    m_frame = w.bounds;
            }
            return !m_frame.isEmpty();
        });
        QVERIFY2(framed,
                 qPrintable(QStringLiteral("window %1 not framed; listed: %2").arg(m_window).arg(listed)));
        const QImage client = pattern(helperClient.size());
        QVERIFY(waitUntil([&] {
            const auto grab = m_platform->grabRootRect(helperClient);
            return grab && pixelsOf(*grab) == client;
        }));
    }

    void cleanupTestCase()
    {
        m_helper.closeWriteChannel();
        if (!m_helper.waitForFinished(3000))
            m_helper.kill();
        if (m_compositor.state() != QProcess::NotRunning) {
            m_compositor.terminate();
            if (!m_compositor.waitForFinished(3000))
                m_compositor.kill();
        }
    }

    // Hover highlights the window; a click captures it, frame included, without the overlay.
    void clickCapturesTheWindowUnderThePointer()
    {
        LumisnapSession session(QStringLiteral(LUMISNAP_EXECUTABLE));
        QVERIFY(session.startInstance());
        QVERIFY(startSelection(session));
        QVERIFY(!near(outlinePixel(), accentBlue()));

        const QPoint centre = m_frame.center();
        xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())});
        QVERIFY2(waitUntil([&] { return near(outlinePixel(), accentBlue()); }), "no outline over the window");
        // Clicks in the first moment after the overlays appeared are not taken (the click that
        // started the selection must not pick anything): click as a user would, until it takes.
        int clicks = 0;
        QVERIFY(waitUntil([&] {
            ++clicks;
            xdotool({QStringLiteral("click"), QStringLiteral("1")});
            return waitUntil([] { return visibleOverlays() == 0; }, std::chrono::milliseconds(250));
        }));
        qInfo("clicks until the pick: %d", clicks);
        // The overlay took the clicks; the window never saw it.
        QCOMPARE(m_helper.readAll(), QByteArray());

        const QStringList files = quitAndListDownloads(session);
        QCOMPARE(files.size(), 1);
        const QImage saved = pixelsOf(QImage(QDir(session.downloads()).filePath(files.first())));
        QCOMPARE(saved.size(), m_frame.size());
        QVERIFY(saved == importFramed());
    }

    void escapeCancels()
    {
        LumisnapSession session(QStringLiteral(LUMISNAP_EXECUTABLE));
        QVERIFY(session.startInstance());
        QVERIFY(startSelection(session));
        const QPoint centre = m_frame.center();
        xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())});
        QVERIFY(waitUntil([&] { return near(outlinePixel(), accentBlue()); }));
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QVERIFY(waitUntil([&] { return visibleOverlays() == 0; }));
        // A compositor repaints the screen a moment after the overlays have gone.
        QVERIFY(waitUntil([&] { return !near(outlinePixel(), accentBlue()); }));
        // The pointer is free again: a click reaches the window.
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        QVERIFY(waitUntil([&] { return m_helper.readAll().contains("pressed"); }));
        QCOMPARE(quitAndListDownloads(session), QStringList());
    }
};

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--show") == 0)
        return showWindow(argc, argv);
    QApplication app(argc, argv);
    WindowSelectionEndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_selection_e2e.moc"
