// Encodes a 5120x2880 screenshot-like image with encodePng and with QImage::save, alternating
// runs, and prints how many times faster encodePng is (medians), the size ratio, and whether the
// file decodes back to the same pixels.

#include "core/png_encoder.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A desktop with a wallpaper gradient, application windows full of text, panels and buttons,
// and two photographs (smooth shading with sensor noise).
QImage screenshotLikeImage()
{
    const QSize size(5120, 2880);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wallpaper(0, 0, size.width(), size.height());
    wallpaper.setColorAt(0, QColor(32, 46, 80));
    wallpaper.setColorAt(0.6, QColor(120, 70, 110));
    wallpaper.setColorAt(1, QColor(230, 150, 90));
    painter.fillRect(image.rect(), wallpaper);

    QRandomGenerator random(2024);
    const QStringList words = {
        QStringLiteral("capture"),    QStringLiteral("window"),     QStringLiteral("the"),
        QStringLiteral("settings"),   QStringLiteral("return"),     QStringLiteral("int"),
        QStringLiteral("Downloads"),  QStringLiteral("const"),      QStringLiteral("of"),
        QStringLiteral("screenshot"), QStringLiteral("2025-03-07"), QStringLiteral("{")};
    const QList<QRect> windows = {QRect(80, 60, 2400, 1700), QRect(2600, 120, 2400, 1300),
                                  QRect(2600, 1500, 1500, 1300), QRect(160, 1850, 2300, 960)};
    for (const QRect &window : windows) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(250, 250, 250));
        painter.drawRoundedRect(window, 18, 18);
        painter.fillRect(QRect(window.left(), window.top(), window.width(), 70), QColor(232, 232, 236));
        for (int i = 0; i < 3; ++i) {
            painter.setBrush(QColor::fromHsv(i * 40, 180, 230));
            painter.drawEllipse(QPoint(window.left() + 40 + i * 40, window.top() + 35), 12, 12);
        }
        const QRect sidebar(window.left(), window.top() + 70, 420, window.height() - 70);
        painter.fillRect(sidebar, QColor(240, 241, 245));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(26);
        painter.setFont(font);
        painter.setPen(QColor(60, 60, 70));
        for (int y = sidebar.top() + 50; y < sidebar.bottom() - 20; y += 48)
            painter.drawText(sidebar.left() + 40, y, words[int(random.bounded(words.size()))]);
        const QRect content = QRect(sidebar.right() + 40, window.top() + 110,
                                    window.right() - sidebar.right() - 80, window.height() - 150);
        for (int y = content.top() + 30; y < content.bottom(); y += 40) {
            font.setPixelSize(random.bounded(4) == 0 ? 30 : 24);
            painter.setFont(font);
            painter.setPen(random.bounded(5) == 0 ? QColor(30, 90, 200) : QColor(35, 35, 40));
            QString line;
            const int indent = int(random.bounded(4)) * 40;
            while (line.size() < int(random.bounded(30, 110)))
                line += words[int(random.bounded(words.size()))] + QLatin1Char(' ');
            painter.drawText(QRect(content.left() + indent, y - 30, content.width() - indent, 40),
                             Qt::AlignLeft | Qt::AlignVCenter, line);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(52, 132, 255));
        painter.drawRoundedRect(QRect(window.right() - 260, window.bottom() - 90, 200, 56), 12, 12);
    }

    // Photographs: smooth shading plus per-pixel noise, as camera pictures have.
    for (const QRect &photo : {QRect(3500, 300, 1300, 900), QRect(2700, 1650, 1300, 1000)}) {
        QRadialGradient light(photo.center(), photo.width() * 0.7);
        light.setColorAt(0, QColor(240, 200, 140));
        light.setColorAt(0.5, QColor(90, 140, 80));
        light.setColorAt(1, QColor(20, 40, 60));
        painter.fillRect(photo, light);
    }
    painter.end();
    for (const QRect &photo : {QRect(3500, 300, 1300, 900), QRect(2700, 1650, 1300, 1000)}) {
        for (int y = photo.top(); y <= photo.bottom(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = photo.left(); x <= photo.right(); ++x) {
                const int n = int(random.bounded(13)) - 6;
                const QRgb p = row[x];
                row[x] = qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n, 0, 255),
                              std::clamp(qBlue(p) + n, 0, 255));
            }
        }
    }
    return image;
}

QByteArray qtPng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QImage image = screenshotLikeImage();
    constexpr int runs = 5;
    std::vector<double> ours, qt;
    QByteArray ourBytes, qtBytes;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        ourBytes = lumisnap::encodePng(image);
        ours.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.start();
        qtBytes = qtPng(image);
        qt.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const QImage decoded = QImage::fromData(ourBytes, "png");
    const bool identical = decoded.convertToFormat(image.format()) == image;
    const double oursMs = median(ours), qtMs = median(qt);
    std::printf("png: %.2fx vs QImage::save (size %.2fx) (5120x2880 RGB32 screenshot-like, median of %d: "
                "%.1f ms vs %.1f ms, %.2f MB vs %.2f MB, %d threads, decoded pixels %s)\n",
                qtMs / oursMs, double(ourBytes.size()) / double(qtBytes.size()), runs, oursMs, qtMs,
                ourBytes.size() / 1e6, qtBytes.size() / 1e6, QThread::idealThreadCount(),
                identical ? "identical" : "DIFFER");
    return identical ? 0 : 1;
}
