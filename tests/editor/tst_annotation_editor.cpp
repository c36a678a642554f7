#include "editor/annotation_canvas_view.h"
#include "editor/annotation_editor_view.h"
#include "editor/annotation_sidebar_view.h"
#include "editor_test_support.h"
#include "render/annotation_renderer.h"

#include <QSignalSpy>
#include <QTest>

using namespace lumisnap;
using namespace lumisnap::testing;

namespace {

struct Editor {
    std::shared_ptr<CaptureItem> item = std::make_shared<CaptureItem>(editorCapture());
    QList<CaptureItem *> applied;
    QList<QString> errors;
    std::unique_ptr<AnnotationEditorView> view;

    Editor()
    {
        view = std::make_unique<AnnotationEditorView>(
            item, [this](CaptureItem &i) { applied << &i; },
            [this](const Error &e) { errors << e.message(); });
        view->resize(980, 720);
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
    }
    AnnotationEditorModel &model() { return view->model(); }
    AnnotationCanvasView *canvas() { return view->canvas(); }
    QString hint() { return view->hintBar()->text(); }
    QList<Annotation> marks() { return item->annotations(); }
    void select(AnnotationTool tool) { model().selectTool(tool); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : view.get();
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
    // Places a text mark with a click and waits for its field to take the keyboard.
    void placeText(QPointF at)
    {
        select(AnnotationTool::text);
        dragOnCapture(canvas(), at, at);
        QTRY_VERIFY(canvas()->textField()->hasFocus());
    }
};

// Where `image` differs clearly from `empty`, in columns `first` to `last`.
QRect inkBounds(const QImage &empty, const QImage &image, int first, int last)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = std::max(first, 0); x <= std::min(last, image.width() - 1); ++x) {
            if (colourDistance(empty.pixel(x, y), image.pixel(x, y)) > 80)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

Annotation mark(AnnotationTool tool, QPointF start, QPointF end)
{
    Annotation a;
    a.tool = tool;
    a.start = start;
    a.end = end;
    return a;
}

const QString kBlurNotice = QStringLiteral("Blur needs an area. Click and drag across the screenshot.");
const QString kPixelateNotice =
    QStringLiteral("Pixelate needs an area. Click and drag across the screenshot.");

} // namespace

class AnnotationEditorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Clicks, small and large drags per tool, drags from the margins: what each adds or says.
    void dragsAddMarksOrExplain_data()
    {
        QTest::addColumn<AnnotationTool>("tool");
        QTest::addColumn<QPointF>("from"); // fractions of the capture; outside 0...1 is the margin
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<bool>("adds");
        QTest::addColumn<QPointF>("end"); // of the added mark
        QTest::addColumn<QString>("notice");
        const QString none;
        QTest::newRow("arrow click") << AnnotationTool::arrow << QPointF(0.5, 0.5) << QPointF(0.5, 0.5)
                                     << false << QPointF() << none;
        QTest::newRow("arrow straight down a tenth")
            << AnnotationTool::arrow << QPointF(0.5, 0.4) << QPointF(0.5, 0.5) << true << QPointF(0.5, 0.5)
            << none;
        QTest::newRow("line under the minimum both ways")
            << AnnotationTool::line << QPointF(0.5, 0.5) << QPointF(0.504, 0.504) << false << QPointF()
            << none;
        QTest::newRow("rectangle") << AnnotationTool::rectangle << QPointF(0.2, 0.2) << QPointF(0.6, 0.7)
                                   << true << QPointF(0.6, 0.7) << none;
        QTest::newRow("ellipse drawn up and left") << AnnotationTool::ellipse << QPointF(0.8, 0.9)
                                                   << QPointF(0.3, 0.4) << true << QPointF(0.3, 0.4) << none;
        QTest::newRow("highlighter along a row") << AnnotationTool::highlighter << QPointF(0.1, 0.5)
                                                 << QPointF(0.9, 0.5) << true << QPointF(0.9, 0.5) << none;
        QTest::newRow("blur click") << AnnotationTool::blur << QPointF(0.5, 0.5) << QPointF(0.5, 0.5) << false
                                    << QPointF() << kBlurNotice;
        QTest::newRow("pixelate a fifth wide, too low")
            << AnnotationTool::pixelate << QPointF(0.2, 0.5) << QPointF(0.4, 0.503) << false << QPointF()
            << kPixelateNotice;
        QTest::newRow("pixelate an area") << AnnotationTool::pixelate << QPointF(0.2, 0.2)
                                          << QPointF(0.4, 0.3) << true << QPointF(0.4, 0.3) << none;
        QTest::newRow("from the margin onto the capture") << AnnotationTool::arrow << QPointF(-0.05, 0.5)
                                                          << QPointF(0.5, 0.5) << false << QPointF() << none;
        QTest::newRow("blur from the margin says nothing")
            << AnnotationTool::blur << QPointF(0.5, 1.04) << QPointF(0.5, 1.04) << false << QPointF() << none;
        QTest::newRow("ends past the edge, at the edge")
            << AnnotationTool::line << QPointF(0.5, 0.5) << QPointF(1.3, -0.2) << true << QPointF(1, 0)
            << none;
    }
    void dragsAddMarksOrExplain()
    {
        QFETCH(AnnotationTool, tool);
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(bool, adds);
        QFETCH(QString, notice);
        Editor editor;
        editor.select(tool);
        const QString hint = editor.hint();
        dragOnCapture(editor.canvas(), from, to);
        QCOMPARE(editor.marks().size(), adds ? 1 : 0);
        QVERIFY(!editor.model().draft());
        if (adds) {
            const Annotation added = editor.marks().first();
            QCOMPARE(added.tool, tool);
            QCOMPARE(added.color, AnnotationColor::red);
            QCOMPARE(added.width, StrokeWidth::medium);
            QVERIFY(std::abs(added.start.x() - from.x()) < 1e-9 &&
                    std::abs(added.start.y() - from.y()) < 1e-9);
            QFETCH(QPointF, end);
            QVERIFY2(std::abs(added.end.x() - end.x()) < 1e-9 && std::abs(added.end.y() - end.y()) < 1e-9,
                     qPrintable(QStringLiteral("end (%1, %2)").arg(added.end.x()).arg(added.end.y())));
            QVERIFY(editor.item->needsRender);
        }
        QCOMPARE(editor.hint(), notice.isEmpty() ? hint : notice);
    }

