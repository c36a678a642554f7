#include "core/capture_error.h"
#include "render/annotation_preview_cache.h"
#include "render/annotation_renderer.h"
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

    // Redaction marks added, undone, moved and removed one at a time, as the editor does: after
    // every step the preview is, pixel for pixel, what a render from scratch gives, and a step
    // renders only the area it can change: for a blur mark, its own rectangle.
    void incrementalUpdatesEqualAFullRender_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("background");
        QTest::addColumn<bool>("toggleBackground");
        QTest::addColumn<bool>("opaqueCapture");
        QTest::newRow("plain") << QSize(360, 240) << false << false << false;
        QTest::newRow("on the background") << QSize(360, 240) << true << false << false;
        QTest::newRow("background turned on and off between steps")
            << QSize(360, 240) << false << true << false;
        QTest::newRow("opaque capture") << QSize(360, 240) << false << false << true;
        // Large enough for the blur to share its work among threads.
        QTest::newRow("large, opaque, on the background") << QSize(701, 430) << true << false << true;
    }
    void incrementalUpdatesEqualAFullRender()
    {
        QFETCH(QSize, size);
        QFETCH(bool, background);
        QFETCH(bool, toggleBackground);
        QFETCH(bool, opaqueCapture);
        QImage source = opaqueImage(size);
        if (opaqueCapture)
            source = source.convertToFormat(QImage::Format_RGB32);
        const CaptureBackgroundStyle style = CaptureBackgroundStyle::sunset;
        const Annotation pixelateMoved = mark(AnnotationTool::pixelate, {0.25, 0.2}, {0.6, 0.75});
        const QList<Annotation> marks{mark(AnnotationTool::blur, {0.1, 0.1}, {0.4, 0.5}),
                                      mark(AnnotationTool::arrow, {0.9, 0.1}, {0.5, 0.5}),
                                      mark(AnnotationTool::pixelate, {0.3, 0.3}, {0.7, 0.8}),
                                      mark(AnnotationTool::blur, {0.35, 0.45}, {0.95, 0.9}),
                                      mark(AnnotationTool::pixelate, {0.05, 0.6}, {0.2, 0.95}),
                                      mark(AnnotationTool::blur, {0.6, 0.05}, {1.2, 0.6013})};
        // Add every mark, undo the last three, add one again, move a pixelation, remove the
        // first blur while the overlapping one stays, undo everything.
        QList<QList<Annotation>> steps;
        for (qsizetype n = 1; n <= marks.size(); ++n)
            steps << marks.first(n);
        for (qsizetype n = marks.size() - 1; n >= 3; --n)
            steps << marks.first(n);
        steps << marks.first(4);
        QList<Annotation> edited = marks.first(4);
        edited[2] = pixelateMoved;
        steps << edited;
        edited.removeFirst();
        steps << edited;
        while (!edited.isEmpty()) {
            edited.removeLast();
            steps << edited;
        }

        auto redactionsOf = [](const QList<Annotation> &list) {
            QList<Annotation> kept;
            for (const Annotation &a : list)
                if (isRedaction(a.tool))
                    kept << a;
            return kept;
        };
        AnnotationPreviewCache cache;
        QVERIFY(cache.update(source, {}, background, style).hasValue());
        cache.prepareForRedaction();
        QSignalSpy changed(&cache, &AnnotationPreviewCache::rasterChanged);
        QList<Annotation> previous;
        bool previousBackground = background;
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QList<Annotation> &step = steps[i];
            const bool framed = toggleBackground ? i % 2 == 1 : background;
            QVERIFY(cache.update(source, step, framed, style).hasValue());
            // The export's pixels: the marks rendered from scratch, framed on the source's layout.
            Expected<QImage> exported = renderAnnotations(source, redactionsOf(step));
            QVERIFY(exported.hasValue());
            if (framed)
                exported = composeBackground(*exported, *backgroundLayout(source), style);
            QVERIFY(exported.hasValue());
            // (Without redactions the preview is the source itself, in its own format.)
            QCOMPARE(cache.raster()->image.convertToFormat(QImage::Format_ARGB32_Premultiplied), *exported);
            AnnotationPreviewCache fresh;
            QVERIFY(fresh.update(source, step, framed, style).hasValue());
            QCOMPARE(cache.raster()->image, fresh.raster()->image);
            QCOMPARE(cache.raster()->contentFrame, fresh.raster()->contentFrame);
            const QList<Annotation> before = redactionsOf(previous);
            const QList<Annotation> after = redactionsOf(step);
            if (after != before && framed == previousBackground) {
                QVERIFY(!changed.isEmpty());
                const QRect area = changed.takeLast().at(0).toRect();
                QVERIFY(!area.isEmpty());
                QVERIFY2(area != cache.raster()->image.rect(), "the whole raster was rendered again");
                // One blur mark more or less: only its own rectangle.
                const QList<Annotation> &longer = after.size() > before.size() ? after : before;
                const QList<Annotation> &shorter = after.size() > before.size() ? before : after;
                if (!framed && longer.size() == shorter.size() + 1 &&
                    longer.first(shorter.size()) == shorter && longer.last().tool == AnnotationTool::blur)
                    QCOMPARE(area, redactionFootprint(longer.last(), size));
            }
            previous = step;
            previousBackground = framed;
        }
        // Undoing everything brings back the source itself.
        if (!previousBackground)
            QCOMPARE(cache.raster()->image.cacheKey(), source.cacheKey());
    }

    // Turning the background on or off frames the cached redactions again.
    void framingFollowsTheRedactionsAlreadyRendered()
    {
        const QImage source = opaqueImage({200, 150});
        const QList<Annotation> marks{mark(AnnotationTool::blur, {0.2, 0.2}, {0.6, 0.7})};
        AnnotationPreviewCache cache;
        QVERIFY(cache.update(source, marks, false, CaptureBackgroundStyle::mint).hasValue());
        QVERIFY(cache.update(source, marks, true, CaptureBackgroundStyle::mint).hasValue());
        const Expected<QImage> rendered = renderAnnotations(source, marks);
        QVERIFY(rendered.hasValue());
        const Expected<QImage> framed =
            composeBackground(*rendered, std::nullopt, CaptureBackgroundStyle::mint);
        QCOMPARE(cache.raster()->image, *framed);
        QVERIFY(cache.update(source, marks, true, CaptureBackgroundStyle::ocean).hasValue());
        QCOMPARE(cache.raster()->image,
                 *composeBackground(*rendered, std::nullopt, CaptureBackgroundStyle::ocean));
        QVERIFY(cache.update(source, marks, false, CaptureBackgroundStyle::ocean).hasValue());
        QCOMPARE(cache.raster()->image, *rendered);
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
