// The drag on one overlay, the overlay's geometry, and what it draws, on the offscreen platform.

#include "selection/area_selection_geometry.h"
#include "selection/area_selection_view.h"
#include "selection/selection_overlay_layout.h"
#include "selection/selection_overlay_view.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>

using namespace lumisnap;
using namespace lumisnap::overlay;

Q_DECLARE_METATYPE(std::optional<QRectF>)

namespace QTest {
template <> char *toString(const std::optional<QRectF> &rect)
{
    return rect ? toString(*rect) : qstrdup("none");
}
template <> char *toString(const std::optional<QPointF> &point)
{
    return point ? toString(*point) : qstrdup("none");
}
} // namespace QTest

namespace {

const QSize viewSize(400, 300);
const QColor grey(120, 120, 120);
const QColor marked(0, 0, 255);

// A grey picture with a blue 3x3 block centred on `mark`.
QImage fixture(QSize size, QPoint mark)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(grey);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            image.setPixelColor(mark + QPoint(dx, dy), marked);
    return image;
}

void sendMouse(QWidget &widget, QEvent::Type type, QPointF position, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, position, widget.mapToGlobal(position), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

QColor dimmed(QColor c)
{
    const double keep = 1 - dimmingOpacity;
    return QColor(qRound(c.red() * keep), qRound(c.green() * keep), qRound(c.blue() * keep));
}

bool near(QColor a, QColor b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

int brightPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += QColor(image.pixel(x, y)).lightness() > 200;
    return count;
}

struct Outcome {
    std::optional<QRectF> selection;
    int cancels = 0;
};

// A view of viewSize whose callbacks are recorded into `outcome`.
std::unique_ptr<AreaSelectionView> recordingView(Outcome &outcome, std::optional<QString> instruction = {})
{
    const QImage image = fixture(viewSize, QPoint(200, 150));
    auto view = std::make_unique<AreaSelectionView>(image, image, std::move(instruction));
    view->resize(viewSize);
    view->onSelection = [&outcome](const QRectF &r) {
        outcome.selection = r;
    };
    view->onCancel = [&outcome] {
        ++outcome.cancels;
    };
    return view;
}

} // namespace

class AreaSelectionViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void drag_data();
    void drag();
    void releaseWithoutPressCancels();
    void keys();

    void badgePlacement_data();
    void badgePlacement();
    void badgeText_data();
    void badgeText();
    void loupePlacement_data();
    void loupePlacement();
    void loupeSample_data();
    void loupeSample();
    void readout();
    void regionForScrolling_data();
    void regionForScrolling();

    void drawsDimmingBadgeLoupeAndReadout();
    void zeroSizeSelectionDimsEverything();
    void instructionStaysInItsBox();
    void pointerMovesRepaintOnlyWhatChanged();
};

// --- The drag ---------------------------------------------------------------------------------

void AreaSelectionViewTest::drag_data()
{
    QTest::addColumn<QPointF>("press");
    QTest::addColumn<QPointF>("release");
    QTest::addColumn<std::optional<QRectF>>("selected"); // none: cancelled

    const auto r = [](double x, double y, double w, double h) {
        return std::optional<QRectF>(QRectF(x, y, w, h));
    };
    QTest::newRow("right and down") << QPointF(10, 20) << QPointF(110, 70) << r(10, 20, 100, 50);
    QTest::newRow("left and up") << QPointF(110, 70) << QPointF(10, 20) << r(10, 20, 100, 50);
    QTest::newRow("right and up") << QPointF(10, 70) << QPointF(110, 20) << r(10, 20, 100, 50);
    QTest::newRow("left and down") << QPointF(110, 20) << QPointF(10, 70) << r(10, 20, 100, 50);
    QTest::newRow("past the top-left corner") << QPointF(50, 40) << QPointF(-30, -70) << r(0, 0, 50, 40);
    QTest::newRow("past the bottom-right corner")
        << QPointF(350, 250) << QPointF(900, 700) << r(350, 250, 50, 50);
    QTest::newRow("press outside is clamped too")
        << QPointF(-20, 100) << QPointF(30, 130) << r(0, 100, 30, 30);
    QTest::newRow("5 x 5 selects") << QPointF(100, 100) << QPointF(105, 105) << r(100, 100, 5, 5);
    QTest::newRow("4 x 100 cancels") << QPointF(100, 100) << QPointF(104, 200) << std::optional<QRectF>();
    QTest::newRow("100 x 4 cancels") << QPointF(100, 100) << QPointF(200, 96) << std::optional<QRectF>();
    QTest::newRow("click cancels") << QPointF(100, 100) << QPointF(100, 100) << std::optional<QRectF>();
    QTest::newRow("thin at the edge cancels")
        << QPointF(398, 50) << QPointF(600, 150) << std::optional<QRectF>();
}

