// Where the highlight's outline, label and text go on a screen's view.

#include "selection/window_highlight.h"

#include <QTest>

using namespace lumisnap;

class WindowHighlightTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layout_data()
    {
        QTest::addColumn<QRectF>("frame");  // the screen, global space
        QTest::addColumn<QRectF>("bounds"); // the window, global space
        QTest::addColumn<QSizeF>("textSize");
        QTest::addColumn<QRectF>("window"); // expected, view coordinates (y down)
        QTest::addColumn<QRectF>("label");
        QTest::addColumn<QRectF>("text");

        const QRectF primary(0, 0, 1440, 900);
        QTest::newRow("label 8 inside the top-left corner")
            << primary << QRectF(100, 550, 400, 300) << QSizeF(100, 15) << QRectF(100, 50, 400, 300)
            << QRectF(108, 58, 120, 25) << QRectF(118, 63, 100, 15);
        // 50 points tall, label 40 tall: 8 + 40 + 8 > 50, so the label keeps 8 above the bottom.
        QTest::newRow("short window: label 8 above the bottom edge")
            << primary << QRectF(100, 550, 400, 50) << QSizeF(100, 30) << QRectF(100, 300, 400, 50)
            << QRectF(108, 302, 120, 40) << QRectF(118, 307, 100, 30);
        QTest::newRow("exactly tall enough: label at the top")
            << primary << QRectF(100, 550, 400, 56) << QSizeF(100, 30) << QRectF(100, 294, 400, 56)
            << QRectF(108, 302, 120, 40) << QRectF(118, 307, 100, 30);
        // The text is clipped to the window less the margins; the label pads what is left.
        QTest::newRow("long title: text as wide as the window less the margins")
            << primary << QRectF(100, 550, 200, 300) << QSizeF(1000, 15) << QRectF(100, 50, 200, 300)
            << QRectF(108, 58, 204, 25) << QRectF(118, 63, 184, 15);
        QTest::newRow("title just fitting")
            << primary << QRectF(100, 550, 200, 300) << QSizeF(184, 15) << QRectF(100, 50, 200, 300)
            << QRectF(108, 58, 204, 25) << QRectF(118, 63, 184, 15);
        QTest::newRow("41-point window: 25 points of text")
            << primary << QRectF(100, 550, 41, 300) << QSizeF(100, 15) << QRectF(100, 50, 41, 300)
            << QRectF(108, 58, 45, 25) << QRectF(118, 63, 25, 15);
        QTest::newRow("screen left of the primary, top higher")
            << QRectF(-1920, -100, 1920, 1200) << QRectF(-1800, 420, 800, 600) << QSizeF(50, 15)
            << QRectF(120, 80, 800, 600) << QRectF(128, 88, 70, 25) << QRectF(138, 93, 50, 15);
        QTest::newRow("window reaching past the screen's left edge")
            << primary << QRectF(-50, 550, 400, 300) << QSizeF(100, 15) << QRectF(-50, 50, 400, 300)
            << QRectF(-42, 58, 120, 25) << QRectF(-32, 63, 100, 15);
    }

    void layout()
    {
        QFETCH(QRectF, frame);
        QFETCH(QRectF, bounds);
        QFETCH(QSizeF, textSize);
        QFETCH(QRectF, window);
        QFETCH(QRectF, label);
        QFETCH(QRectF, text);
        const WindowHighlightLayout layout = layoutWindowHighlight(bounds, frame, textSize);
        QCOMPARE(layout.window, window);
        QCOMPARE(layout.outline, window.adjusted(1.5, 1.5, -1.5, -1.5));
        QCOMPARE(layout.label, label);
        QCOMPARE(layout.text, text);
    }

    void labelText()
    {
        WindowInfo window{1, QStringLiteral("xterm"), QStringLiteral("~/src"), QRectF(0, 0, 100, 100)};
        QCOMPARE(windowLabelText(window), QStringLiteral("~/src"));
        window.title.clear();
        QCOMPARE(windowLabelText(window), QStringLiteral("xterm"));
    }
};

QTEST_GUILESS_MAIN(WindowHighlightTest)
#include "tst_window_highlight.moc"
