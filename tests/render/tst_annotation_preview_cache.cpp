#include "core/capture_error.h"
#include "render/annotation_preview_cache.h"
#include "render/background_composer.h"

#include <QSignalSpy>
#include <QTest>

using namespace lumisnap;

namespace {

QImage opaqueImage(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), (x * y) & 0xff));
    return image;
}

Annotation mark(AnnotationTool tool, QPointF start, QPointF end, const QString &text = {})
{
    Annotation annotation;
    annotation.tool = tool;
    annotation.start = start;
    annotation.end = end;
    annotation.text = text;
    return annotation;
}

struct Inputs {
    QImage source;
    QList<Annotation> annotations;
    bool background = false;
    CaptureBackgroundStyle style = CaptureBackgroundStyle::coast;
};

Expected<void> update(AnnotationPreviewCache &cache, const Inputs &inputs)
{
    return cache.update(inputs.source, inputs.annotations, inputs.background, inputs.style);
}

enum class Change {
    none,
    textEdited,
    arrowAdded,
    styleChanged,
    blurMoved,
    pixelateAdded,
    backgroundToggled,
    newImageObject
};

} // namespace

Q_DECLARE_METATYPE(Change)

class AnnotationPreviewCacheTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rendersOnlyWhenAnInputThatShowsChanged_data()
    {
        QTest::addColumn<bool>("background");
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("rendersAgain");
        QTest::newRow("same inputs") << false << Change::none << false;
        QTest::newRow("same inputs, background on") << true << Change::none << false;
        QTest::newRow("text of a text mark edited") << false << Change::textEdited << false;
        QTest::newRow("arrow added") << true << Change::arrowAdded << false;
        QTest::newRow("style changed, background off") << false << Change::styleChanged << false;
        QTest::newRow("style changed, background on") << true << Change::styleChanged << true;
        QTest::newRow("blur rectangle moved") << false << Change::blurMoved << true;
        QTest::newRow("pixelate added") << true << Change::pixelateAdded << true;
        QTest::newRow("background turned on") << false << Change::backgroundToggled << true;
        QTest::newRow("background turned off") << true << Change::backgroundToggled << true;
        QTest::newRow("same pixels, another image") << false << Change::newImageObject << true;
    }

    void rendersOnlyWhenAnInputThatShowsChanged()
    {
        QFETCH(bool, background);
        QFETCH(Change, change);
        QFETCH(bool, rendersAgain);
        Inputs inputs{opaqueImage({120, 80}),
                      {mark(AnnotationTool::blur, {0.1, 0.1}, {0.5, 0.5}),
                       mark(AnnotationTool::text, {0.6, 0.6}, {0.6, 0.6}, QStringLiteral("Hi"))},
                      background,
                      CaptureBackgroundStyle::coast};
        AnnotationPreviewCache cache;
        QSignalSpy replaced(&cache, &AnnotationPreviewCache::rasterChanged);
        QVERIFY(update(cache, inputs).hasValue());
        QCOMPARE(replaced.count(), 1);
        const qint64 firstKey = cache.raster()->image.cacheKey();

        switch (change) {
        case Change::none:
            break;
        case Change::textEdited:
            inputs.annotations[1].text = QStringLiteral("Hello");
            break;
        case Change::arrowAdded:
            inputs.annotations.append(mark(AnnotationTool::arrow, {0.9, 0.1}, {0.7, 0.3}));
            break;
        case Change::styleChanged:
            inputs.style = CaptureBackgroundStyle::charcoal;
            break;
        case Change::blurMoved:
            inputs.annotations[0].end = {0.6, 0.5};
            break;
        case Change::pixelateAdded:
            inputs.annotations.append(mark(AnnotationTool::pixelate, {0.5, 0.5}, {0.9, 0.9}));
            break;
        case Change::backgroundToggled:
            inputs.background = !inputs.background;
            break;
        case Change::newImageObject:
            inputs.source = inputs.source.copy();
            break;
        }
        QVERIFY(update(cache, inputs).hasValue());
        QCOMPARE(replaced.count(), rendersAgain ? 2 : 1);
        QCOMPARE(cache.raster()->image.cacheKey() != firstKey, rendersAgain);
    }

    void turningTheBackgroundOnUsesTheCurrentStyle()
    {
        const QImage source = opaqueImage({100, 60});
        AnnotationPreviewCache cache;
        QVERIFY(cache.update(source, {}, false, CaptureBackgroundStyle::coast).hasValue());
        QVERIFY(cache.update(source, {}, false, CaptureBackgroundStyle::charcoal).hasValue());
        QVERIFY(cache.update(source, {}, true, CaptureBackgroundStyle::charcoal).hasValue());
        const Expected<QImage> expected =
            composeBackground(source, std::nullopt, CaptureBackgroundStyle::charcoal);
        QVERIFY(expected.hasValue());
        QCOMPARE(cache.raster()->image, *expected);
    }

    void withoutRedactionsOrBackgroundTheRasterIsTheSource()
    {
        const QImage source = opaqueImage({50, 40});
        AnnotationPreviewCache cache;
        QVERIFY(!cache.raster());
        QVERIFY(cache
                    .update(source, {mark(AnnotationTool::arrow, {0, 0}, {1, 1})}, false,
                            CaptureBackgroundStyle::coast)
                    .hasValue());
        QCOMPARE(cache.raster()->image.cacheKey(), source.cacheKey());
        QCOMPARE(cache.raster()->sourceFrame, QRectF(0, 0, 1, 1));
        QCOMPARE(cache.raster()->contentFrame, QRectF(0, 0, 1, 1));
        QCOMPARE(cache.raster()->cornerRadiusFraction, 0.0);
    }

    void backgroundFramesAreFractionsOfTheCanvas()
    {
        AnnotationPreviewCache cache;
        QVERIFY(cache.update(opaqueImage({1000, 600}), {}, true, CaptureBackgroundStyle::ocean).hasValue());
        const AnnotationPreviewCache::Raster &raster = *cache.raster();
        QCOMPARE(raster.image.size(), QSize(1160, 760));
        QCOMPARE(raster.contentFrame, QRectF(80.0 / 1160, 80.0 / 760, 1000.0 / 1160, 600.0 / 760));
        QCOMPARE(raster.sourceFrame, raster.contentFrame);
        QCOMPARE(raster.cornerRadiusFraction, 21.0 / 1160);
    }

    void aFailedUpdateChangesNothing()
    {
        const QImage source = opaqueImage({40, 30});
        AnnotationPreviewCache cache;
        QVERIFY(cache.update(source, {}, false, CaptureBackgroundStyle::coast).hasValue());
        QSignalSpy replaced(&cache, &AnnotationPreviewCache::rasterChanged);
        const Expected<void> failed = cache.update(QImage(), {mark(AnnotationTool::blur, {0, 0}, {1, 1})},
                                                   true, CaptureBackgroundStyle::mint);
        QVERIFY(!failed.hasValue());
        QVERIFY(failed.error().is(CaptureError::emptyCapture));
        QCOMPARE(replaced.count(), 0);
        QCOMPARE(cache.raster()->image.cacheKey(), source.cacheKey());
        // The earlier inputs are still the cached ones.
        QVERIFY(cache.update(source, {}, false, CaptureBackgroundStyle::coast).hasValue());
        QCOMPARE(replaced.count(), 0);
    }
};

QTEST_MAIN(AnnotationPreviewCacheTest)
#include "tst_annotation_preview_cache.moc"
