#include "platform/wayland/desktop_picture.h"
#include "platform/wayland/kwin_screenshot.h"
#include "support/images.h"

#include <QTest>

using namespace lumisnap;
using lumisnap::testing::patternImage;

namespace {

// `image` in `format`, its rows `padding` bytes longer than its pixels, as KWin writes it into the
// pipe, with the layout it answers.
std::pair<QVariantMap, QByteArray> rawPicture(const QImage &image, QImage::Format format, int padding)
{
    const QImage converted = image.convertToFormat(format);
    const int rowBytes = int(converted.bytesPerLine());
    const int stride = rowBytes + padding;
    QByteArray data(qsizetype(stride) * converted.height(), char(0x3c));
    for (int y = 0; y < converted.height(); ++y)
        std::memcpy(data.data() + qsizetype(y) * stride, converted.constScanLine(y), size_t(rowBytes));
    const QVariantMap layout{{QStringLiteral("type"), QStringLiteral("raw")},
                             {QStringLiteral("width"), uint(converted.width())},
                             {QStringLiteral("height"), uint(converted.height())},
                             {QStringLiteral("stride"), uint(stride)},
                             {QStringLiteral("format"), uint(format)}};
    return {layout, data};
}

} // namespace

class KWinScreenShotTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rawPicturesReadAsSent_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<int>("padding");

        QTest::newRow("premultiplied ARGB32, as KWin sends") << QImage::Format_ARGB32_Premultiplied << 0;
        QTest::newRow("RGB32, padded rows") << QImage::Format_RGB32 << 16;
        QTest::newRow("RGBA8888") << QImage::Format_RGBA8888 << 0;
    }

    void rawPicturesReadAsSent()
    {
        QFETCH(QImage::Format, format);
        QFETCH(int, padding);
        const QImage shown = patternImage(QSize(17, 6));
        auto [layout, data] = rawPicture(shown, format, padding);
        const Expected<QImage> read = KWinScreenShot::imageFromRaw(layout, data);
        QVERIFY2(read, qPrintable(read ? QString() : read.error().message()));
        QCOMPARE(read->format(), QImage::Format_RGB32);
        QCOMPARE(*read, shown);
        // The picture owns its pixels: the pipe's bytes may go.
        data.fill('\0');
        QCOMPARE(*read, shown);
    }

    void brokenLayoutsAreUnreadable_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("bytesMissing");

        QTest::newRow("less data than the layout says") << QString() << QVariant() << 1;
        QTest::newRow("no such format")
            << QStringLiteral("format") << QVariant(uint(QImage::NImageFormats)) << 0;
        QTest::newRow("rows shorter than the width")
            << QStringLiteral("stride") << QVariant(uint(17 * 4 - 4)) << 0;
        QTest::newRow("no width") << QStringLiteral("width") << QVariant(0u) << 0;
    }

    void brokenLayoutsAreUnreadable()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(int, bytesMissing);
        auto [layout, data] = rawPicture(patternImage(QSize(17, 6)), QImage::Format_RGB32, 0);
        if (!key.isEmpty())
            layout.insert(key, value);
        data.chop(bytesMissing);
        const Expected<QImage> read = KWinScreenShot::imageFromRaw(layout, data);
        QVERIFY(!read);
        QVERIFY(read.error().is(DesktopPictureError::unreadable));
    }
};

QTEST_GUILESS_MAIN(KWinScreenShotTest)
#include "tst_kwin_screenshot.moc"
