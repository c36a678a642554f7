// A store that keeps its captures in a spool, driven from the command line for the kill test:
//   spool_burst burst DOWNLOADS SPOOL COUNT INTERVAL_MS AUTOSAVE_MS WIDTH HEIGHT
//     takes COUNT captures INTERVAL_MS apart, saving each after AUTOSAVE_MS, and prints
//     "taken INDEX ID" once each is in the store; then waits to be killed.
//   spool_burst restore DOWNLOADS SPOOL
//     prints "restored ID" for each capture the spool brings back, "problem TEXT" for each error.
#include "app/capture_store.h"
#include "support/fake_platform.h"

#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

using namespace lumisnap;

namespace {

// The capture's index in the red of its first pixel, the rest a pattern that deflates like a
// screen of text does.
QImage burstImage(QSize size, int index)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = ((x / 3 + y / 7 + index) % 5) ? qRgb(250, 250, 250) : qRgb((x * y) & 0xff, index, 40);
    }
    image.setPixel(0, 0, qRgb(index, 0x5a, 0xa5));
    return image;
}

struct PrintingAlerts : lumisnap::testing::RecordingAlertPresenter {
    int showAlert(const AlertRequest &alert) override
    {
        std::printf("problem %s\n",
                    qPrintable(QString(alert.message).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        std::fflush(stdout);
        return RecordingAlertPresenter::showAlert(alert);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    const bool restore = args.at(1) == QLatin1String("restore");
    if (!restore && args.size() < 9)
        return 2;
    const auto number = [&](int i) {
        return args.at(i).toInt();
    };
    lumisnap::testing::FakePlatform platform;
    PrintingAlerts alerts;
    CaptureStore store(ImageExportService(QUrl::fromLocalFile(args.at(2))), alerts,
                       std::chrono::milliseconds(restore ? 3600000 : number(6)), platform);
    store.useSpool(std::make_unique<CaptureSpool>(args.at(3)));
    if (restore) {
        store.restoreSpooledCaptures();
        for (const auto &item : store.items())
            std::printf("restored %s\n", qPrintable(item->id.toString(QUuid::WithoutBraces)));
        return 0;
    }
    const int count = number(4);
    const QSize size(number(7), number(8));
    int taken = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &store, [&] {
        store.addCapture(burstImage(size, taken));
        std::printf("taken %d %s\n", taken,
                    qPrintable(store.items().first()->id.toString(QUuid::WithoutBraces)));
        std::fflush(stdout);
        if (++taken == count)
            timer.stop();
    });
    timer.start(number(5));
    // Never left running for long should the test that kills it be gone.
    QTimer::singleShot(std::chrono::minutes(2), &app, &QCoreApplication::quit);
    return app.exec();
}
