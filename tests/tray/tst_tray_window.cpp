// The tray window and the pinned panels on Qt's offscreen platform: sizes and places in the
// global space of a scripted 1440 x 900 screen (a 25-point panel at its bottom), the rules that
// tell the user's moves from the program's, and the window's shape with and without a
// compositing manager.

#include "tray/capture_tray_view.h"
#include "tray/floating_panel.h"
#include "tray_harness.h"

#include <QBitmap>
#include <QKeyEvent>
#include <QTest>

using namespace lumisnap;
using namespace lumisnap::testing;

namespace {

void capture(TrayHarness &h, int count = 1)
{
    for (int i = 0; i < count; ++i)
        h.store->addCapture(solidImage({320, 200}, QColor::fromHsv(i * 40 % 360, 200, 200)));
}

// The user drags `window` by `by`, pressing at `at` (the window's own coordinates) and moving in
// four steps; the pointer's path is in the global space of the screen, whatever the window does.
void drag(QWidget &window, QPoint at, QPoint by)
{
    QWindow *handle = window.windowHandle();
    const QPoint start = handle->mapToGlobal(at);
    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(handle, handle->mapFromGlobal(start + by * step / 4));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(start + by));
}

// One turn of the event loop: what the controller defers to "the next turn" has run.
void nextTurn()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

