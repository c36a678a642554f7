#include "core/incoming_image.h"
#include "core/parallel_for.h"
#include "core/png_encoder.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

using namespace lumisnap;

namespace {

// Pixels that exercise every filter: noise, flat areas, gradients and text.
QImage busyImage(QSize size, QImage::Format format, quint32 salt)
{
    QImage image(size, QImage::Format_ARGB32);
    QRandomGenerator random(salt);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = (x / 7 + y / 5) % 3 == 0 ? qRgb(x * 3, y * 5, (x ^ y) & 0xff)
                                              : random.generate() | 0xff000000;
    }
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter | Qt::TextWordWrap,
                     QStringLiteral("Lumisnap 123"));
    painter.end();
    return image.convertToFormat(format);
}

// Random colours with every alpha value 0…255 in turn.
QImage translucentImage(QSize size, QImage::Format format)
{
    QImage image(size, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    int alpha = 0;
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = (random.generate() & 0x00ffffff) | (quint32(alpha++ & 0xff) << 24);
    }
    return image.convertToFormat(format);
}

// Smooth shading: filters into runs, which are deflated by run-length matching only.
QImage gradientImage(QSize size, QImage::Format format)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            row[x] = qRgb(x * 255 / size.width(), y * 255 / size.height(), (x + 2 * y) / 3 & 0xff);
    }
    return image.convertToFormat(format);
}

// Stripes of `stripeRows` rows, smooth and busy in turn, so that the compressor changes its way
// of matching again and again within one band.
QImage stripedImage(QSize size, int stripeRows)
{
    QImage image = busyImage(size, QImage::Format_RGB32, 9);
    for (int y = 0; y < size.height(); ++y) {
        if (y / stripeRows % 2 == 0) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            std::fill(row, row + size.width(), qRgb(y / 3 & 0xff, 128, 255 - (y / 5 & 0xff)));
        }
    }
    return image;
}

} // namespace

class PngEncoderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodesToTheSamePixels_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<bool>("hasAlpha");
        QImage single(1, 1, QImage::Format_ARGB32_Premultiplied);
        single.fill(qRgb(12, 200, 99));
        QTest::newRow("1x1 opaque") << single << false;
        QImage clear(1, 1, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        QTest::newRow("1x1 transparent") << clear << true;
        QTest::newRow("odd width rgb32") << busyImage({37, 23}, QImage::Format_RGB32, 1) << false;
        QTest::newRow("odd width rgb888") << busyImage({101, 3}, QImage::Format_RGB888, 2) << false;
        QTest::newRow("rgba8888 opaque") << busyImage({64, 40}, QImage::Format_RGBA8888, 3) << false;
        QTest::newRow("rgbx8888") << busyImage({33, 9}, QImage::Format_RGBX8888, 4) << false;
        QTest::newRow("translucent argb32") << translucentImage({129, 65}, QImage::Format_ARGB32) << true;
        QTest::newRow("translucent rgba8888") << translucentImage({65, 31}, QImage::Format_RGBA8888) << true;
        QTest::newRow("translucent premultiplied")
            << translucentImage({77, 51}, QImage::Format_ARGB32_Premultiplied) << true;
        QTest::newRow("grayscale") << busyImage({50, 50}, QImage::Format_Grayscale8, 5) << false;
        // Several bands on several threads; the bands must join into one valid stream.
        QTest::newRow("large opaque, many bands")
            << busyImage({1999, 1201}, QImage::Format_ARGB32_Premultiplied, 6) << false;
        QTest::newRow("large translucent, many bands")
            << translucentImage({1200, 901}, QImage::Format_ARGB32) << true;
        // 4096-byte rows: bands of 64 rows fed to the compressor 32 rows at a time, and a last
        // band of one row.
        QTest::newRow("batches ending on band ends")
            << gradientImage({1365, 129}, QImage::Format_RGB32) << false;
        QTest::newRow("smooth and busy stripes, aligned to batches")
            << stripedImage({1365, 700}, 32) << false;
        QTest::newRow("smooth and busy stripes, across batches") << stripedImage({1365, 700}, 45) << false;
        QImage black(1365, 129, QImage::Format_RGB32);
        black.fill(Qt::black);
        QTest::newRow("black") << black << false;
        // Rows longer than a band's minimum size: every row is a band of its own.
        QTest::newRow("one row per band") << busyImage({87382, 3}, QImage::Format_RGB888, 8) << false;
    }

    void decodesToTheSamePixels()
    {
        QFETCH(QImage, image);
        QFETCH(bool, hasAlpha);
        const QByteArray png = encodePng(image);
        QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
        const QImage decoded = QImage::fromData(png, "png");
        QCOMPARE(decoded.size(), image.size());
        QCOMPARE(decoded.hasAlphaChannel(), hasAlpha);
        // Straight RGBA is the common ground: Qt's own un-premultiplying gives the expected bytes,
        // and going back to the source's format gives the source exactly.
        QCOMPARE(decoded.convertToFormat(QImage::Format_RGBA8888),
                 image.convertToFormat(QImage::Format_RGBA8888));
        QCOMPARE(decoded.convertToFormat(image.format()), image);
    }

    void nothingForAnImageWithoutPixels() { QVERIFY(encodePng(QImage()).isEmpty()); }

    // Fewer threads change nothing in the file, and no more threads than allowed take part.
    void keepsToTheThreadsItIsGiven_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<int>("maxThreads");
        const QImage opaque = busyImage({1999, 1201}, QImage::Format_RGB32, 12);
        const QImage translucent = translucentImage({1200, 901}, QImage::Format_ARGB32);
        QTest::newRow("opaque, one thread") << opaque << 1;
        QTest::newRow("opaque, two threads") << opaque << 2;
        QTest::newRow("translucent, two threads") << translucent << 2;
    }

    void keepsToTheThreadsItIsGiven()
    {
        QFETCH(QImage, image);
        QFETCH(int, maxThreads);
        if (availableCores() <= maxThreads)
            QSKIP("needs more cores than the threads allowed");
        // Each band asks for its rows on the thread that encodes it. The first askers wait a while
        // for more threads than allowed to turn up, which they would if the limit were not kept.
        std::mutex mutex;
        std::condition_variable arrived;
        std::set<std::thread::id> threads;
        const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        const QByteArray limited = encodePng(
            image,
            [&](int) {
                std::unique_lock lock(mutex);
                threads.insert(std::this_thread::get_id());
                arrived.notify_all();
                arrived.wait_until(lock, giveUpAt, [&] { return threads.size() > size_t(maxThreads); });
                return true;
            },
            maxThreads);
        QVERIFY(!threads.empty());
        QVERIFY2(threads.size() <= size_t(maxThreads), qPrintable(QString::number(threads.size())));
        QCOMPARE(limited, encodePng(image));
    }

    // An image arriving from the top down, as a grab does: the encoder may read a row only once
    // it has arrived. Rows are released a few at a time, each only while some encoding thread
    // is held up waiting for it, and written just before; a row read any earlier would still
    // hold the garbage it started with.
    void encodesRowsOnlyOnceArrived_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("opaque, encoded while arriving") << QImage::Format_RGB32;
        QTest::newRow("translucent, read whole") << QImage::Format_ARGB32_Premultiplied;
    }

    void encodesRowsOnlyOnceArrived()
    {
        QFETCH(QImage::Format, format);
        const QImage final = busyImage({1999, 1201}, format, 11);
        QImage arriving(final.size(), format);
        arriving.fill(qRgba(255, 0, 255, 255));
        // Written through the raw pointer, as a grab writes: the image is shared from here on.
        uchar *const bits = arriving.bits();
        IncomingImage incoming;
        incoming.begin(arriving);
        std::atomic<int> wanted{0};
        QByteArray png;
        std::thread encoder([&] {
            png = encodePng(incoming.waitForImage(), [&](int rows) {
                for (int seen = wanted; rows > seen && !wanted.compare_exchange_weak(seen, rows);) {
                }
                return incoming.waitForRows(rows);
            });
        });
        constexpr int step = 37;
        for (int released = 0; released < final.height();) {
            if (!QTest::qWaitFor([&] { return wanted > released; }, 10000))
                break; // the encoder stopped asking: it read rows it was not given
            const int next = std::min(released + step, final.height());
            for (int y = released; y < next; ++y)
                std::memcpy(bits + qsizetype(y) * arriving.bytesPerLine(), final.constScanLine(y),
                            size_t(final.bytesPerLine()));
            released = next;
            incoming.rowsArrived(released);
        }
        incoming.finish(arriving);
        encoder.join();
        const QImage decoded = QImage::fromData(png, "png");
        QCOMPARE(decoded.convertToFormat(QImage::Format_RGBA8888),
                 final.convertToFormat(QImage::Format_RGBA8888));
    }

    // A grab that fails part way sends the encoder away with nothing, at once.
    void nothingWhenTheRowsNeverArrive()
    {
        QImage arriving(800, 700, QImage::Format_RGB32);
        arriving.fill(Qt::gray);
        IncomingImage incoming;
        incoming.begin(arriving);
        incoming.rowsArrived(300);
        QByteArray png = "not yet";
        std::thread encoder([&] {
            png = encodePng(incoming.waitForImage(), [&](int rows) { return incoming.waitForRows(rows); });
        });
        incoming.finish(Error::system(QStringLiteral("the server went away")));
        encoder.join();
        QVERIFY(png.isEmpty());
        QVERIFY(incoming.waitForImage().isNull());
    }

    // Without an early hand-over, a finished grab is handed over whole.
    void handsOverAFinishedImageWhole()
    {
        const QImage image = gradientImage({64, 48}, QImage::Format_RGB32);
        IncomingImage incoming;
        incoming.finish(image);
        QCOMPARE(incoming.waitForImage(), image);
        QVERIFY(incoming.waitForRows(image.height()));
        QCOMPARE(QImage::fromData(
                     encodePng(incoming.waitForImage(), [&](int rows) { return incoming.waitForRows(rows); }),
                     "png")
                     .convertToFormat(QImage::Format_RGB32),
                 image);
    }
};

QTEST_MAIN(PngEncoderTest)
#include "tst_png_encoder.moc"
