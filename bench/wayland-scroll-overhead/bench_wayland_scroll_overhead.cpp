// wayland-scroll-overhead: an Auto-Scroll capture of 20 sections of a native Wayland terminal (foot)
// on headless sway, as the program makes it: the platform of the session (frames copied from the
// compositor, the wheel through the virtual pointer, the window list through sway's IPC) under the
// real scroll driver and capture loop. The line is the share of the capture's time (Start to the
// final image) that the loop's prescribed waits take; everything else, the grabs first of all, is
// overhead. Run inside scripts/with-wayland --compositor sway.

#include "capture/screen_capture_service.h"
#include "core/platform.h"
#include "core/screen_space.h"
#include "platform/wayland/sway_ipc.h"
#include "scrolling/platform_scroll_driver.h"
#include "scrolling/scrolling_capture_model.h"
#include "shell/session_platform.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace lumisnap;
using namespace std::chrono_literals;

namespace {

constexpr int sections = 20;
constexpr const char *appId = "lumisnap-bench-text";

struct Timings {
    std::chrono::milliseconds waits{0};
    QList<double> grabMs;
    int settles = 0;
    std::function<void()> onLastSettle;
};

// The real driver, with its waits added up and its grabs timed.
class TimedDriver : public ScrollDriver {
public:
    TimedDriver(std::unique_ptr<ScrollDriver> driver, Timings &timings)
        : m_driver(std::move(driver)), m_timings(timings)
    {
    }
    bool hasPermission() override { return m_driver->hasPermission(); }
    void requestPermission(std::function<void()> granted) override
    {
        m_driver->requestPermission(std::move(granted));
    }
    QString permissionMessage() const override { return m_driver->permissionMessage(); }
    Expected<void> prepare() override { return m_driver->prepare(); }
    Expected<void> validate() override { return m_driver->validate(); }
    Expected<void> scroll(double distance) override { return m_driver->scroll(distance); }
    QCoro::Task<Expected<QImage>> capture() override
    {
        Timings &timings = m_timings;
        QElapsedTimer elapsed;
        elapsed.start();
        Expected<QImage> image = co_await m_driver->capture();
        timings.grabMs.append(elapsed.nsecsElapsed() / 1e6);
        co_return image;
    }
    QCoro::Task<bool> wait(std::chrono::milliseconds duration, CancellationToken token) override
    {
        m_timings.waits += duration;
        // Done is pressed during the last section's settling.
        if (duration == ScrollingCaptureModel::scrollSettleDelay && ++m_timings.settles == sections &&
            m_timings.onLastSettle)
            m_timings.onLastSettle();
        return m_driver->wait(duration, std::move(token));
    }
    void scrollMeasured(int addedRows) override { m_driver->scrollMeasured(addedRows); }
    Error explainAlignmentFailure(const Error &error) override
    {
        return m_driver->explainAlignmentFailure(error);
    }

private:
    std::unique_ptr<ScrollDriver> m_driver;
    Timings &m_timings;
};

int fail(const QString &why)
{
    std::fprintf(stderr, "wayland-scroll-overhead: %s\n", qPrintable(why));
    return 1;
}

bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds deadline = 20s)
{
    const QDeadlineTimer timer(deadline);
    while (!condition()) {
        if (timer.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// The result of `task`, run to its end on the event loop; none when it took more than 30 s.
std::optional<Expected<QImage>> resultOf(QCoro::Task<Expected<QImage>> task)
{
    std::optional<Expected<QImage>> result;
    auto run = [&]() -> QCoro::Task<> {
        result.emplace(co_await std::move(task));
    };
    auto running = run();
    waitFor([&] { return result.has_value(); }, 30s);
    return result;
}

QRect terminalRect(Platform &platform)
{
    for (const PlatformWindow &window : platform.windows()) {
        if (window.ownerName == QLatin1String(appId))
            return window.bounds;
    }
    return {};
}

QImage picture(Platform &platform, QRect rootRect)
{
    const std::optional<Expected<QImage>> image =
        resultOf(platform.desktopPictures()->cutFromNewPicture(rootRect));
    return image && *image ? **image : QImage();
}

// Until two pictures of `rect` in a row are the same.
bool settles(Platform &platform, QRect rect)
{
    QImage last;
    return waitFor([&] {
        const QImage now = picture(platform, rect);
        const bool same = !now.isNull() && now == last;
        last = now;
        return same;
    });
}

} // namespace

int main(int argc, char *argv[])
{
    chooseQtPlatform();
    QGuiApplication app(argc, argv);
    Expected<std::unique_ptr<Platform>> connected = connectSessionPlatform();
    if (!connected)
        return fail(connected.error().message());
    Platform &platform = **connected;
    if (!platform.desktopPictures() || qEnvironmentVariableIsEmpty("SWAYSOCK"))
        return fail(QStringLiteral("run me in a sway session of scripts/with-wayland"));
    if (!platform.preflightEventPostingAccess())
        return fail(platform.eventPostingAdvice());

    // A terminal 100 x 40 cells, floating at (40, 40), with a text far longer than 20 sections.
    QTemporaryDir scratch;
    QFile text(scratch.filePath(QStringLiteral("lines.txt")));
    if (!text.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("no scratch file"));
    // Lines of words that differ from one another, as a terminal's output does.
    const QStringList words =
        QStringLiteral("alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo "
                       "lima mike november oscar papa quebec romeo sierra tango")
            .split(QLatin1Char(' '));
    QRandomGenerator random(7);
    for (int i = 1; i <= 800; ++i) {
        QStringList line{QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'))};
        for (int w = random.bounded(2, 11); w > 0; --w)
            line << words.at(random.bounded(int(words.size())));
        text.write(line.join(QLatin1Char(' ')).toUtf8() + '\n');
    }
    text.close();
    SwayIpc sway(qEnvironmentVariable("SWAYSOCK"));
    sway.request(
        SwayMessage::runCommand,
        QStringLiteral("for_window [app_id=\"%1\"] floating enable").arg(QLatin1String(appId)).toUtf8());
    QProcess foot;
    foot.setStandardOutputFile(QProcess::nullDevice());
    foot.start(QStringLiteral("foot"),
               {QStringLiteral("--app-id=") + QLatin1String(appId),
                QStringLiteral("--window-size-chars=100x40"), QStringLiteral("-o"), QStringLiteral("pad=0x0"),
                QStringLiteral("-o"), QStringLiteral("scrollback.lines=2000"), QStringLiteral("-o"),
                QStringLiteral("scrollback.indicator-position=none"), QStringLiteral("sh"),
                QStringLiteral("-c"),
                QStringLiteral("cat '%1'; printf '\\033[?25l'; exec sleep 600").arg(text.fileName())});
    if (!waitFor([&] { return !terminalRect(platform).isNull(); }))
        return fail(QStringLiteral("foot did not show"));
    sway.request(SwayMessage::runCommand,
                 QStringLiteral("[app_id=\"%1\"] move position 40 40").arg(QLatin1String(appId)).toUtf8());
    QRect region;
    if (!waitFor([&] { return (region = terminalRect(platform)).topLeft() == QPoint(40, 40); }) ||
        !settles(platform, region))
        return fail(QStringLiteral("foot did not settle at (40, 40)"));
    // Back to the top of its text.
    if (!platform.postWheelClicks(region.center(), -3000) || !settles(platform, region))
        return fail(QStringLiteral("the wheel did not scroll foot"));

    const std::optional<ScreenInfo> screen = platform.mainScreen();
    if (!screen)
        return fail(QStringLiteral("no screen"));
    const QRectF rect = globalRectOnScreen(QRectF(region), *screen);
    const std::optional<Expected<QImage>> first =
        resultOf(ScreenCaptureService(platform).captureScreenRect(rect));
    if (!first || !*first)
        return fail(first ? first->error().message() : QStringLiteral("the first picture did not come"));

    Timings timings;
    auto created = ScrollingCaptureModel::create(
        **first, rect,
        std::make_unique<TimedDriver>(std::make_unique<PlatformScrollDriver>(platform, rect), timings));
    if (!created)
        return fail(created.error().message());
    ScrollingCaptureModel &model = **created;
    timings.onLastSettle = [&model] {
        model.finish();
    };
    std::optional<QImage> result;
    bool ended = false;
    model.setOnEnd([&](std::optional<QImage> image) {
        result = std::move(image);
        ended = true;
        app.quit();
    });
    QElapsedTimer elapsed;
    elapsed.start();
    model.start();
    if (model.phase() != ScrollingCaptureModel::Phase::capturing)
        return fail(model.status());
    // The capture pauses itself when something goes wrong: then there is no line.
    QObject::connect(&model, &ScrollingCaptureModel::phaseChanged, &app, [&] {
        if (model.phase() == ScrollingCaptureModel::Phase::paused)
            app.exit(1);
    });
    if (app.exec() != 0 || !ended || !result)
        return fail(QStringLiteral("the capture stopped: %1").arg(model.status()));
    const double total = elapsed.nsecsElapsed() / 1e9;
    const double waits = std::chrono::duration<double>(timings.waits).count();
    // Each section must have moved the text: the image is the region and 20 steps below it.
    const int minimumHeight = region.height() + sections * region.height() / 4;
    if (result->height() < minimumHeight || model.sections() < sections)
        return fail(QStringLiteral("the final image is %1 rows tall in %2 sections")
                        .arg(result->height())
                        .arg(model.sections()));
    std::sort(timings.grabMs.begin(), timings.grabMs.end());
    std::printf(
        "wayland-scroll-overhead: %.2fx vs waits (sway 1.7, foot, %d sections of %dx%d, %d rows; waits "
        "%.2f s, total %.2f s, overhead %.0f ms per section, grab median %.0f ms)\n",
        waits / total, sections, region.width(), region.height(), result->height(), waits, total,
        (total - waits) * 1000 / sections, timings.grabMs.at(timings.grabMs.size() / 2));
    foot.kill();
    foot.waitForFinished();
    return 0;
}