// What a widget paints, on a transparent image.
QImage rendered(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

class TrayWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstCaptureOpensTheParkedTray()
    {
        TrayHarness h;
        capture(h);
        CaptureTrayWindowController *tray = h.tray();
        QVERIFY(tray);
        QVERIFY(tray->window().isVisible());
        QCOMPARE(tray->frame(), QRectF(18, 43, 248, 168));
        // 900 - (43 + 168) from the top of the screen.
        QCOMPARE(tray->window().geometry(), QRect(18, 689, 248, 168));
        const Qt::WindowFlags flags = tray->window().windowFlags();
        for (Qt::WindowType flag :
             {Qt::Tool, Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowDoesNotAcceptFocus})
            QVERIFY(flags.testFlag(flag));
        QVERIFY(h.platform.floatingWindows.contains(quint32(tray->window().winId())));
        nextTurn();
        // Placing and showing the tray is not a move of the user's.
        QCOMPARE(h.store->items().front()->autosaveState(), AutosaveState::scheduled());
        QVERIFY(!tray->userMovedTray());
    }

    void parkedTrayFollowsTheCount()
    {
        TrayHarness h;
        capture(h, 2);
        QCOMPARE(h.tray()->frame(), QRectF(18, 43, 248, 326));
        capture(h, 4);
        QCOMPARE(h.tray()->frame(), QRectF(18, 43, 248, 642));
        h.store->dismissItem(*h.store->items().front());
        QCOMPARE(h.tray()->frame(), QRectF(18, 43, 248, 642));
        while (h.store->items().size() > 1)
            h.store->dismissItem(*h.store->items().front());
        QCOMPARE(h.tray()->frame(), QRectF(18, 43, 248, 168));
    }

    void lowScreenLimitsTheHeight()
    {
        TrayHarness h;
        h.platform.screenList[0].visibleFrame = QRectF(0, 0, 1440, 500);
        capture(h, 6);
        QCOMPARE(h.tray()->frame(), QRectF(18, 18, 248, 460));
    }

    // Only a drag of the tray's background past the drag distance moves the tray and counts as
    // the user's move: pending autosaves pause and from then on the tray keeps its top-left
    // corner. A click or a slip of a few pixels moves nothing.
    void onlyTheUsersDragMovesTheTray_data()
    {
        QTest::addColumn<QPoint>("by");
        QTest::addColumn<bool>("moves");
        QTest::newRow("a click") << QPoint(0, 0) << false;
        QTest::newRow("a slip shorter than the drag distance") << QPoint(4, -4) << false;
        QTest::newRow("a drag") << QPoint(300, -200) << true;
    }

    void onlyTheUsersDragMovesTheTray()
    {
        QFETCH(QPoint, by);
        QFETCH(bool, moves);
        TrayHarness h;
        capture(h, 2);
        CaptureTrayWindowController *tray = h.tray();
        nextTurn();
        // The left padding, beside the cards.
        drag(tray->window(), QPoint(5, 60), by);
        nextTurn();
        QCOMPARE(tray->userMovedTray(), moves);
        for (const auto &item : h.store->items())
            QCOMPARE(item->autosaveState(),
                     moves ? AutosaveState::pausedByMove() : AutosaveState::scheduled());
        if (!moves) {
            QCOMPARE(tray->frame(), QRectF(18, 43, 248, 326));
            return;
        }
        QCOMPARE(tray->frame(), QRectF(318, 243, 248, 326));

        capture(h);
        nextTurn();
        QCOMPARE(tray->frame(), QRectF(318, 85, 248, 484));
        // The refit was the controller's own move: the new capture's countdown runs.
        QCOMPARE(h.store->items().front()->autosaveState(), AutosaveState::scheduled());

        h.store->dismissItem(*h.store->items().back());
        h.store->dismissItem(*h.store->items().back());
        QCOMPARE(tray->frame(), QRectF(318, 401, 248, 168));
        h.store->dismissItem(*h.store->items().back());
        QVERIFY(!h.store->trayController());

        // The next tray starts parked again.
        capture(h);
        QCOMPARE(h.tray()->frame(), QRectF(18, 43, 248, 168));
    }

    // The window manager placing the window again (when it is shown after a capture, say) or
    // anyone else moving it is no move of the user's: nothing pauses, and the tray goes back to
    // its place, parked or where the user left it.
    void movesByOthersAreUndone()
    {
        TrayHarness h;
        capture(h, 2);
        CaptureTrayWindowController *tray = h.tray();
        nextTurn();
        tray->window().move(0, 0);
        tray->window().hide();
        tray->window().setGeometry(QRect(700, 20, 248, 326));
        tray->window().show();
        QVERIFY(QTest::qWaitFor([&] { return tray->frame() == QRectF(18, 43, 248, 326); }));
        QVERIFY(!tray->userMovedTray());
        for (const auto &item : h.store->items())
            QCOMPARE(item->autosaveState(), AutosaveState::scheduled());

        drag(tray->window(), QPoint(5, 60), QPoint(100, -100));
        nextTurn();
        QCOMPARE(tray->frame(), QRectF(118, 143, 248, 326));
        h.store->items().front()->setAutosaveState(AutosaveState::scheduled());
        tray->window().move(0, 0);
        QVERIFY(QTest::qWaitFor([&] { return tray->frame() == QRectF(118, 143, 248, 326); }));
        QCOMPARE(h.store->items().front()->autosaveState(), AutosaveState::scheduled());
    }

    // A panel that starts after the program, or changes, moves the visible area: the parked
    // tray follows it; a tray the user moved stays.
    void parkedTrayFollowsTheVisibleArea()
    {
        TrayHarness h;
        capture(h);
        CaptureTrayWindowController *tray = h.tray();
        nextTurn();
        h.platform.screenList[0].visibleFrame = QRectF(0, 40, 1440, 860);
        tray->visibleAreaChanged();
        QCOMPARE(tray->frame(), QRectF(18, 58, 248, 168));
        nextTurn();
        QCOMPARE(h.store->items().front()->autosaveState(), AutosaveState::scheduled());

        drag(tray->window(), QPoint(5, 60), QPoint(50, -50));
        nextTurn();
        QVERIFY(tray->userMovedTray());
        const QRectF moved = tray->frame();
        h.platform.screenList[0].visibleFrame = QRectF(0, 25, 1440, 875);
        tray->visibleAreaChanged();
        QCOMPARE(tray->frame(), moved);
    }

    void movesBeforeTheFirstTurnAndOwnMovesAreIgnored()
    {
        TrayHarness h(false);
        h.store->setItems({std::make_shared<CaptureItem>(solidImage({10, 10}, Qt::red))});
        int moves = 0;
        CaptureTrayWindowController tray(*h.store, [&] { ++moves; }, {});
        tray.showWindow();
        QVERIFY(!tray.hasCompletedInitialPlacement());
        tray.window().move(tray.window().pos() + QPoint(5, 5));
        QCOMPARE(moves, 0);
        nextTurn();
        QVERIFY(tray.hasCompletedInitialPlacement());

        auto items = h.store->items();
        items.append(std::make_shared<CaptureItem>(solidImage({10, 10}, Qt::red)));
        h.store->setItems(items);
        tray.refitWindow();
        QVERIFY(tray.isProgrammaticMove());
        QCOMPARE(moves, 0);
        nextTurn();
        QVERIFY(!tray.isProgrammaticMove());

        // Every step of a drag is a move of the user's.
        drag(tray.window(), QPoint(5, 60), QPoint(80, 40));
        QVERIFY(moves >= 2);
        QVERIFY(tray.userMovedTray());
    }

    // Without a compositing manager the corners are cut off by the window's shape and the
    // background is opaque; with one, the window is unshaped and its background see-through.
    void shapeFollowsTheCompositingManager()
    {
        TrayHarness h;
        h.platform.compositing = false;
        capture(h);
        FloatingPanel &window = h.tray()->window();
        QVERIFY(!window.isCompositing());
        const QRegion shape = window.mask();
        QVERIFY(!shape.contains(QPoint(0, 0)));
        QVERIFY(!shape.contains(QPoint(247, 167)));
        QVERIFY(shape.contains(QPoint(124, 84)));
        QVERIFY(shape.contains(QPoint(12, 0))); // the straight top edge starts past the corner
        QCOMPARE(qAlpha(rendered(h.tray()->view()).pixel(5, 84)), 255);

        h.platform.compositing = true;
        capture(h);
        QVERIFY(window.isCompositing());
        QVERIFY(window.mask().isEmpty());
        const QImage translucent = rendered(h.tray()->view());
        QVERIFY(qAlpha(translucent.pixel(5, 84)) < 255);
        QVERIFY(qAlpha(translucent.pixel(5, 84)) > 0);
        QCOMPARE(qAlpha(translucent.pixel(0, 0)), 0);
    }

    void pinnedPanelOpensCentredAndClosesOnEscape()
    {
        TrayHarness h;
        // 2880 x 1800 pixels at two pixels per point: 1440 x 900 points, shown at 520 x 325.
        QImage big = solidImage({2880, 1800}, Qt::darkGreen);
        big.setDevicePixelRatio(2);
        h.store->addCapture(big);
        h.store->addCapture(solidImage({300, 20}, Qt::darkRed));
        h.store->pinItem(*h.store->items().back());
        h.store->pinItem(*h.store->items().front());
        QCOMPARE(h.store->pinnedControllers().size(), size_t(2));
        auto *first = dynamic_cast<PinnedShotWindowController *>(h.store->pinnedControllers().at(0).get());
        auto *second = dynamic_cast<PinnedShotWindowController *>(h.store->pinnedControllers().at(1).get());
        QVERIFY(first && second);
        // Centred on the visible area (0, 25, 1440, 875): the global frame (460, 300, 520, 325).
        QCOMPARE(first->panel().geometry(), QRect(460, 275, 520, 325));
        // A strip is raised to 60 points and shown letterboxed, centred.
        QCOMPARE(second->panel().geometry().size(), QSize(300, 60));
        QCOMPARE(second->panel().view().imageRect(), QRectF(0, 20, 300, 20));
        QVERIFY(first->panel().isVisible());
        QVERIFY(!first->panel().windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));

        // Escape closes the panel it reaches; the other stays.
        QTest::keyClick(&second->panel(), Qt::Key_Escape);
        QVERIFY(!second->panel().isVisible());
        QCOMPARE(h.store->pinnedControllers().size(), size_t(1));
        QCOMPARE(h.store->pinnedControllers().front().get(), static_cast<PinnedShotController *>(first));
        QVERIFY(first->panel().isVisible());

        // Editing the capture afterwards does not reach the pin.
        const QImage pinned = first->panel().view().scaledImage();
        h.store->items().back()->setImage(solidImage({2880, 1800}, Qt::yellow));
        QCOMPARE(first->panel().view().scaledImage(), pinned);
    }

    // With a compositing manager the pinned panel's window holds the image's shadow, black at
    // 0.35 blurred by 24 points and 12 points down, around the image where it was placed; without
    // one the window is the image alone.
    void pinnedShadowNeedsACompositingManager_data()
    {
        QTest::addColumn<bool>("compositing");
        QTest::newRow("without a compositing manager") << false;
        QTest::newRow("with one") << true;
    }

    void pinnedShadowNeedsACompositingManager()
    {
        QFETCH(bool, compositing);
        TrayHarness h;
        h.platform.compositing = compositing;
        h.store->addCapture(solidImage({400, 300}, Qt::white));
        h.store->pinItem(*h.store->items().front());
        auto *pin = dynamic_cast<PinnedShotWindowController *>(h.store->pinnedControllers().front().get());
        PinnedShotPanel &panel = pin->panel();
        // The image is centred on the visible area (0, 25, 1440, 875) either way.
        const QRect image(520, 288, 400, 300);
        QCOMPARE(panel.view().geometry().translated(panel.pos()), image);
        if (!compositing) {
            QCOMPARE(panel.geometry(), image);
            return;
        }
        QCOMPARE(panel.geometry(), image.adjusted(-24, -12, 24, 36));
        const QImage drawn = rendered(panel);
        const QPoint below(24 + 200, 12 + 300 + 4); // just under the image
        QVERIFY(qAlpha(drawn.pixel(below)) > 40);
        QVERIFY(qRed(drawn.pixel(below)) < 8 && qGreen(drawn.pixel(below)) < 8);
        // Stronger below than above (it falls 12 points down), none in the far corners.
        QVERIFY(qAlpha(drawn.pixel(below)) > 2 * qAlpha(drawn.pixel(24 + 200, 12 - 10)));
        QVERIFY(qAlpha(drawn.pixel(0, 0)) <= 2);
        QCOMPARE(drawn.pixel(24 + 200, 12 + 150), qRgb(255, 255, 255));
    }

    // A pinned panel moves when its image is dragged, not when it is clicked.
    void pinnedPanelMovesOnlyWhenDragged()
    {
        TrayHarness h;
        h.store->addCapture(solidImage({400, 300}, Qt::darkBlue));
        h.store->pinItem(*h.store->items().front());
        auto *pin = dynamic_cast<PinnedShotWindowController *>(h.store->pinnedControllers().front().get());
        PinnedShotPanel &panel = pin->panel();
        const QRect placed = panel.geometry();
        drag(panel, QPoint(100, 150), QPoint(0, 0));
        QCOMPARE(panel.geometry(), placed);
        QVERIFY(!panel.isUserMoving());
        drag(panel, QPoint(100, 150), QPoint(-60, 90));
        QCOMPARE(panel.geometry(), placed.translated(-60, 90));
        QVERIFY(!panel.isUserMoving());
    }

    void pinnedCloseButtonFadesWithHover()
    {
        TrayHarness h;
        h.store->addCapture(solidImage({400, 300}, Qt::darkBlue));
        h.store->pinItem(*h.store->items().front());
        auto *pin = dynamic_cast<PinnedShotWindowController *>(h.store->pinnedControllers().front().get());
        PinnedShotView &view = pin->panel().view();
        HoverScaleButton &close = view.closeButton();
        QCOMPARE(close.contentOpacity(), 0.0);
        // Top-right corner, inset 8: the 22-point circle's centre is 19 points from both edges.
        QCOMPARE(close.mapTo(&view, close.circleCentre().toPoint()), QPoint(400 - 19, 19));

        QEnterEvent enter(QPointF(200, 150), QPointF(200, 150), QPointF(200, 150));
        QCoreApplication::sendEvent(&view, &enter);
        QVERIFY(view.hovering());
        QTRY_COMPARE(close.contentOpacity(), 1.0);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&view, &leave);
        QTRY_COMPARE(close.contentOpacity(), 0.0);

        QTest::mouseClick(&close, Qt::LeftButton, {}, close.circleCentre().toPoint());
        QVERIFY(h.store->pinnedControllers().empty());
    }
};

QTEST_MAIN(TrayWindowTest)
#include "tst_tray_window.moc"