void AreaSelectionViewTest::drag()
{
    QFETCH(QPointF, press);
    QFETCH(QPointF, release);
    QFETCH(std::optional<QRectF>, selected);

    Outcome outcome;
    auto view = recordingView(outcome);
    view->show();
    sendMouse(*view, QEvent::MouseButtonPress, press, Qt::LeftButton);
    QCOMPARE(view->overlay()->selection(),
             std::optional(QRectF(clampToBounds(press, QRectF(view->rect())), QSizeF(0, 0))));
    const QPointF middle = (press + release) / 2;
    sendMouse(*view, QEvent::MouseMove, middle, Qt::LeftButton);
    sendMouse(*view, QEvent::MouseMove, release, Qt::LeftButton);
    // While dragging, the overlay shows what a release here would select, pointer clamped.
    const QRectF bounds(QPointF(0, 0), QSizeF(viewSize));
    QCOMPARE(view->overlay()->cursorPoint(), std::optional(clampToBounds(release, bounds)));
    QCOMPARE(view->overlay()->selection(),
             std::optional(dragRectangle(clampToBounds(press, bounds), clampToBounds(release, bounds))));
    sendMouse(*view, QEvent::MouseButtonRelease, release, Qt::NoButton);

    QCOMPARE(outcome.selection, selected);
    QCOMPARE(outcome.cancels, selected ? 0 : 1);
}

void AreaSelectionViewTest::releaseWithoutPressCancels()
{
    Outcome outcome;
    auto view = recordingView(outcome);
    view->show();
    sendMouse(*view, QEvent::MouseMove, QPointF(50, 50), Qt::LeftButton);
    sendMouse(*view, QEvent::MouseButtonRelease, QPointF(150, 150), Qt::NoButton);
    QCOMPARE(outcome.cancels, 1);
    QVERIFY(!outcome.selection);
}

void AreaSelectionViewTest::keys()
{
    Outcome outcome;
    auto view = recordingView(outcome);
    view->show();
    QTest::keyClick(view.get(), Qt::Key_A);
    QTest::keyClick(view.get(), Qt::Key_Return);
    QCOMPARE(outcome.cancels, 0);
    QTest::keyClick(view.get(), Qt::Key_Escape);
    QCOMPARE(outcome.cancels, 1);
    QVERIFY(!outcome.selection);
}

// --- Geometry ---------------------------------------------------------------------------------

void AreaSelectionViewTest::badgePlacement_data()
{
    QTest::addColumn<QRectF>("selection");
    QTest::addColumn<QSizeF>("view");
    QTest::addColumn<QRectF>("badge"); // for a text of 60 x 15: a badge of 80 x 27

    const QSizeF view(400, 300);
    QTest::newRow("centred below") << QRectF(100, 50, 100, 100) << view << QRectF(110, 158, 80, 27);
    // 150 + 8 + 27 = 185 would pass 300 - 4: the badge goes 8 above the selection.
    QTest::newRow("above near the bottom") << QRectF(100, 200, 100, 70) << view << QRectF(110, 165, 80, 27);
    QTest::newRow("just fits below") << QRectF(100, 100, 100, 161) << view << QRectF(110, 269, 80, 27);
    QTest::newRow("left edge") << QRectF(0, 50, 20, 20) << view << QRectF(4, 78, 80, 27);
    QTest::newRow("right edge") << QRectF(390, 50, 10, 20) << view << QRectF(316, 78, 80, 27);
    QTest::newRow("right margin wins")
        << QRectF(10, 10, 20, 20) << QSizeF(60, 300) << QRectF(-24, 38, 80, 27);
}

