#include "core/capture_error.h"
#include "core/capture_item.h"
#include "core/image_operations.h"
#include "support/images.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumisnap;
using lumisnap::testing::solidImage;

namespace {

// Writes a file and points the item's drag URL at it.
QString attachDragFile(CaptureItem &item, const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("png");
    file.close();
    item.temporaryDragURL = QUrl::fromLocalFile(path);
    return path;
}

} // namespace

class CaptureModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newItemStartsScheduledAndUnsaved()
    {
        const QImage image = solidImage({4, 3}, Qt::red);
        CaptureItem item(image);
        QVERIFY(item.hasUnsavedChanges());
        QVERIFY(!item.needsRender);
        QCOMPARE(item.autosaveState(), AutosaveState::scheduled());
        QVERIFY(!item.fileURL);
        QCOMPARE(item.image(), item.baseImage);
        QCOMPARE(item.backgroundStyle(), CaptureBackgroundStyle::coast);
        QVERIFY(!item.usesGradientBackground());
        QCOMPARE(item.autosaveScheduledAt, item.createdAt);
        QVERIFY(CaptureItem(image).id != item.id);
    }

    // Each content field: assigning it, even to the value it already has, notifies, marks the
    // item for rendering and as unsaved, and drops the stale drag file.
    void contentAssignmentsInvalidate_data()
    {
        QTest::addColumn<int>("field");
        QTest::newRow("annotations") << 0;
        QTest::newRow("usesGradientBackground") << 1;
        QTest::newRow("backgroundStyle") << 2;
    }
    void contentAssignmentsInvalidate()
    {
        QFETCH(int, field);
        QTemporaryDir dir;
        CaptureItem item(solidImage({2, 2}, Qt::blue));
        item.setHasUnsavedChanges(false);
        const QString dragFile = attachDragFile(item, dir, QStringLiteral("drag.png"));

        QSignalSpy annotations(&item, &CaptureItem::annotationsChanged);
        QSignalSpy gradient(&item, &CaptureItem::usesGradientBackgroundChanged);
        QSignalSpy style(&item, &CaptureItem::backgroundStyleChanged);
        QSignalSpy unsaved(&item, &CaptureItem::hasUnsavedChangesChanged);
        switch (field) {
        case 0:
            item.setAnnotations(item.annotations());
            QCOMPARE(annotations.count(), 1);
            break;
        case 1:
            item.setUsesGradientBackground(item.usesGradientBackground());
            QCOMPARE(gradient.count(), 1);
            break;
        case 2:
            item.setBackgroundStyle(item.backgroundStyle());
            QCOMPARE(style.count(), 1);
            break;
        }
        QVERIFY(item.needsRender);
        QVERIFY(item.hasUnsavedChanges());
        QCOMPARE(unsaved.count(), 1);
        QVERIFY(!item.temporaryDragURL);
        QVERIFY(!QFile::exists(dragFile));
    }

    void assigningImageLeavesNeedsRenderAlone()
    {
        QTemporaryDir dir;
        CaptureItem item(solidImage({2, 2}, Qt::blue));
        item.setHasUnsavedChanges(false);
        const QString dragFile = attachDragFile(item, dir, QStringLiteral("drag.png"));
        QSignalSpy changed(&item, &CaptureItem::imageChanged);

        item.setImage(solidImage({2, 2}, Qt::green));
        QCOMPARE(changed.count(), 1);
        QVERIFY(!item.needsRender);
        QVERIFY(item.hasUnsavedChanges());
        QVERIFY(!QFile::exists(dragFile));

        item.needsRender = true;
        item.setImage(item.image());
        QVERIFY(item.needsRender);
    }

    void discardingAMissingDragFileJustForgetsIt()
    {
        CaptureItem item(solidImage({2, 2}, Qt::blue));
        item.temporaryDragURL = QUrl::fromLocalFile(QStringLiteral("/nonexistent/lumisnap-drag.png"));
        item.discardTemporaryDragFile();
        QVERIFY(!item.temporaryDragURL);
    }

    void destroyingAnItemCancelsItsCountdownAndRemovesItsDragFile()
    {
        QTemporaryDir dir;
        TaskHandle countdown;
        QString dragFile;
        {
            CaptureItem item(solidImage({2, 2}, Qt::blue));
            item.autosaveTask = countdown;
            dragFile = attachDragFile(item, dir, QStringLiteral("drag.png"));
            QVERIFY(!countdown.isCancelled());
        }
        QVERIFY(countdown.isCancelled());
        QVERIFY(!QFile::exists(dragFile));
    }

    void rawValuesRoundTripAndAreCaseSensitive()
    {
        for (auto tool : allAnnotationTools)
            QCOMPARE(annotationToolFromRawValue(rawValue(tool)), tool);
        for (auto color : allAnnotationColors)
            QCOMPARE(annotationColorFromRawValue(rawValue(color)), color);
        for (auto width : allStrokeWidths)
            QCOMPARE(strokeWidthFromRawValue(rawValue(width)), width);
        for (auto style : allBackgroundStyles)
            QCOMPARE(backgroundStyleFromRawValue(rawValue(style)), style);

        QCOMPARE(annotationToolFromRawValue(QStringLiteral("arrow")), AnnotationTool::arrow);
        QVERIFY(!annotationToolFromRawValue(QStringLiteral("Arrow")));
        QVERIFY(!annotationColorFromRawValue(QStringLiteral("")));
        QVERIFY(!strokeWidthFromRawValue(QStringLiteral("bold")));
        QVERIFY(!backgroundStyleFromRawValue(QStringLiteral("Coast")));
    }

    void enumerationsKeepTheirOrderAndValues()
    {
        QCOMPARE(rawValue(allAnnotationTools.front()), QStringLiteral("arrow"));
        QCOMPARE(rawValue(allAnnotationTools.back()), QStringLiteral("blur"));
        QCOMPARE(title(CaptureBackgroundStyle::coast), QStringLiteral("Coast"));
        QCOMPARE(title(CaptureBackgroundStyle::charcoal), QStringLiteral("Charcoal"));
        QCOMPARE(gradientColors(CaptureBackgroundStyle::pearl).size(), 1);
        QCOMPARE(gradientColors(CaptureBackgroundStyle::sunset).size(), 3);
        QCOMPARE(color(AnnotationColor::blue), accentBlue());
        QCOMPARE(accentBlue(), QColor::fromRgbF(0.20f, 0.52f, 1.0f));
        QCOMPARE(lineWidthFactor(StrokeWidth::medium), 0.0075);

        int clickPlaced = 0, redactions = 0;
        for (auto tool : allAnnotationTools) {
            clickPlaced += isClickPlaced(tool);
            redactions += isRedaction(tool);
        }
        QCOMPARE(clickPlaced, 2);
        QVERIFY(isClickPlaced(AnnotationTool::step) && isRedaction(AnnotationTool::blur));
        QCOMPARE(redactions, 2);
    }

    void equality()
    {
        const QUrl a = QUrl::fromLocalFile(QStringLiteral("/a.png"));
        const QUrl b = QUrl::fromLocalFile(QStringLiteral("/b.png"));
        QCOMPARE(AutosaveState::saved(a), AutosaveState::saved(a));
        QVERIFY(AutosaveState::saved(a) != AutosaveState::saved(b));
        QVERIFY(AutosaveState::saved(a) != AutosaveState::scheduled());
        QCOMPARE(AutosaveState::saved(a).savedUrl(), a);

        Annotation first;
        first.tool = AnnotationTool::text;
        first.text = QStringLiteral("one");
        Annotation second = first;
        QCOMPARE(first, second);
        second.text = QStringLiteral("two");
        QVERIFY(first != second);
        QVERIFY(QList<Annotation>{first} != (QList<Annotation>{first, first}));

        const Error denied = CaptureError::accessDenied;
        QVERIFY(denied.is(CaptureError::accessDenied));
        QVERIFY(!denied.is(CaptureError::emptyCapture));
        QCOMPARE(denied.message(), QStringLiteral("Lumisnap needs Screen Recording access."));
        QVERIFY(Error::system(QStringLiteral("disk full")) != denied);
        QVERIFY(!Error::system(QStringLiteral("disk full")).as<CaptureError>());
    }

    void imageOperations()
    {
        QVERIFY(bitmapRepresentation(QImage()).error().is(CaptureError::emptyCapture));
        QVERIFY(pngData(QImage()).error().is(CaptureError::emptyCapture));
        QCOMPARE(pixelSize(QImage()), QSizeF(0, 0));

        // A 2x capture: point size is half the pixel size.
        const QImage retina = solidImage({8, 6}, QColor(10, 20, 30), 2.0);
        QCOMPARE(pixelSize(retina), QSizeF(8, 6));
        QCOMPARE(pointSize(retina), QSizeF(4, 3));

        // The bitmap is an independent copy.
        auto bitmap = bitmapRepresentation(retina);
        QVERIFY(bitmap);
        bitmap->setPixelColor(0, 0, Qt::white);
        QCOMPARE(retina.pixelColor(0, 0), QColor(10, 20, 30));
        QCOMPARE(bitmap->devicePixelRatio(), 2.0);

        // PNG round trip keeps every pixel, alpha included.
        QImage pattern(5, 4, QImage::Format_ARGB32);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                pattern.setPixel(x, y, qRgba(x * 50, y * 60, 7, (x + y) % 2 ? 255 : 128));
        const auto png = pngData(pattern);
        QVERIFY(png);
        QCOMPARE(QImage::fromData(*png).convertToFormat(QImage::Format_ARGB32), pattern);
    }
};

QTEST_GUILESS_MAIN(CaptureModelTest)
#include "tst_capture_model.moc"
