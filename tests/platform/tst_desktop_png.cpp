// The PNG files that the desktop's screenshot service writes: which of them are written on as
// they are (a whole screen, to a PNG file), and which are decoded and cut.

#include "capture/wait_for_result.h"
#include "core/capture_error.h"
#include "platform/wayland/desktop_picture.h"
#include "platform/wayland/wayland_platform.h"
#include "support/fake_platform.h"
#include "support/images.h"

#include <QBuffer>
#include <QTest>
#include <QtEndian>

#include <array>
#include <cstring>

using namespace lumisnap;
using lumisnap::testing::FakePlatform;
using lumisnap::testing::patternImage;

namespace {

QByteArray pngOf(const QImage &image, const QList<std::pair<QString, QString>> &texts = {})
{
    QImage tagged = image;
    for (const auto &[key, value] : texts)
        tagged.setText(key, value);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    tagged.save(&buffer, "PNG");
    return bytes;
}

quint32 crc32Of(const char *data, qsizetype size)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xffffffffu;
    for (qsizetype i = 0; i < size; ++i)
        crc = table[(crc ^ quint8(data[i])) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

// The chunk types of a PNG file, in order.
QStringList chunkTypes(const QByteArray &png)
{
    QStringList types;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        types << QString::fromLatin1(png.mid(at + 4, 4));
        at += 12 + qsizetype(length);
    }
    return types;
}

// `png` with byte `index` of its header's data set to `value`, the checksum made right again.
QByteArray withHeaderByte(QByteArray png, int index, char value)
{
    png[8 + 8 + index] = value;
    const quint32 crc = crc32Of(png.constData() + 12, 4 + 13);
    qToBigEndian(crc, png.data() + 8 + 8 + 13);
    return png;
}

// Pictures of the whole desktop, handed over as the script says.
class ScriptedSource : public WholeDesktopSource {
public:
    Expected<DesktopPictureData> next = DesktopPictureError::noService;
    bool isAvailable() override { return true; }
    bool handsOverPngFiles() override { return true; }
    QCoro::Task<Expected<QImage>> takePicture() override
    {
        if (!next)
            co_return next.error();
        co_return next->image.isNull() ? QImage::fromData(next->png) : next->image;
    }
    // A copy: QCoro moves from what co_return names.
    QCoro::Task<Expected<DesktopPictureData>> takePictureData() override
    {
        co_return Expected<DesktopPictureData>(next);
    }
};

ScreenInfo screenAt(QRect rootGeometry)
{
    ScreenInfo screen;
    screen.rootGeometry = rootGeometry;
    screen.frame = rootGeometry;
    screen.visibleFrame = rootGeometry;
    return screen;
}

struct Session {
    ScriptedSource *source;
    std::unique_ptr<WaylandPlatform> platform;
};

Session session(const QList<QRect> &screens)
{
    auto xwayland = std::make_unique<FakePlatform>();
    for (const QRect &rect : screens)
        xwayland->screenList << screenAt(rect);
    auto source = std::make_unique<ScriptedSource>();
    Session s{source.get(), nullptr};
    s.platform = std::make_unique<WaylandPlatform>(
        std::move(xwayland), SessionInfo{true, DesktopKind::gnome, QStringLiteral("GNOME")},
        std::move(source));
    return s;
}

} // namespace

class DesktopPngTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A file is written on without its text and time chunks, and decodes to the same pixels.
    void filesPassedOnKeepThePixels_data()
    {
        QTest::addColumn<QImage>("image");
        const QImage rgb = patternImage(QSize(37, 21));
        QTest::newRow("RGB") << rgb;
        QImage rgba = rgb.convertToFormat(QImage::Format_ARGB32);
        rgba.setPixel(3, 4, qRgba(10, 20, 30, 40));
        QTest::newRow("RGBA, one pixel translucent") << rgba;
    }
    void filesPassedOnKeepThePixels()
    {
        QFETCH(QImage, image);
        const QByteArray file =
            pngOf(image, {{QStringLiteral("Software"), QStringLiteral("gnome-screenshot")},
                          {QStringLiteral("Creation Time"), QStringLiteral("today")}});
        QVERIFY(chunkTypes(file).contains(QStringLiteral("tEXt")));
        const std::optional<PassedOnPng> png = pngToPassOn(file);
        QVERIFY(png);
        QCOMPARE(png->size, image.size());
        QVERIFY(!chunkTypes(png->bytes).contains(QStringLiteral("tEXt")));
        QCOMPARE(chunkTypes(png->bytes).constFirst(), QStringLiteral("IHDR"));
        QCOMPARE(chunkTypes(png->bytes).constLast(), QStringLiteral("IEND"));
        const QImage read = QImage::fromData(png->bytes);
        QCOMPARE(read.convertToFormat(QImage::Format_ARGB32), image.convertToFormat(QImage::Format_ARGB32));
    }

    // Only what the program itself would write is written on; anything damaged is not.
    void filesNotPassedOn_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QImage image = patternImage(QSize(16, 9));
        const QByteArray good = pngOf(image);
        QVERIFY(pngToPassOn(good));
        QTest::newRow("16 bits per channel") << pngOf(image.convertToFormat(QImage::Format_RGBA64));
        QTest::newRow("a palette") << pngOf(image.convertToFormat(QImage::Format_Indexed8));
        QTest::newRow("grey") << pngOf(image.convertToFormat(QImage::Format_Grayscale8));
        QTest::newRow("interlaced") << withHeaderByte(good, 12, 1);
        QByteArray damaged = good;
        damaged[damaged.indexOf("IDAT") + 10] = char(damaged[damaged.indexOf("IDAT") + 10] ^ 0x40);
        QTest::newRow("a pixel chunk whose checksum is wrong") << damaged;
        QTest::newRow("cut off before its end") << good.left(good.size() - 12);
        QTest::newRow("something after its end") << good + QByteArray("junk");
        QTest::newRow("a chunk longer than the file") << good.left(good.indexOf("IDAT") + 8);
        QTest::newRow("not a PNG file") << QByteArray("GIF89a") + good.mid(6);
        QTest::newRow("empty") << QByteArray();
    }
    void filesNotPassedOn()
    {
        QFETCH(QByteArray, file);
        QVERIFY(!pngToPassOn(file));
    }

    // Where the picture is the screen, its file is what gets written; where it is more, the
    // screen is cut from the decoded picture; a file that cannot be written on is decoded.
    void newPictureForPng_data()
    {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<bool>("asPng"); // whether the source hands over its PNG file
        QTest::addColumn<QRect>("rootRect");
        QTest::addColumn<bool>("passedOn");

        const QImage desktop = patternImage(QSize(60, 30));
        const QList<QRect> one{QRect(0, 0, 60, 30)};
        const QList<QRect> two{QRect(0, 0, 40, 30), QRect(40, 0, 20, 30)};
        QTest::newRow("one screen: the file") << one << desktop << true << one[0] << true;
        QTest::newRow("one screen at twice the root's pixels: the file")
            << QList<QRect>{QRect(0, 0, 30, 15)} << desktop << true << QRect(0, 0, 30, 15) << true;
        QTest::newRow("both screens asked for: the file")
            << two << desktop << true << QRect(0, 0, 60, 30) << true;
        QTest::newRow("the second of two screens: cut") << two << desktop << true << two[1] << false;
        QTest::newRow("a file of 16 bits per channel: decoded")
            << one << desktop.convertToFormat(QImage::Format_RGBA64) << true << one[0] << false;
        QTest::newRow("pixels from the compositor") << one << desktop << false << one[0] << false;
    }
    void newPictureForPng()
    {
        QFETCH(QList<QRect>, screens);
        QFETCH(QImage, picture);
        QFETCH(bool, asPng);
        QFETCH(QRect, rootRect);
        QFETCH(bool, passedOn);
        Session s = session(screens);
        const QByteArray file =
            pngOf(picture, {{QStringLiteral("Software"), QStringLiteral("gnome-screenshot")}});
        s.source->next = asPng ? DesktopPictureData{file, {}} : DesktopPictureData{{}, picture};

        const Expected<DesktopPictures::PngOrPixels> taken =
            waitForResult(s.platform->desktopPictures()->newPictureForPng(rootRect));
        QVERIFY2(taken, qPrintable(taken ? QString() : taken.error().message()));
        QCOMPARE(!taken->png.isEmpty(), passedOn);
        QCOMPARE(taken->image.isNull(), passedOn);
        const QImage got = passedOn ? QImage::fromData(taken->png) : taken->image;
        QCOMPARE(taken->size, got.size());
        // What cutFromNewPicture gives for the same rectangle, pixel for pixel.
        const Expected<QImage> expected =
            waitForResult(s.platform->desktopPictures()->cutFromNewPicture(rootRect));
        QVERIFY2(expected, qPrintable(expected ? QString() : expected.error().message()));
        QCOMPARE(got.convertToFormat(QImage::Format_RGB32), expected->convertToFormat(QImage::Format_RGB32));
        if (passedOn)
            QCOMPARE(taken->png, pngToPassOn(file)->bytes);
    }

    void refusedPicturesAreRefusedAccess()
    {
        Session s = session({QRect(0, 0, 60, 30)});
        s.source->next = DesktopPictureError::refused;
        const Expected<DesktopPictures::PngOrPixels> taken =
            waitForResult(s.platform->desktopPictures()->newPictureForPng(QRect(0, 0, 60, 30)));
        QVERIFY(!taken);
        QVERIFY(taken.error().is(CaptureError::accessDenied));
        s.source->next = DesktopPictureData{QByteArray("not a picture"), {}};
        const Expected<DesktopPictures::PngOrPixels> unreadable =
            waitForResult(s.platform->desktopPictures()->newPictureForPng(QRect(0, 0, 60, 30)));
        QVERIFY(!unreadable);
        QVERIFY(unreadable.error().is(DesktopPictureError::unreadable));
    }
};

QTEST_MAIN(DesktopPngTest)
#include "tst_desktop_png.moc"