void AreaSelectionViewTest::badgePlacement()
{
    QFETCH(QRectF, selection);
    QFETCH(QSizeF, view);
    QFETCH(QRectF, badge);
    QCOMPARE(badgeRect(selection, QSizeF(60, 15), view), badge);
}

void AreaSelectionViewTest::badgeText_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << QSizeF(320, 200) << QStringLiteral("320 \u00D7 200");
    QTest::newRow("halves away from zero") << QSizeF(100.5, 99.5) << QStringLiteral("101 \u00D7 100");
    QTest::newRow("below half") << QSizeF(5.49, 1920.2) << QStringLiteral("5 \u00D7 1920");
}

void AreaSelectionViewTest::badgeText()
{
    QFETCH(QSizeF, size);
    QFETCH(QString, text);
    QCOMPARE(overlay::badgeText(size), text);
}

void AreaSelectionViewTest::loupePlacement_data()
{
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<QPointF>("origin");
    // A 400 x 300 view, y down: "above" is a smaller y.
    QTest::newRow("above right") << QPointF(200, 200) << QPointF(220, 64);
    QTest::newRow("50 from the right and the top: below left") << QPointF(350, 50) << QPointF(214, 70);
    QTest::newRow("right edge only") << QPointF(300, 200) << QPointF(164, 64);
    QTest::newRow("exactly fits on the right") << QPointF(264, 200) << QPointF(284, 64);
    QTest::newRow("left and bottom edges keep it above right") << QPointF(2, 298) << QPointF(22, 162);
    QTest::newRow("top edge only") << QPointF(100, 135) << QPointF(120, 155);
}

void AreaSelectionViewTest::loupePlacement()
{
    QFETCH(QPointF, pointer);
    QFETCH(QPointF, origin);
    QCOMPARE(loupeRect(pointer, QSizeF(400, 300)), QRectF(origin, QSizeF(116, 116)));
}

void AreaSelectionViewTest::loupeSample_data()
{
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QRect>("sample");
    QTest::newRow("1x on a pixel edge: 16") << QPointF(100, 100) << 1.0 << QRect(92, 92, 16, 16);
    QTest::newRow("1x inside a pixel: 15") << QPointF(100.25, 100.25) << 1.0 << QRect(93, 93, 15, 15);
    QTest::newRow("2x: 30") << QPointF(100, 100) << 2.0 << QRect(185, 185, 30, 30);
    QTest::newRow("2x: 29") << QPointF(100.25, 100.25) << 2.0 << QRect(186, 186, 29, 29);
    QTest::newRow("corner reaches past the bitmap") << QPointF(0, 0) << 1.0 << QRect(-8, -8, 16, 16);
}

void AreaSelectionViewTest::loupeSample()
{
    QFETCH(QPointF, pointer);
    QFETCH(double, scale);
    QFETCH(QRect, sample);
    QCOMPARE(loupeSampleRect(pointer, scale), sample);
}

void AreaSelectionViewTest::readout()
{
    QCOMPARE(readoutText(0, 0, 255), QStringLiteral("#0000FF"));
    QCOMPARE(readoutText(51, 133, 255), QStringLiteral("#3385FF"));
    QCOMPARE(readoutText(10, 171, 0), QStringLiteral("#0AAB00"));

    const QSize bitmap(800, 600);
    QCOMPARE(readoutPixel(QPointF(0, 0), bitmap), std::optional(QPoint(0, 0)));
    QCOMPARE(readoutPixel(QPointF(800, 600), bitmap), std::optional(QPoint(799, 599)));
    QCOMPARE(readoutPixel(QPointF(-3, 1000), bitmap), std::optional(QPoint(0, 599)));
    QCOMPARE(readoutPixel(QPointF(10.5, 20.49), bitmap), std::optional(QPoint(11, 20)));
    QCOMPARE(readoutPixel(QPointF(1, 1), QSize(0, 0)), std::nullopt);
    QCOMPARE(pixelsPerPoint(2880, 1440), 2.0);
    QCOMPARE(pixelsPerPoint(2880, 0), 1.0);
}

void AreaSelectionViewTest::regionForScrolling_data()
{
    QTest::addColumn<QRectF>("selection");
    QTest::addColumn<QRectF>("region");
    // Global space, y up; the screen is 1440 x 900 at (0, 0).
    QTest::newRow("whole points outwards") << QRectF(10.5, 20.25, 100.2, 50.5) << QRectF(10, 20, 101, 51);
    QTest::newRow("cut to the screen") << QRectF(1400.5, 850.5, 100, 100) << QRectF(1400, 850, 40, 50);
    QTest::newRow("negative size standardised") << QRectF(110, 70, -100, -50) << QRectF(10, 20, 100, 50);
}

