// How long a screenshot tool takes from its command until its selection overlay is on screen:
// mapped and painted, seen as the screen's pixels changing at probe points spread over the
// screen (every overlay dims the whole screen). Runs the commands in turn, closes each overlay
// with Escape (XTest, through xdotool) and waits until the screen is back before the next run.
//   area_latency RUNS COMMAND_A -- COMMAND_B
// Prints, per command, the median in milliseconds: "A_MS B_MS".

#include "core/platform.h"
#include "platform/x11/x11_platform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace lumisnap;

namespace {

// Away from the centre, where tools put help texts, and from the pointer.
const std::vector<QPoint> probes{{40, 40}, {1880, 40}, {40, 1040}, {1880, 1040}, {700, 900}};

std::vector<QRgb> readProbes(Platform &platform)
{
    std::vector<QRgb> values;
    for (const QPoint &p : probes) {
        const Expected<QImage> grab = platform.grabRootRect(QRect(p, QSize(1, 1)));
        values.push_back(grab ? grab->pixel(0, 0) : 0);
    }
    return values;
}

bool allDiffer(const std::vector<QRgb> &a, const std::vector<QRgb> &b)
{
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            return false;
    }
    return true;
}

// Polls until `done` holds or `limitMs` passes; returns the elapsed milliseconds when it held.
template <typename F> std::optional<double> pollUntil(F done, const QElapsedTimer &clock, int limitMs)
{
    while (clock.elapsed() < limitMs) {
        if (done())
            return clock.nsecsElapsed() / 1e6;
        QThread::usleep(200);
    }
    return std::nullopt;
}

std::optional<double> measureOnce(Platform &platform, const QStringList &command,
                                  const std::vector<QRgb> &calm)
{
    QElapsedTimer clock;
    clock.start();
    if (!QProcess::startDetached(command.first(), command.mid(1)))
        return std::nullopt;
    const std::optional<double> shown =
        pollUntil([&] { return allDiffer(readProbes(platform), calm); }, clock, 10000);
    // Close the overlay and wait until the screen is as before.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    QElapsedTimer settle;
    settle.start();
    pollUntil([&] { return readProbes(platform) == calm; }, settle, 10000);
    QThread::msleep(300);
    return shown;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const qsizetype split = arguments.indexOf(QStringLiteral("--"));
    bool ok = false;
    const int runs = arguments.value(0).toInt(&ok);
    if (!ok || runs < 1 || split < 2 || split == arguments.size() - 1) {
        std::fprintf(stderr, "usage: area_latency RUNS COMMAND_A -- COMMAND_B\n");
        return 2;
    }
    const QStringList a = arguments.mid(1, split - 1);
    const QStringList b = arguments.mid(split + 1);

    Expected<std::unique_ptr<Platform>> platform = X11Platform::connect();
    if (!platform) {
        std::fprintf(stderr, "area_latency: %s\n", qPrintable(platform.error().message()));
        return 1;
    }
    const std::vector<QRgb> calm = readProbes(**platform);

    std::vector<double> timesA, timesB;
    for (int i = 0; i < runs; ++i) {
        for (auto [command, times] : {std::pair{&a, &timesA}, std::pair{&b, &timesB}}) {
            const std::optional<double> ms = measureOnce(**platform, *command, calm);
            if (!ms) {
                std::fprintf(stderr, "area_latency: no overlay appeared for %s\n",
                             qPrintable(command->join(' ')));
                return 1;
            }
            times->push_back(*ms);
        }
    }
    std::printf("%.1f %.1f\n", median(timesA), median(timesB));
    return 0;
}
