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

    // A move by someone other than the controller, after its first turn, is the user's: pending
    // autosaves pause, and from then on the tray keeps its top-left corner.
    void userMoveKeepsTheTopLeftCorner()
    {
        TrayHarness h;
        capture(h, 2);
        CaptureTrayWindowController *tray = h.tray();
        nextTurn();
        tray->window().move(tray->window().pos() + QPoint(300, -200));
        QVERIFY(tray->userMovedTray());
        for (const auto &item : h.store->items())
            QCOMPARE(item->autosaveState(), AutosaveState::pausedByMove());
        const QRectF moved = tray->frame();
        QCOMPARE(moved, QRectF(318, 243, 248, 326));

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

        tray.window().move(tray.window().pos() + QPoint(0, 40));
        tray.window().move(tray.window().pos() + QPoint(40, 0));
        QCOMPARE(moves, 2);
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
