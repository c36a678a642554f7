#include "platform/wayland/screencopy.h"
#include "support/images.h"

#include <QTest>

#include <cstdint>

using namespace lumisnap;
using lumisnap::testing::patternImage;

namespace {

constexpr std::uint32_t fourcc(char a, char b, char c, char d)
{
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 |
           std::uint32_t(std::uint8_t(c)) << 16 | std::uint32_t(std::uint8_t(d)) << 24;
}

// wl_shm's codes: the first two are its own, the rest DRM's four-character codes.
constexpr std::uint32_t argb8888 = 0;
constexpr std::uint32_t xrgb8888 = 1;
constexpr std::uint32_t xbgr8888 = fourcc('X', 'B', '2', '4');
constexpr std::uint32_t abgr8888 = fourcc('A', 'B', '2', '4');
constexpr std::uint32_t rgb565 = fourcc('R', 'G', '1', '6');

// `image` as a compositor lays it out in memory: each pixel's bytes in the format's order
// (little-endian words: XRGB8888 is B, G, R, X in memory), rows `stride` bytes apart, from the
// bottom up when `yInverted`. The fourth byte and the row padding hold junk.
QByteArray frameBytes(const QImage &image, std::uint32_t format, int stride, bool yInverted)
{
    QByteArray bytes(qsizetype(stride) * image.height(), char(0x5a));
    const bool bgr = format == xbgr8888 || format == abgr8888;
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<uchar *>(bytes.data()) +
                    qsizetype(yInverted ? image.height() - 1 - y : y) * stride;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            uchar *b = row + x * 4;
            b[0] = uchar(bgr ? qRed(p) : qBlue(p));
            b[1] = uchar(qGreen(p));
            b[2] = uchar(bgr ? qBlue(p) : qRed(p));
            b[3] = uchar(0x13 * (x + 1));
        }
    }
    return bytes;
}

} // namespace

class ScreencopyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framesReadAsTheyWereShown_data()
    {
        QTest::addColumn<std::uint32_t>("format");
        QTest::addColumn<int>("padding"); // bytes after each row
        QTest::addColumn<bool>("yInverted");

        QTest::newRow("XRGB8888") << xrgb8888 << 0 << false;
        QTest::newRow("ARGB8888, alpha ignored") << argb8888 << 0 << false;
        QTest::newRow("XBGR8888") << xbgr8888 << 0 << false;
        QTest::newRow("ABGR8888, alpha ignored") << abgr8888 << 0 << false;
        QTest::newRow("XRGB8888 bottom up") << xrgb8888 << 0 << true;
        QTest::newRow("XBGR8888 bottom up, padded rows") << xbgr8888 << 12 << true;
        QTest::newRow("ABGR8888 bottom up") << abgr8888 << 0 << true;
        QTest::newRow("ARGB8888, padded rows") << argb8888 << 64 << false;
    }

    void framesReadAsTheyWereShown()
    {
        QFETCH(std::uint32_t, format);
        QFETCH(int, padding);
        QFETCH(bool, yInverted);
        const QImage shown = patternImage(QSize(23, 9));
        const int stride = shown.width() * 4 + padding;
        QByteArray bytes = frameBytes(shown, format, stride, yInverted);
        QVERIFY(frameToRgb32InPlace(reinterpret_cast<uchar *>(bytes.data()), format, shown.width(),
                                    shown.height(), stride, yInverted));
        const QImage read(reinterpret_cast<const uchar *>(bytes.constData()), shown.width(), shown.height(),
                          stride, QImage::Format_RGB32);
        QCOMPARE(read, shown);
        // Opaque: Format_RGB32 promises 0xff in every pixel's top byte.
        for (int y = 0; y < read.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(read.constScanLine(y));
            for (int x = 0; x < read.width(); ++x)
                QCOMPARE(qAlpha(line[x]), 255);
        }
    }

    void framesThatCannotBeReadStayUntouched_data()
    {
        QTest::addColumn<std::uint32_t>("format");
        QTest::addColumn<int>("stride");

        QTest::newRow("16-bit pixels") << rgb565 << 8 * 2;
        QTest::newRow("rows shorter than the width") << xrgb8888 << 8 * 4 - 4;
    }

    void framesThatCannotBeReadStayUntouched()
    {
        QFETCH(std::uint32_t, format);
        QFETCH(int, stride);
        const QByteArray original(stride * 4, char(0x7f));
        QByteArray bytes = original;
        QVERIFY(!frameToRgb32InPlace(reinterpret_cast<uchar *>(bytes.data()), format, 8, 4, stride, false));
        QCOMPARE(bytes, original);
    }
};

QTEST_GUILESS_MAIN(ScreencopyTest)
#include "tst_screencopy.moc"