void AreaSelectionViewTest::regionForScrolling()
{
    QFETCH(QRectF, selection);
    QFETCH(QRectF, region);
    QCOMPARE(selectedRegion(selection, QRectF(0, 0, 1440, 900)), region);
}

// --- Drawing ----------------------------------------------------------------------------------

void AreaSelectionViewTest::drawsDimmingBadgeLoupeAndReadout()
{
    Outcome outcome;
    auto view = recordingView(outcome);
    const QRectF selection(40, 40, 120, 80);
    const QPointF pointer(200, 150); // over the blue block
    view->overlay()->setState(pointer, selection);
    const QImage shot = view->grab().toImage();
    const OverlayFrame parts = view->overlay()->frame();

    // Dimmed outside the selection, untouched inside.
    QVERIFY(near(shot.pixelColor(300, 280), dimmed(grey)));
    QVERIFY(near(shot.pixelColor(100, 80), grey));

    // The badge: 8 below the selection, centred, a dark fill inside an accent border.
    const QFontMetricsF badgeMetrics(SelectionOverlayView::badgeFont());
    const QString badge = overlay::badgeText(selection.size());
    QCOMPARE(parts.badge.size(),
             QSizeF(badgeMetrics.horizontalAdvance(badge) + 20, badgeMetrics.height() + 12));
    QCOMPARE(parts.badge.top(), selection.bottom() + 8);
    QCOMPARE(parts.badge.center().x(), selection.center().x());
    const QColor badgeFill = shot.pixelColor(int(parts.badge.left()) + 5, int(parts.badge.center().y()));
    QVERIFY2(badgeFill.lightness() < 30, qPrintable(badgeFill.name()));
    QVERIFY(near(shot.pixelColor(int(parts.badge.left()) - 3, int(parts.badge.center().y())), dimmed(grey)));
    QVERIFY(brightPixels(shot, parts.badge.adjusted(10, 6, -10, -6).toRect()) > 20); // the white text

    // The brackets: thick accent along the edges near each corner, only the thin border mid-edge.
    const QColor bracket = shot.pixelColor(int(selection.left()) + 5, int(selection.top()));
    QVERIFY2(bracket.blue() > 200 && bracket.red() < 100, qPrintable(bracket.name()));
    const QColor midEdgeInside = shot.pixelColor(int(selection.center().x()), int(selection.top()) + 2);
    QVERIFY(near(midEdgeInside, grey));

    // The loupe: above right of the pointer, the blue pixel magnified in its middle, grey around
    // it, the picture outside its circle.
    QCOMPARE(parts.loupe, QRectF(220, 14, 116, 116));
    const QPoint centre = parts.loupe.center().toPoint();
    QVERIFY(near(shot.pixelColor(centre + QPoint(1, 1)), marked, 8));
    QVERIFY(near(shot.pixelColor(centre + QPoint(30, 0)), grey, 8));
    QVERIFY(near(shot.pixelColor(parts.loupe.topLeft().toPoint() + QPoint(3, 3)), dimmed(grey)));

    // The readout: 4 below the loupe, a swatch of the pixel's colour, white text, dark fill.
    const QFontMetricsF readoutMetrics(SelectionOverlayView::readoutFont());
    QCOMPARE(parts.readout,
             QRectF(parts.loupe.center().x() - (readoutMetrics.horizontalAdvance("#0000FF") + 16) / 2,
                    parts.loupe.bottom() + 4, readoutMetrics.horizontalAdvance("#0000FF") + 16, 18));
    QVERIFY(near(shot.pixelColor(QPointF(parts.readout.left() + 8, parts.readout.center().y()).toPoint()),
                 marked, 30));
    QVERIFY(
        shot.pixelColor(QPointF(parts.readout.left() + 14, parts.readout.top() + 3).toPoint()).lightness() <
        40);
    QVERIFY(brightPixels(shot, parts.readout.adjusted(16, 0, 0, 0).toRect()) > 10);

    // The crosshair runs through the pointer across the whole screen.
    const QColor crosshair = shot.pixelColor(5, int(pointer.y()));
    QVERIFY2(crosshair.blue() > dimmed(grey).blue() + 30, qPrintable(crosshair.name()));
}