    // A notice lasts until the next press on the canvas or the next tool change.
    void noticesLastUntilTheNextDragOrTool()
    {
        Editor editor;
        editor.select(AnnotationTool::blur);
        dragOnCapture(editor.canvas(), {0.5, 0.5}, {0.5, 0.5});
        QCOMPARE(editor.hint(), kBlurNotice);
        sendMouse(editor.canvas(), QEvent::MouseButtonPress,
                  editor.canvas()->geometry().canvasPoint({0.2, 0.2}), Qt::LeftButton);
        QCOMPARE(editor.hint(), QStringLiteral("Drag across an area to blur it."));
        sendMouse(editor.canvas(), QEvent::MouseButtonRelease,
                  editor.canvas()->geometry().canvasPoint({0.2, 0.2}), Qt::NoButton);
        QCOMPARE(editor.hint(), kBlurNotice);
        editor.select(AnnotationTool::pixelate);
        QCOMPARE(editor.hint(), QStringLiteral("Drag across an area to pixelate it."));
    }

    // A text mark is placed by a click and kept only if its text is more than spaces.
    void textIsKeptOnlyWhenTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("ending"); // Qt::Key_Return, or 0 for a tool change
        QTest::addColumn<bool>("kept");
        QTest::newRow("nothing, Return") << QString() << int(Qt::Key_Return) << false;
        QTest::newRow("two letters, Return") << QStringLiteral("Hi") << int(Qt::Key_Return) << true;
        QTest::newRow("three spaces, Return") << QStringLiteral("   ") << int(Qt::Key_Return) << false;
        QTest::newRow("a word, tool change") << QStringLiteral("note") << 0 << true;
        QTest::newRow("nothing, tool change") << QString() << 0 << false;
    }
    void textIsKeptOnlyWhenTyped()
    {
        QFETCH(QString, typed);
        QFETCH(int, ending);
        QFETCH(bool, kept);
        Editor editor;
        editor.placeText({0.3, 0.4});
        QCOMPARE(editor.marks().size(), 1);
        QVERIFY(editor.model().editingTextID());
        QTest::keyClicks(editor.canvas()->textField(), typed);
        // Every keystroke is in the item at once.
        QCOMPARE(editor.marks().first().text, typed);
        if (ending)
            QTest::keyClick(editor.canvas()->textField(), Qt::Key(ending));
        else
            editor.select(AnnotationTool::arrow);
        QVERIFY(!editor.model().editingTextID());
        QVERIFY(!editor.canvas()->textField()->isVisible());
        QCOMPARE(editor.marks().size(), kept ? 1 : 0);
        if (kept)
            QCOMPARE(editor.marks().first().text, typed);
    }

    // The text being typed shows where the mark draws it: Return leaves it in place.
    void typedTextStaysWhenCommitted()
    {
        Editor editor;
        const QImage empty = editor.canvas()->grab().toImage();
        editor.placeText({0.3, 0.4});
        QTest::keyClicks(editor.canvas()->textField(), QStringLiteral("HEHEH"));
        const QImage typing = editor.canvas()->grab().toImage();
        editor.key(Qt::Key_Return);
        QVERIFY(!editor.canvas()->textField()->isVisible());
        const QImage committed = editor.canvas()->grab().toImage();

        const QRect drawn = inkBounds(empty, committed, 0, committed.width() - 1);
        QVERIFY(drawn.width() > 20);
        // Left of the caret, which follows the last letter while typing.
        const int first = drawn.left() - 10;
        const int last = drawn.center().x();
        const QRect before = inkBounds(empty, typing, first, last);
        const QRect after = inkBounds(empty, committed, first, last);
        const QString where = QStringLiteral("typed at %1,%2 %3x%4, drawn at %5,%6 %7x%8")
                                  .arg(before.x())
                                  .arg(before.y())
                                  .arg(before.width())
                                  .arg(before.height())
                                  .arg(after.x())
                                  .arg(after.y())
                                  .arg(after.width())
                                  .arg(after.height());
        QVERIFY2(std::abs(before.left() - after.left()) <= 1, qPrintable(where));
        QVERIFY2(std::abs(before.top() - after.top()) <= 1, qPrintable(where));
        QVERIFY2(std::abs(before.bottom() - after.bottom()) <= 1, qPrintable(where));
    }

    // While a text mark is typed, the canvas ignores clicks and drags.
    void typingIgnoresTheCanvas()
    {
        Editor editor;
        editor.placeText({0.3, 0.4});
        editor.model().setSelectedColor(AnnotationColor::blue); // the sidebar does not end typing
        dragOnCapture(editor.canvas(), {0.1, 0.1}, {0.8, 0.8});
        QCOMPARE(editor.marks().size(), 1);
        QVERIFY(editor.canvas()->textField()->hasFocus());
    }

    // Undo while an empty text mark is typed removes that mark and nothing else.
    void undoWhileTypingRemovesOnlyTheEmptyText()
    {
        Editor editor;
        editor.item->setAnnotations({mark(AnnotationTool::arrow, {0.1, 0.1}, {0.5, 0.5})});
        editor.placeText({0.6, 0.6});
        QCOMPARE(editor.marks().size(), 2);
        editor.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor.marks().size(), 1);
        QCOMPARE(editor.marks().first().tool, AnnotationTool::arrow);
    }

    // Steps number themselves; the hint names the next number; Ctrl+Z takes the last back.
    void stepsCountAndUndo()
    {
        Editor editor;
        editor.select(AnnotationTool::step);
        QCOMPARE(editor.hint(), QStringLiteral("Click to place number 1."));
        for (const QPointF at : {QPointF(0.2, 0.5), QPointF(0.5, 0.5), QPointF(0.8, 0.5)})
            dragOnCapture(editor.canvas(), at, at);
        QCOMPARE(editor.marks().size(), 3);
        QCOMPARE(editor.hint(), QStringLiteral("Click to place number 4."));
        editor.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor.marks().size(), 2);
        QCOMPARE(editor.hint(), QStringLiteral("Click to place number 3."));
        QCOMPARE(editor.view->sidebar()->state().canUndo, true);
        // The third badge is gone from the canvas, the second still drawn.
        const QImage shown = editor.canvas()->grab().toImage();
        const CanvasGeometry g = editor.canvas()->geometry();
        const QRgb red = color(AnnotationColor::red).rgb();
        QVERIFY(colourDistance(shown.pixel(g.canvasPoint({0.5, 0.5}).toPoint() + QPoint(0, 6)), red) < 40);
        QVERIFY(colourDistance(shown.pixel(g.canvasPoint({0.8, 0.5}).toPoint() + QPoint(0, 6)), red) > 100);
    }

    // Ctrl+Z does nothing without marks; Ctrl+Return applies and the editor stays.
    void keyboardUndoAndApply()
    {
        Editor editor;
        editor.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor.marks().size(), 0);
        QCOMPARE(editor.view->sidebar()->state().canUndo, false);
        editor.placeText({0.5, 0.5});
        QTest::keyClicks(editor.canvas()->textField(), QStringLiteral("ok"));
        editor.key(Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(editor.applied.size(), 1);
        QCOMPARE(editor.applied.first(), editor.item.get());
        QVERIFY(!editor.model().editingTextID()); // the text was committed first
        QCOMPARE(editor.marks().first().text, QStringLiteral("ok"));
        QVERIFY(editor.view->isVisible());
    }

    // The canvas draws each mark where it lies on the capture, with the export's geometry.
    void canvasDrawsMarksWhereTheyLie()
    {
        Editor editor;
        editor.item->setAnnotations({mark(AnnotationTool::line, {0.1, 0.9}, {0.9, 0.9})});
        const CanvasGeometry g = editor.canvas()->geometry();
        const QImage shown = editor.canvas()->grab().toImage();
        const QRgb red = color(AnnotationColor::red).rgb();
        QVERIFY(colourDistance(shown.pixel(g.canvasPoint({0.5, 0.9}).toPoint()), red) < 40);
        // The stroke is the export's width times the view scale: 0.0075 x 300 px = 2.25 px.
        const double halfWidth = 2.25 * g.viewScale / 2;
        QVERIFY(colourDistance(shown.pixel((g.canvasPoint({0.5, 0.9}) + QPointF(0, halfWidth + 2)).toPoint()),
                               red) > 100);
        // Under the marks: the capture (the green block at 0.3, 0.3).
        QVERIFY(colourDistance(shown.pixel(g.canvasPoint({0.3, 0.3}).toPoint()), qRgb(0, 160, 0)) < 8);
    }

    // A redaction being dragged shows only its outline; the preview is rendered once, at release.
    void redactionRendersOnceAtRelease()
    {
        Editor editor;
        editor.select(AnnotationTool::blur);
        QSignalSpy rendered(&editor.model().previewCache(), &AnnotationPreviewCache::rasterChanged);
        AnnotationCanvasView *canvas = editor.canvas();
        const CanvasGeometry g = canvas->geometry();
        sendMouse(canvas, QEvent::MouseButtonPress, g.canvasPoint({0.2, 0.15}), Qt::LeftButton);
        for (double t = 0.3; t <= 0.71; t += 0.1)
            sendMouse(canvas, QEvent::MouseMove, g.canvasPoint({t, t}), Qt::LeftButton);
        QCOMPARE(rendered.count(), 0);
        QVERIFY(editor.model().draft());
        const QImage dragging = canvas->grab().toImage();
        // Inside the outline the block is still sharp, only darkened by the outline's fill.
        const QRgb inside = dragging.pixel(g.canvasPoint({0.26, 0.21}).toPoint());
        QVERIFY(qGreen(inside) > 100 && qRed(inside) < 20);
        sendMouse(canvas, QEvent::MouseButtonRelease, g.canvasPoint({0.7, 0.7}), Qt::NoButton);
        QCOMPARE(rendered.count(), 1);
        QCOMPARE(editor.marks().size(), 1);
        // Now the block's edge is blurred, as the export shows it.
        const Expected<QImage> exported = renderAnnotations(editor.item->baseImage, editor.marks());
        QCOMPARE(editor.model().previewCache().raster()->image, *exported);
    }

    // With the background on, the raster is framed and the marks stay over the same content.
    void backgroundKeepsMarksOverTheirContent()
    {
        Editor editor;
        editor.item->setAnnotations({mark(AnnotationTool::arrow, {0.2, 0.75}, {0.6, 0.75})});
        const CanvasGeometry plain = editor.canvas()->geometry();
        editor.model().toggleBackground();
        QVERIFY(editor.item->usesGradientBackground());
        const CanvasGeometry framed = editor.canvas()->geometry();
        QVERIFY(framed.imageRect.contains(framed.sourceRect));
        QVERIFY(framed.sourceRect.width() < plain.sourceRect.width());
        QVERIFY(framed.contentCornerRadius > 0);
        const QImage shown = editor.canvas()->grab().toImage();
        const QRgb red = color(AnnotationColor::red).rgb();
        QVERIFY(colourDistance(shown.pixel(framed.canvasPoint({0.4, 0.75}).toPoint()), red) < 40);
        QVERIFY(colourDistance(shown.pixel(framed.canvasPoint({0.3, 0.3}).toPoint()), qRgb(0, 160, 0)) < 8);
        QVERIFY(colourDistance(shown.pixel(framed.canvasPoint({0.77, 0.72}).toPoint()), qRgb(200, 0, 200)) <
                8);
        // The border around the content shows the style's colours, not the capture.
        const QPointF border =
            (framed.imageRect.topLeft() + framed.contentRect.topLeft()) / 2 + QPointF(0, 40);
        QVERIFY(colourDistance(shown.pixel(border.toPoint()), qRgb(235, 238, 242)) > 30);
    }
};

QTEST_MAIN(AnnotationEditorTest)
#include "tst_annotation_editor.moc"
