// Times a full-screen capture into a QImage: X11Platform::grabRootRect against Qt's
// QScreen::grabWindow(0), both on the same screen content in the same run.
#include "platform/x11/x11_platform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace lumisnap;

namespace {

constexpr int warmUpRuns = 3;
constexpr int timedRuns = 15;

// Something that looks like a screen: gradients, panels and lines of text.
class ContentWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient background(0, 0, width(), height());
        background.setColorAt(0, QColor(30, 60, 120));
        background.setColorAt(1, QColor(220, 120, 60));
        painter.fillRect(rect(), background);
        painter.setPen(Qt::black);
        for (int panel = 0; panel < 6; ++panel) {
            const QRect box(80 + panel * 600, 120 + (panel % 2) * 300, 560, 1500);
            painter.fillRect(box, QColor(250, 250, 245 - panel * 10));
            for (int line = 0; line < 70; ++line)
                painter.drawText(box.x() + 12, box.y() + 20 + line * 21,
                                 QStringLiteral("%1: the quick brown fox jumps over the lazy dog %2")
                                     .arg(line)
                                     .arg(panel * 1000 + line * 37));
        }
    }
};

double medianMs(const std::function<QImage()> &grab, QImage &last)
{
    for (int i = 0; i < warmUpRuns; ++i)
        last = grab();
    std::vector<double> times;
    for (int i = 0; i < timedRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        last = grab();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::nth_element(times.begin(), times.begin() + timedRuns / 2, times.end());
    return times[timedRuns / 2];
}

qsizetype differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return qsizetype(a.width()) * a.height();
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qsizetype count = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            count += (p[col] | 0xff000000u) != (q[col] | 0xff000000u);
    }
    return count;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    auto platform = X11Platform::connect();
    if (!platform) {
        std::fprintf(stderr, "bench_grab: %s\n", qPrintable(platform.error().message()));
        return 1;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect full(QPoint(0, 0), screen->geometry().size());

    ContentWindow content;
    content.setGeometry(screen->geometry());
    content.showFullScreen();
    if (!QTest::qWaitForWindowExposed(&content))
        return 1;
    // Let the window manager and the first paint settle.
    QTest::qWait(500);

    QImage ours;
    QImage theirs;
    const double oursMs = medianMs(
        [&] {
            auto image = (*platform)->grabRootRect(full);
            return image ? std::move(*image) : QImage();
        },
        ours);
    const double qtMs = medianMs([&] { return screen->grabWindow(0).toImage(); }, theirs);
    if (ours.isNull() || theirs.isNull()) {
        std::fprintf(stderr, "bench_grab: a grab failed\n");
        return 1;
    }
    const qsizetype differing = differingPixels(ours, theirs);
    const QString pixels =
        differing == 0 ? QStringLiteral("same pixels") : QStringLiteral("%1 pixels differ").arg(differing);
    std::printf("grab: %.2fx vs QScreen::grabWindow (ours %.1f ms, Qt %.1f ms, %dx%d, %s)\n", qtMs / oursMs,
                oursMs, qtMs, full.width(), full.height(), qPrintable(pixels));
    return differing == 0 ? 0 : 1;
}
