#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <QGuiApplication>
#include <QImage>

#include <array>
#include <cmath>
#include <limits>

namespace lumisnap::fuzzing {

// Qt's application object (fonts need a GUI one; no display is used), made once for the run.
inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    Q_UNUSED(app);
}

// Any double, the awkward ones included.
inline double anyDouble(FuzzedDataProvider &data)
{
    switch (data.ConsumeIntegralInRange(0, 7)) {
    case 0:
        return std::numeric_limits<double>::quiet_NaN();
    case 1:
        return std::numeric_limits<double>::infinity();
    case 2:
        return -std::numeric_limits<double>::infinity();
    case 3:
        return data.ConsumeFloatingPoint<double>(); // anything finite, huge ones too
    default:
        return data.ConsumeFloatingPointInRange(-2.0, 3.0); // mostly around the image
    }
}

inline QImage::Format anyImageFormat(FuzzedDataProvider &data)
{
    static constexpr std::array formats = {
        QImage::Format_RGB32,    QImage::Format_ARGB32,     QImage::Format_ARGB32_Premultiplied,
        QImage::Format_RGB888,   QImage::Format_RGBA8888,   QImage::Format_RGBA8888_Premultiplied,
        QImage::Format_RGBX8888, QImage::Format_Grayscale8, QImage::Format_Indexed8,
        QImage::Format_RGB16,    QImage::Format_Mono,       QImage::Format_RGBA64,
    };
    return data.PickValueInArray(formats);
}

// An image of the given size and format whose bytes come from the input (zero once it runs out).
inline QImage anyImage(FuzzedDataProvider &data, int width, int height, QImage::Format format)
{
    QImage image(width, height, format);
    if (image.isNull())
        return image;
    if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono) {
        const int colours = format == QImage::Format_Mono ? 2 : 256;
        QList<QRgb> table;
        for (int i = 0; i < colours; ++i)
            table << data.ConsumeIntegral<QRgb>();
        image.setColorTable(table);
    }
    for (int y = 0; y < height; ++y) {
        uchar *line = image.scanLine(y);
        const size_t bytes = size_t(image.bytesPerLine());
        const size_t taken = data.ConsumeData(line, bytes);
        std::fill(line + taken, line + bytes, uchar(0));
    }
    if (format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGBA8888_Premultiplied) {
        // Premultiplied pixels never exceed their alpha (the last byte of each pixel in both).
        for (int y = 0; y < height; ++y) {
            uchar *line = image.scanLine(y);
            for (int x = 0; x < width; ++x) {
                uchar *p = line + 4 * x;
                for (int c = 0; c < 3; ++c)
                    p[c] = std::min(p[c], p[3]);
            }
        }
    }
    return image;
}

} // namespace lumisnap::fuzzing
