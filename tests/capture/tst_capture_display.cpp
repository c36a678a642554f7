// Capture on a real X server: two screens side by side (1920x1080 and 1280x1024), openbox.
// Known pixels come from a helper process (this executable started with --show), so that they
// belong to another program, as the screen content of a user does.

#include "app/capture_store.h"
#include "capture/screen_capture_service.h"
#include "capture/wait_for_result.h"
#include "core/capture_error.h"
#include "core/screen_space.h"
#include "platform/x11/x11_platform.h"
#include "support/desktop.h"
#include "support/fake_platform.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cstdio>

using namespace lumisnap;
using namespace lumisnap::testing;
using namespace std::chrono_literals;

namespace {

constexpr int waitMs = 10000;
const QRect primaryRoot(0, 0, 1920, 1080);
const QRect secondaryRoot(1920, 0, 1280, 1024);
// The helper's windows: a frameless one over all of the secondary screen, one over the primary
// screen's top-left corner, and a framed one elsewhere on the primary screen.
const QRect secondaryPattern = secondaryRoot;
const QRect primaryPattern(0, 0, 800, 600);
const QRect framedClient(1000, 400, 400, 300);

// A window of the helper at `rect`, showing the pattern tinted by `tint` so that no two windows
// look alike.
std::unique_ptr<PatternWindow> patternWindow(const QRect &rect, int tint, Qt::WindowFlags flags)
{
    auto window = std::make_unique<PatternWindow>(pattern(rect.size(), tint), flags);
    window->setGeometry(rect);
    return window;
}

// Helper mode: shows the pattern windows, prints the framed window's id, runs until stdin closes.
int showPatterns(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const auto secondary = patternWindow(secondaryPattern, 1, Qt::FramelessWindowHint);
    const auto primary = patternWindow(primaryPattern, 2, Qt::FramelessWindowHint);
    const auto framed = patternWindow(framedClient, 3, Qt::Window);
    framed->setWindowTitle(QStringLiteral("framed pattern"));
    for (QWidget *w : {secondary.get(), primary.get(), framed.get()})
        w->show();
    std::printf("%llu\n", static_cast<unsigned long long>(framed->winId()));
    std::fflush(stdout);
    return execUntilInputCloses(app);
}

} // namespace

class CaptureDisplayTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<Platform> m_platform;
    QProcess m_helper;
    quint32 m_framed = 0;

    // Polls until the root window shows `expected` at `rect`.
    bool screenShows(const QRect &rect, const QImage &expected)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < waitMs) {
            const auto grab = m_platform->grabRootRect(rect);
            if (grab && pixelsOf(*grab) == expected)
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    std::optional<PlatformWindow> listed(quint32 number) const
    {
        for (const PlatformWindow &w : m_platform->windows()) {
            if (w.number == number)
                return w;
        }
        return std::nullopt;
    }

    Expected<QImage> captureRect(const QRect &rootRect)
    {
        const QRectF global = GlobalSpace(primaryRoot, 1.0).toGlobal(QRectF(rootRect));
        return waitForResult(ScreenCaptureService(*m_platform).captureScreenRect(global));
    }

private Q_SLOTS:
    void initTestCase()
    {
        auto platform = X11Platform::connect();
        QVERIFY(platform);
        m_platform = std::move(*platform);
        m_helper.setProgram(QCoreApplication::applicationFilePath());
        m_helper.setArguments({QStringLiteral("--show")});
        m_helper.start();
        QVERIFY(m_helper.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(m_helper.canReadLine(), waitMs);
        m_framed = m_helper.readLine().trimmed().toUInt();
        QVERIFY(m_framed != 0);
        QVERIFY(screenShows(secondaryPattern, pattern(secondaryPattern.size(), 1)));
        QVERIFY(screenShows(primaryPattern, pattern(primaryPattern.size(), 2)));
        QTRY_VERIFY_WITH_TIMEOUT(listed(m_framed).has_value(), waitMs);
        QVERIFY(screenShows(framedClient, pattern(framedClient.size(), 3)));
    }

    void cleanupTestCase()
    {
        m_helper.closeWriteChannel();
        if (!m_helper.waitForFinished(3000))
            m_helper.kill();
        m_helper.waitForFinished(3000);
    }

    // The store's full-screen command takes the screen under the pointer, whole, at its pixels.
    void fullScreenCapturesTheScreenUnderThePointer_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("patternRect"); // in the capture
        QTest::addColumn<int>("tint");
        QTest::newRow("primary") << QPoint(900, 900) << primaryRoot.size() << primaryPattern << 2;
        QTest::newRow("secondary") << QPoint(2500, 500) << secondaryRoot.size()
                                   << QRect(QPoint(0, 0), secondaryRoot.size()) << 1;
    }

    void fullScreenCapturesTheScreenUnderThePointer()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QSize, size);
        QFETCH(QRect, patternRect);
        QFETCH(int, tint);
        m_platform->warpPointer(pointer);
        QTemporaryDir downloads;
        lumisnap::testing::RecordingAlertPresenter alerts;
        CaptureStore store(ImageExportService(QUrl::fromLocalFile(downloads.path())), alerts, 30s,
                           *m_platform);
        store.captureFullScreen();
        QTRY_VERIFY_WITH_TIMEOUT(!store.isCapturing(), waitMs);
        QCOMPARE(alerts.messages(), QStringList());
        QCOMPARE(store.items().size(), 1);
        const QImage image = store.items().first()->image();
        QCOMPARE(image.size(), size);
        QCOMPARE(image.devicePixelRatio(), 1.0);
        QCOMPARE(pixelsOf(image.copy(patternRect)), pattern(patternRect.size(), tint));
    }

    // Our own windows, framed or not, never appear: the capture shows what lies beneath them,
    // and afterwards they are back where they were.
    void ownWindowsAreNotCaptured()
    {
        QWidget onTop(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
        onTop.setGeometry(2000, 100, 300, 200);
        QWidget framed;
        framed.setWindowTitle(QStringLiteral("own framed window"));
        framed.setGeometry(2400, 400, 300, 200);
        for (QWidget *w : {&onTop, &framed}) {
            QPalette palette = w->palette();
            palette.setColor(QPalette::Window, w == &onTop ? Qt::magenta : Qt::yellow);
            w->setPalette(palette);
            w->setAutoFillBackground(true);
        }
        onTop.show();
        framed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&onTop) && QTest::qWaitForWindowExposed(&framed));
        QTRY_VERIFY_WITH_TIMEOUT(listed(quint32(framed.winId())).has_value(), waitMs);
        const QRect onTopBefore = onTop.geometry();
        const QRect framedBefore = framed.geometry();
        // They are on screen, over the pattern.
        const QImage expected = pattern(secondaryPattern.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(
            m_platform->grabRootRect(secondaryRoot) &&
                pixelsOf(*m_platform->grabRootRect(secondaryRoot)).pixelColor(100, 100) ==
                    QColor(Qt::magenta),
            waitMs);

        const Expected<QImage> image = captureRect(secondaryRoot);
        QVERIFY(image);
        QCOMPARE(pixelsOf(*image), expected);
        QVERIFY(onTop.isVisible() && framed.isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(onTop.geometry(), onTopBefore, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(framed.geometry(), framedBefore, waitMs);
    }

    // A window is captured by its number with its frame, as it shows on screen.
    void windowCaptureIncludesTheFrame()
    {
        const std::optional<PlatformWindow> window = listed(m_framed);
        QVERIFY(window);
        QVERIFY(window->bounds.contains(framedClient));
        QVERIFY(window->bounds.height() > framedClient.height()); // a title bar at least

        // The window manager may still be repainting the frame after the focus moved (active
        // and inactive title bars differ), so compare once the frame has settled.
        Expected<QImage> image = CaptureError::emptyCapture;
        const auto matchesScreen = [&] {
            image = waitForResult(ScreenCaptureService(*m_platform).captureWindowImage(m_framed));
            const auto onScreen = m_platform->grabRootRect(window->bounds);
            return image && onScreen && pixelsOf(*image) == pixelsOf(*onScreen);
        };
        QTRY_VERIFY_WITH_TIMEOUT(matchesScreen(), waitMs);
        QCOMPARE(image->size(), window->bounds.size());
        const QRect client = framedClient.translated(-window->bounds.topLeft());
        QCOMPARE(pixelsOf(image->copy(client)), pattern(framedClient.size(), 3));
    }

    // Without a compositing manager the server reads a window from the screen: our own window
    // over it is hidden for the grab and comes back where it was.
    void ownWindowsAreNotInAWindowCapture()
    {
        QVERIFY(!m_platform->isCompositing());
        const std::optional<PlatformWindow> window = listed(m_framed);
        QVERIFY(window);
        QWidget onTop(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
        onTop.setGeometry(framedClient.x() + 100, framedClient.y() + 100, 300, 300);
        QPalette palette = onTop.palette();
        palette.setColor(QPalette::Window, Qt::magenta);
        onTop.setPalette(palette);
        onTop.setAutoFillBackground(true);
        onTop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&onTop));
        const QPoint covered = framedClient.topLeft() + QPoint(150, 150);
        const auto showsOurWindow = [&] {
            const Expected<QImage> grab = m_platform->grabRootRect(QRect(covered, QSize(1, 1)));
            return grab && pixelsOf(*grab).pixelColor(0, 0) == QColor(Qt::magenta);
        };
        QTRY_VERIFY_WITH_TIMEOUT(showsOurWindow(), waitMs);
        const QRect before = onTop.geometry();

        const Expected<QImage> image =
            waitForResult(ScreenCaptureService(*m_platform).captureWindowImage(m_framed));
        QVERIFY(image);
        const QRect client = framedClient.translated(-window->bounds.topLeft());
        QCOMPARE(pixelsOf(image->copy(client)), pattern(framedClient.size(), 3));
        QVERIFY(onTop.isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(onTop.geometry(), before, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(showsOurWindow(), waitMs);
    }

    void vanishedWindowIsUnavailable()
    {
        QWindow gone;
        gone.setGeometry(300, 700, 100, 100);
        gone.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gone));
        const quint32 number = quint32(gone.winId());
        gone.destroy();
        auto capture = [&] {
            return waitForResult(ScreenCaptureService(*m_platform).captureWindowImage(number));
        };
        QTRY_VERIFY_WITH_TIMEOUT(!capture() && capture().error() == Error(CaptureError::windowUnavailable),
                                 waitMs);
    }

    // --- The command line, run as a user would ---------------------------------------------------

    void commandLineWritesWhatTheScreenShows()
    {
        QTemporaryDir dir;
        m_platform->warpPointer({2500, 500});
        auto run = [](const QString &program, const QStringList &arguments) {
            QProcess process;
            process.start(program, arguments);
            process.waitForFinished(waitMs);
            return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        };
        const QString full = dir.filePath(QStringLiteral("full.png"));
        QCOMPARE(
            run(QStringLiteral(LUMISNAP_EXECUTABLE), {QStringLiteral("full"), QStringLiteral("-o"), full}),
            0);
        const QString root = dir.filePath(QStringLiteral("root.png"));
        QCOMPARE(run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), root}), 0);
        const QImage rootImage(root);
        QCOMPARE(rootImage.size(), QSize(3200, 1080));
        QCOMPARE(pixelsOf(QImage(full)), pixelsOf(rootImage.copy(secondaryRoot)));
        QCOMPARE(pixelsOf(QImage(full)), pattern(secondaryRoot.size(), 1));

        const QString window = dir.filePath(QStringLiteral("window.png"));
        QCOMPARE(run(QStringLiteral(LUMISNAP_EXECUTABLE),
                     {QStringLiteral("window"), QStringLiteral("--id"),
                      QStringLiteral("0x%1").arg(m_framed, 0, 16), QStringLiteral("-o"), window}),
                 0);
        const std::optional<PlatformWindow> framed = listed(m_framed);
        QVERIFY(framed);
        QCOMPARE(pixelsOf(QImage(window)), pixelsOf(rootImage.copy(framed->bounds)));

        // A window that does not exist: an error, and no file.
        const QString missing = dir.filePath(QStringLiteral("missing.png"));
        QCOMPARE(
            run(QStringLiteral(LUMISNAP_EXECUTABLE), {QStringLiteral("window"), QStringLiteral("--id"),
                                                      QStringLiteral("1"), QStringLiteral("-o"), missing}),
            1);
        QVERIFY(!QFile::exists(missing));
    }
};

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--show") == 0)
        return showPatterns(argc, argv);
    QApplication app(argc, argv);
    CaptureDisplayTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_capture_display.moc"
