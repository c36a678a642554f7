// Keeps a 3840x2160 screenshot-like capture in the spool while a 1 ms timer runs on the main
// thread, and prints the main thread's longest stall (the longest gap between ticks, the call
// that hands the capture over included) against the peer: the same write done on the main
// thread. Also prints how long the spool took to have the capture on disk. Medians of runs.

#include "app/capture_spool.h"
#include "core/png_encoder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace lumisnap;

namespace {

// A wallpaper gradient under windows full of text lines.
QImage screenshotLikeImage()
{
    QImage image(QSize(3840, 2160), QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient wallpaper(0, 0, image.width(), image.height());
    wallpaper.setColorAt(0, QColor(32, 46, 80));
    wallpaper.setColorAt(1, QColor(230, 150, 90));
    painter.fillRect(image.rect(), wallpaper);
    QRandomGenerator random(2024);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(24);
    painter.setFont(font);
    for (const QRect &window :
         {QRect(60, 50, 1800, 1300), QRect(1950, 100, 1800, 1000), QRect(120, 1420, 3500, 700)}) {
        painter.fillRect(window, QColor(250, 250, 250));
        painter.fillRect(QRect(window.topLeft(), QSize(window.width(), 60)), QColor(232, 232, 236));
        painter.setPen(QColor(35, 35, 40));
        for (int y = window.top() + 100; y < window.bottom(); y += 36) {
            QString line;
            while (line.size() < int(random.bounded(30, 120)))
                line += QString::number(random.generate(), 36) + QLatin1Char(' ');
            painter.drawText(window.left() + 30, y, line);
        }
    }
    return image;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The calling thread's time on a processor and waiting for one, in ms, from the scheduler's
// statistics.
std::pair<double, double> threadSchedule()
{
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return {0, 0};
    const QList<QByteArray> fields = file.readAll().split(' ');
    return {fields.value(0).toDouble() / 1e6, fields.value(1).toDouble() / 1e6};
}

double msSince(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// The longest gap between ticks of the same timer with nothing else to do, over `duration` ms:
// what the machine itself adds.
double idleStall(int duration)
{
    QElapsedTimer clock;
    double lastTick = 0;
    double longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double now = msSince(clock);
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    ticker.start(1);
    QTimer::singleShot(duration, qApp, &QCoreApplication::quit);
    clock.start();
    QCoreApplication::exec();
    return longest;
}

// One capture kept while the main thread ticks.
struct SpoolRun {
    double stall = 0;   // the longest gap between ticks
    double written = 0; // until the capture is on disk
    double keep = 0;    // the call that hands the capture over
    double waiting = 0; // the main thread's time waiting for a processor meanwhile
};

SpoolRun spoolOnce(const QImage &image, const QString &folder)
{
    CaptureSpool spool(folder);
    CaptureItem item(image);
    QElapsedTimer clock;
    double lastTick = 0;
    SpoolRun run;
    double waitingBefore = 0;
    std::thread waiter;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double now = msSince(clock);
        run.stall = std::max(run.stall, now - lastTick);
        lastTick = now;
    });
    ticker.start(1);
    QTimer::singleShot(20, [&] {
        const double before = msSince(clock);
        run.stall = std::max(run.stall, before - lastTick);
        waitingBefore = threadSchedule().second;
        spool.keep(item);
        lastTick = msSince(clock);
        run.keep = lastTick - before;
        run.stall = std::max(run.stall, run.keep);
        // Waits off the main thread, so the main thread only ticks.
        waiter = std::thread([&spool, &run, &clock, before] {
            spool.waitForWrites();
            run.written = msSince(clock) - before;
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        });
    });
    clock.start();
    QCoreApplication::exec();
    run.waiting = threadSchedule().second - waitingBefore;
    waiter.join();
    spool.remove(item.id);
    return run;
}

// The peer: the same capture written, synced, on the main thread.
double writeOnMainThread(const QImage &image, const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    const QByteArray png = encodePng(image);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.flush() ||
        ::fsync(file.handle()) != 0 || !file.commit())
        return -1;
    return msSince(clock);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QImage image = screenshotLikeImage();
    QTemporaryDir dir;
    std::vector<double> stalls, writes, peers, idle, keeps, waits;
    for (int run = 0; run < 7; ++run) {
        const SpoolRun spooled = spoolOnce(image, dir.filePath(QStringLiteral("spool")));
        stalls.push_back(spooled.stall);
        writes.push_back(spooled.written);
        keeps.push_back(spooled.keep);
        waits.push_back(spooled.waiting);
        idle.push_back(idleStall(int(spooled.written) + 20));
        peers.push_back(writeOnMainThread(image, dir.filePath(QStringLiteral("peer.png"))));
    }
    const double stall = median(stalls);
    const double peer = median(peers);
    std::printf(
        "spool: %.2fx vs writing on the main thread (3840x2160: longest main-thread stall %.2f ms, "
        "worst %.2f ms, goal under 4 ms; the same timer idle %.2f ms; the hand-over call %.3f ms; the "
        "main thread waiting for a processor %.2f ms in all; spool write %.0f ms; main-thread write "
        "%.0f ms)\n",
        peer / stall, stall, *std::max_element(stalls.begin(), stalls.end()), median(idle), median(keeps),
        median(waits), median(writes), peer);
    return 0;
}
