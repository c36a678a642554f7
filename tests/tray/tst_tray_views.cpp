// The tray's cards and column on Qt's offscreen platform, against a real store: what they show
// of a capture, what their controls do, the drag's data and the transitions.

#include "tray/capture_tray_view.h"
#include "tray/tray_drag.h"
#include "tray_harness.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>

using namespace lumisnap;
using namespace lumisnap::testing;

namespace {

CaptureTrayItemView &cardAt(TrayHarness &h, int row)
{
    TrayColumn &column = h.tray()->view().column();
    if (!QTest::qWaitFor([&] { return !column.isAnimating(); }))
        qWarning("the column is still animating");
    return *column.cards().at(row);
}

// The card once its thumbnail, made on a worker thread, is shown.
CaptureTrayItemView &shownCardAt(TrayHarness &h, int row)
{
    CaptureTrayItemView &card = cardAt(h, row);
    if (!QTest::qWaitFor([&] { return !card.thumbnail().isNull(); }))
        qWarning("the thumbnail is still being made");
    return card;
}

// Three vertical bands: red | green | blue, the middle one `middle` wide.
QImage bands(int side, int middle, int height)
{
    QImage image(2 * side + middle, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::green);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < side; ++x) {
            image.setPixel(x, y, qRgb(255, 0, 0));
            image.setPixel(side + middle + x, y, qRgb(0, 0, 255));
        }
    }
    return image;
}

bool near(QRgb actual, QColor expected, int tolerance = 24)
{
    return std::abs(qRed(actual) - expected.red()) <= tolerance &&
           std::abs(qGreen(actual) - expected.green()) <= tolerance &&
           std::abs(qBlue(actual) - expected.blue()) <= tolerance;
}

} // namespace

class TrayViewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A capture much wider than the thumbnail loses its sides, never gains bars: the red and
    // blue bands lie outside the middle part with the thumbnail's proportions.
    void thumbnailFillsAndCrops_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QColor>("edges");
        // 2000 wide, 100 high: the middle 223 columns fill the thumbnail.
        QTest::newRow("wide") << bands(880, 240, 100) << QColor(Qt::green);
        // Turned on its side: the middle rows fill it.
        QTest::newRow("tall") << bands(400, 60, 100).transformed(QTransform().rotate(90))
                              << QColor(Qt::green);
    }

    void thumbnailFillsAndCrops()
    {
        QFETCH(QImage, image);
        QFETCH(QColor, edges);
        TrayHarness h;
        h.store->addCapture(image);
        const QImage thumbnail = shownCardAt(h, 0).thumbnail();
        QCOMPARE(thumbnail.size(), QSize(228, 102));
        for (QPoint p : {QPoint(0, 0), QPoint(227, 0), QPoint(0, 101), QPoint(227, 101), QPoint(114, 51)})
            QVERIFY2(near(thumbnail.pixel(p), edges),
                     qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
    }

    // The thumbnail is made when the image changes, not when the card paints.
    void thumbnailIsMadeOncePerImage()
    {
        TrayHarness h;
        h.store->addCapture(solidImage({400, 300}, Qt::red));
        CaptureTrayItemView &card = shownCardAt(h, 0);
        const qint64 key = card.thumbnail().cacheKey();
        card.grab();
        card.repaint();
        QCOMPARE(card.thumbnail().cacheKey(), key);
        h.store->items().front()->setImage(solidImage({400, 300}, Qt::blue));
        QTRY_VERIFY(card.thumbnail().cacheKey() != key);
        QVERIFY(near(card.thumbnail().pixel(100, 50), Qt::blue));
        QVERIFY(near(card.grab().toImage().pixel(100, 50), Qt::blue));
    }

    // Thumbnails are made off the main thread; when the image changes again before one is ready,
    // the card ends with the newest image, never a late result for an older one.
    void thumbnailFollowsTheNewestImage()
    {
        TrayHarness h;
        h.store->addCapture(solidImage({3840, 2160}, Qt::red));
        CaptureTrayItemView &card = cardAt(h, 0);
        h.store->items().front()->setImage(solidImage({3840, 2160}, Qt::green));
        h.store->items().front()->setImage(solidImage({40, 30}, Qt::blue));
        QTRY_VERIFY(!card.thumbnail().isNull());
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QVERIFY(near(card.thumbnail().pixel(100, 50), Qt::blue));
    }

    // The badge follows the capture's state as it changes.
    void badgeFollowsTheItem()
    {
        TrayHarness h;
        h.store->addCapture(solidImage({40, 30}, Qt::red));
        auto item = h.store->items().front();
        AutosaveBadgeView &badge = cardAt(h, 0).badgeView();
        QCOMPARE(badge.badge().kind, AutosaveBadge::Kind::countdown);
        QCOMPARE(badge.toolTip(), QStringLiteral("Autosaves to Downloads in 30s"));
        QVERIFY(!badge.isHidden());

        item->setAutosaveState(AutosaveState::failed());
        QCOMPARE(badge.badge().symbol, TraySymbol::exclamationmarkTriangle);
        QCOMPARE(badge.toolTip(), QStringLiteral("Save failed. Use Save to retry."));

        QVERIFY(h.store->saveItem(*item));
        QCOMPARE(badge.toolTip(), QStringLiteral("Saved to Downloads"));
        item->setHasUnsavedChanges(true);
        QCOMPARE(badge.toolTip(), QStringLiteral("Unsaved edits"));
        QCOMPARE(badge.badge().tint, BadgeTint::orange);
    }

    // The ring shows the share of the countdown left on the injected clock: halfway, the accent
    // arc covers the right half of the ring from twelve o'clock and not the left.
    void ringDrainsWithTheClock()
    {
        TrayHarness h;
        h.store->addCapture(solidImage({40, 30}, Qt::red));
        auto item = h.store->items().front();
        AutosaveBadgeView &badge = cardAt(h, 0).badgeView();
        h.now = item->autosaveScheduledAt;
        QCOMPARE(badge.progress(), 1.0);
        h.now = item->autosaveScheduledAt.addSecs(15);
        QCOMPARE(badge.progress(), 0.5);

        const QImage ring = badge.grab().toImage();
        // The ring's centre is (16, 16), its radius 11.
        QVERIFY(near(ring.pixel(27, 16), accentBlue())); // three o'clock
        QVERIFY(near(ring.pixel(16, 27), accentBlue())); // six o'clock, where the arc ends
        QVERIFY(!near(ring.pixel(5, 16), accentBlue())); // nine o'clock

        h.now = item->autosaveScheduledAt.addSecs(31);
        QCOMPARE(badge.progress(), 0.0);
        QVERIFY(!near(badge.grab().toImage().pixel(27, 16), accentBlue()));
    }

    // The action titles are 10 points of the tray's measure, where a point is a pixel at scale 1
    // as for every other size in the card: "Edit" stands about 8 pixels high and 20 wide (10
    // typographic points at 96 dpi would make it 10 high and 26 wide).
    void actionTitlesUseTheTrayMeasure()
    {
        TrayActionButton button(TraySymbol::pencil, QStringLiteral("Edit"));
        button.resize(57, 44);
        QPalette palette = button.palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        palette.setColor(QPalette::Text, Qt::black);
        palette.setColor(QPalette::ButtonText, Qt::black);
        button.setPalette(palette);
        QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        button.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        // The title is the last band of inked rows, below the symbol.
        auto inked = [&](int y, int x) {
            return qAlpha(image.pixel(x, y)) > 96;
        };
        int bottom = -1, top = -1, left = image.width(), right = -1;
        for (int y = image.height() - 1; y >= 0; --y) {
            bool any = false;
            for (int x = 0; x < image.width(); ++x) {
                if (inked(y, x)) {
                    any = true;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
            if (any && bottom < 0)
                bottom = y;
            if (any)
                top = y;
            else if (bottom >= 0)
                break;
        }
        QVERIFY(bottom >= 0);
        const int height = bottom - top + 1;
        const int width = right - left + 1;
        QVERIFY2(height >= 6 && height <= 9, qPrintable(QStringLiteral("title %1 high").arg(height)));
        QVERIFY2(width >= 15 && width <= 23, qPrintable(QStringLiteral("title %1 wide").arg(width)));
    }

    // Each action button calls its store operation for the card's capture.
    void actionsReachTheStore()
    {
        TrayHarness h;
        const QImage image = solidImage({64, 48}, Qt::magenta);
        h.store->addCapture(solidImage({40, 30}, Qt::red));
        h.store->addCapture(image);
        auto item = h.store->items().front();
        CaptureTrayItemView &card = cardAt(h, 0);
        const QList<TrayActionButton *> buttons = card.actionButtons();
        QStringList titles;
        for (TrayActionButton *button : buttons)
            titles << button->text();
        QCOMPARE(titles, (QStringList{"Edit", "Copy", "Save", "Pin"}));
        for (TrayActionButton *button : buttons) {
            QCOMPARE(button->toolTip(), button->text());
            QCOMPARE(button->height(), 44);
            QCOMPARE(button->width(), 57);
        }

        QTest::mouseClick(buttons[1], Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 image);

        QTest::mouseClick(buttons[2], Qt::LeftButton);
        QCOMPARE(QDir(h.downloads.path()).entryList(QDir::Files).size(), 1);
        QCOMPARE(card.badgeView().toolTip(), QStringLiteral("Saved to Downloads"));

        QTest::mouseClick(buttons[3], Qt::LeftButton);
        QCOMPARE(h.store->pinnedControllers().size(), size_t(1));

        QTest::mouseClick(buttons[0], Qt::LeftButton);
        QCOMPARE(h.editorsOpened, 1);

        // The dismiss button takes clicks on its circle only.
        HoverScaleButton &dismiss = card.dismissButton();
        QTest::mouseClick(&dismiss, Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(h.store->items().size(), 2);
        QTest::mouseClick(&dismiss, Qt::LeftButton, {}, dismiss.circleCentre().toPoint());
        QCOMPARE(h.store->items().size(), 1);
        QCOMPARE(item->autosaveState(), AutosaveState::dismissed());
    }

    void dismissButtonGrowsUnderThePointer()
    {
        TrayHarness h;
        h.store->addCapture(solidImage({40, 30}, Qt::red));
        CaptureTrayItemView &card = cardAt(h, 0);
        HoverScaleButton &dismiss = card.dismissButton();
        QCOMPARE(dismiss.toolTip(), QStringLiteral("Dismiss"));
        // Top-right corner, inset 8: the circle's centre 20 points from the top and right edges.
        QCOMPARE(dismiss.mapTo(&card, dismiss.circleCentre().toPoint()), QPoint(228 - 20, 20));
        QTest::mouseMove(&dismiss, dismiss.circleCentre().toPoint());
        QVERIFY(dismiss.hoverScale().hovering());
        QTRY_COMPARE(dismiss.hoverScale().currentScale(), 1.12);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&dismiss, &leave);
        QTRY_COMPARE(dismiss.hoverScale().currentScale(), 1.0);
    }

    void contextMenuOffersTheActions()
    {
        TrayHarness h;
        h.store->addCapture(solidImage({40, 30}, Qt::red));
        h.store->addCapture(solidImage({40, 30}, Qt::blue));
        CaptureTrayItemView &card = cardAt(h, 1);
        QMenu *menu = card.openContextMenu(card.mapToGlobal(QPoint(50, 50)));
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(texts, (QStringList{"Edit", "Copy", "Save Now", "Pin to Screen", "-", "Dismiss"}));
        const auto item = card.item();
        menu->actions().last()->trigger();
        QCOMPARE(h.store->items().size(), 1);
        QVERIFY(h.store->items().front() != item);
    }

    // Dragging hands over the drag file by URL and its PNG bytes.
    void dragCarriesTheFileAndThePng()
    {
        TrayHarness h;
        const QImage image = solidImage({30, 20}, Qt::darkYellow);
        h.store->addCapture(image);
        CaptureItem &item = *h.store->items().front();
        const std::unique_ptr<QMimeData> data = captureDragData(*h.store, item);
        QVERIFY(data);
        QVERIFY(item.temporaryDragURL);
        QCOMPARE(data->urls(), QList<QUrl>{*item.temporaryDragURL});
        QVERIFY(data->hasFormat(QStringLiteral("text/uri-list")));
        QFile file(item.temporaryDragURL->toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray png = data->data(QStringLiteral("image/png"));
        QCOMPARE(png, file.readAll());
        QCOMPARE(QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32_Premultiplied), image);
    }

    void failedDragFileShowsTheErrorAndDragsNothing()
    {
        TrayHarness h;
        // The drag folder's parent is a file: the drag file cannot be made.
        QFile blocker(h.dragParent.filePath(QStringLiteral("blocked")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        h.store = std::make_unique<CaptureStore>(
            ImageExportService(QUrl::fromLocalFile(h.downloads.path()), blocker.fileName()), h.alerts,
            std::chrono::seconds(30), h.platform, CaptureControllerFactories{});
        h.store->addCapture(solidImage({30, 20}, Qt::red));
        QVERIFY(!captureDragData(*h.store, *h.store->items().front()));
        QCOMPARE(h.alerts.alerts.size(), 1);
    }

    // A new card grows in from 0.85 and fades in, a dismissed one shrinks and fades out, and the
    // others settle where the layout puts them.
    void cardsComeAndGoWithTransitions()
    {
        TrayHarness h;
        h.store->addCapture(solidImage({40, 30}, Qt::red));
        TrayColumn &column = h.tray()->view().column();
        QTRY_VERIFY(!column.isAnimating());
        h.store->addCapture(solidImage({40, 30}, Qt::blue));
        QVERIFY(column.isAnimating());
        QCOMPARE(column.cards().size(), 2);
        QVERIFY(column.cards().front()->isHidden()); // drawn by the column while it grows in
        QTRY_VERIFY(!column.isAnimating());
        for (int row = 0; row < 2; ++row) {
            QVERIFY(column.cards().at(row)->isVisible());
            QCOMPARE(QRectF(column.cards().at(row)->geometry()), TrayColumn::restingRect(row));
        }

        const auto older = column.cards().at(1)->item();
        h.store->dismissItem(*h.store->items().front());
        QCOMPARE(column.leaving().size(), 1);
        QCOMPARE(column.cards().size(), 1);
        QTRY_VERIFY(!column.isAnimating());
        QVERIFY(column.leaving().isEmpty());
        QCOMPARE(column.cards().front()->item(), older);
        QCOMPARE(QRectF(column.cards().front()->geometry()), TrayColumn::restingRect(0));
    }

    // Five captures: four cards show, the column scrolls to the fifth without a scroll bar.
    void fiveCapturesScroll()
    {
        TrayHarness h;
        for (int i = 0; i < 5; ++i)
            h.store->addCapture(solidImage({40, 30}, Qt::red));
        CaptureTrayView &view = h.tray()->view();
        QTRY_VERIFY(!view.column().isAnimating());
        QCOMPARE(view.size(), QSize(248, 642));
        QCOMPARE(view.column().height(), 800);
        QCOMPARE(view.scrollArea().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!view.scrollArea().verticalScrollBar()->isVisible());
        QCOMPARE(view.scrollArea().verticalScrollBar()->maximum(), 800 - 642);
    }

    // The card's surfaces follow the palette, light or dark.
    void palettesLightAndDark_data()
    {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<QColor>("base");
        QTest::addColumn<QColor>("text");
        QTest::newRow("light") << QColor(239, 239, 239) << QColor(255, 255, 255) << QColor(0, 0, 0);
        QTest::newRow("dark") << QColor(32, 33, 36) << QColor(40, 41, 45) << QColor(230, 230, 230);
    }

    void palettesLightAndDark()
    {
        QFETCH(QColor, window);
        QFETCH(QColor, base);
        QFETCH(QColor, text);
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Window, window);
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::WindowText, text);
        const QPalette saved = QApplication::palette();
        QApplication::setPalette(palette);
        TrayHarness h;
        h.store->addCapture(solidImage({40, 30}, Qt::red));
        CaptureTrayItemView &card = shownCardAt(h, 0);
        const QImage pixels = card.grab().toImage();
        QApplication::setPalette(saved);
        // The action bar's background, beside the Edit symbol; the thumbnail above it.
        QVERIFY(near(pixels.pixel(4, 110), base, 2));
        QVERIFY(near(pixels.pixel(100, 50), Qt::red));
        QCOMPARE(TrayColors::from(palette).dark, window.lightness() < 128);
    }
};

QTEST_MAIN(TrayViewsTest)
#include "tst_tray_views.moc"