void AreaSelectionViewTest::zeroSizeSelectionDimsEverything()
{
    Outcome outcome;
    auto view = recordingView(outcome);
    view->overlay()->setState(std::nullopt, QRectF(100, 100, 0, 0));
    QVERIFY(view->overlay()->frame().badge.isEmpty());
    const QImage shot = view->grab().toImage();
    for (const QPoint p : {QPoint(100, 100), QPoint(101, 101), QPoint(99, 99), QPoint(100, 112)})
        QVERIFY(near(shot.pixelColor(p), dimmed(grey)));
}

void AreaSelectionViewTest::instructionStaysInItsBox()
{
    const QString text = QStringLiteral("Select only the scrolling content. Leave fixed headers and sidebars "
                                        "outside. Escape cancels. ")
                             .repeated(4);
    Outcome outcome;
    auto with = recordingView(outcome, text);
    auto without = recordingView(outcome);
    const QImage shot = with->grab().toImage();
    const QImage plain = without->grab().toImage();

    const QRect box = instructionRect(QSizeF(viewSize)).toRect();
    QCOMPARE(box, QRect(24, 35, viewSize.width() - 48, 45));
    QVERIFY(brightPixels(shot, box) > 200);
    // Wrapped within the side margins and cut off below the box.
    QCOMPARE(brightPixels(shot, QRect(0, 0, viewSize.width(), 35)), 0);
    QCOMPARE(brightPixels(shot, QRect(0, 80, viewSize.width(), viewSize.height() - 80)), 0);
    QCOMPARE(brightPixels(shot, QRect(0, 0, 24, viewSize.height())), 0);
    QCOMPARE(brightPixels(shot, QRect(viewSize.width() - 24, 0, 24, viewSize.height())), 0);
    QCOMPARE(brightPixels(plain, plain.rect()), 0);
}

// Paint regions the overlay receives.
class PaintRecorder : public QObject {
public:
    QList<QRegion> regions;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent *>(event)->region());
        return false;
    }
};

void AreaSelectionViewTest::pointerMovesRepaintOnlyWhatChanged()
{
    Outcome outcome;
    auto view = recordingView(outcome);
    view->move(0, 0);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    PaintRecorder recorder;
    view->overlay()->installEventFilter(&recorder);

    sendMouse(*view, QEvent::MouseMove, QPointF(150, 180), Qt::NoButton);
    const QRectF oldLoupe = view->overlay()->frame().loupe;
    QTRY_VERIFY(!recorder.regions.isEmpty());
    recorder.regions.clear();

    sendMouse(*view, QEvent::MouseMove, QPointF(160, 185), Qt::NoButton);
    const QRectF newLoupe = view->overlay()->frame().loupe;
    QTRY_VERIFY(!recorder.regions.isEmpty());
    QRegion painted;
    for (const QRegion &r : recorder.regions)
        painted += r;
    QVERIFY(QRegion(oldLoupe.toRect()).subtracted(painted).isEmpty());
    QVERIFY(QRegion(newLoupe.toRect()).subtracted(painted).isEmpty());
    qint64 area = 0;
    for (const QRect &r : painted)
        area += qint64(r.width()) * r.height();
    QVERIFY2(area < viewSize.width() * viewSize.height() / 3, qPrintable(QString::number(area)));

    // Drag a selection around; what is on screen then equals a full repaint.
    sendMouse(*view, QEvent::MouseButtonPress, QPointF(300, 250), Qt::LeftButton);
    for (const QPointF p :
         {QPointF(250, 200), QPointF(120, 90), QPointF(200, 140), QPointF(60, 260), QPointF(310, 255)})
        sendMouse(*view, QEvent::MouseMove, p, Qt::LeftButton);
    QTest::qWait(0);
    QCoreApplication::processEvents();
    const QImage onScreen =
        view->screen()->grabWindow(view->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage full = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(onScreen.size(), full.size());
    QVERIFY(onScreen == full);
}

QTEST_MAIN(AreaSelectionViewTest)
#include "tst_area_selection_view.moc"
