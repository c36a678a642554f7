// Pictures of the editor window for the README, in the light and the dark palette:
//   scripts/with-desktop -- build/tests/editor/editor_screenshots docs [--compositor]
// Every kind of mark on a desktop-like capture with the background off and on, the style palette
// open beside its picker, a text mark being typed and a blur being dragged. With --compositor,
// picom runs while the pictures are taken (and "-compositor" ends their names).

#include "editor/annotation_canvas_view.h"
#include "editor/annotation_sidebar_view.h"
#include "editor/annotation_window_controller.h"
#include "editor/background_style_picker.h"
#include "editor_test_support.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>

using namespace lumisnap;
using namespace lumisnap::testing;

namespace {

// A window of a text editor on a desktop, with a sign-in form whose details the marks hide.
QImage desktopCapture()
{
    QImage image(1600, 1000, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 1600, 1000);
    sky.setColorAt(0, QColor(70, 110, 160));
    sky.setColorAt(1, QColor(150, 90, 140));
    p.fillRect(image.rect(), sky);
    const QRect window(120, 90, 1360, 820);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 250, 252));
    p.drawRoundedRect(window, 12, 12);
    p.setBrush(QColor(232, 233, 238));
    p.drawRoundedRect(QRect(window.topLeft(), QSize(window.width(), 56)), 12, 12);
    p.fillRect(QRect(window.left(), window.top() + 40, window.width(), 16), QColor(232, 233, 238));
    for (int i = 0; i < 3; ++i) {
        p.setBrush(QList<QColor>{QColor(255, 95, 86), QColor(255, 189, 46), QColor(39, 201, 63)}[i]);
        p.drawEllipse(QPointF(window.left() + 28 + i * 24, window.top() + 28), 8, 8);
    }
    QFont font;
    font.setPixelSize(22);
    p.setFont(font);
    p.setPen(QColor(60, 60, 70));
    p.drawText(QRect(window.left(), window.top(), window.width(), 56), Qt::AlignCenter,
               QStringLiteral("Account settings"));
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(30, 30, 40));
    p.drawText(QPoint(200, 220), QStringLiteral("Sign in to continue"));
    font.setBold(false);
    font.setPixelSize(22);
    p.setFont(font);
    const QStringList labels{QStringLiteral("Email"), QStringLiteral("Password"),
                             QStringLiteral("Card number")};
    const QStringList values{QStringLiteral("ada.lovelace@example.org"),
                             QStringLiteral("correct horse battery"), QStringLiteral("4929 1234 5678 9012")};
    for (int i = 0; i < 3; ++i) {
        const int y = 290 + i * 110;
        p.setPen(QColor(90, 90, 100));
        p.drawText(QPoint(200, y), labels[i]);
        p.setPen(QPen(QColor(200, 200, 210), 2));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRect(200, y + 14, 620, 52), 8, 8);
        p.setPen(QColor(20, 20, 30));
        p.drawText(QRect(220, y + 14, 600, 52), Qt::AlignVCenter, values[i]);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 120, 240));
    p.drawRoundedRect(QRect(200, 640, 240, 60), 10, 10);
    p.setPen(Qt::white);
    p.drawText(QRect(200, 640, 240, 60), Qt::AlignCenter, QStringLiteral("Continue"));
    // A photo-like picture on the right.
    for (int y = 180; y < 760; ++y)
        for (int x = 920; x < 1400; ++x)
            image.setPixel(x, y, qRgb((x * 3 + y) / 9 % 256, (y * 2) / 7 % 256, (x + 2 * y) / 11 % 256));
    p.setPen(QColor(90, 90, 100));
    p.drawText(QRect(920, 780, 480, 40), Qt::AlignCenter, QStringLiteral("Profile picture"));
    return image;
}

Annotation mark(AnnotationTool tool, QPointF start, QPointF end, AnnotationColor colour, QString text = {})
{
    Annotation a;
    a.tool = tool;
    a.start = start;
    a.end = end;
    a.color = colour;
    a.text = std::move(text);
    return a;
}

QList<Annotation> everyKindOfMark()
{
    return {mark(AnnotationTool::pixelate, {0.125, 0.414}, {0.5125, 0.466}, AnnotationColor::red),
            mark(AnnotationTool::blur, {0.125, 0.524}, {0.5125, 0.576}, AnnotationColor::red),
            mark(AnnotationTool::ellipse, {0.11, 0.285}, {0.53, 0.375}, AnnotationColor::blue),
            mark(AnnotationTool::rectangle, {0.115, 0.625}, {0.285, 0.715}, AnnotationColor::green),
            mark(AnnotationTool::arrow, {0.40, 0.80}, {0.29, 0.70}, AnnotationColor::red),
            mark(AnnotationTool::highlighter, {0.125, 0.21}, {0.355, 0.21}, AnnotationColor::yellow),
            mark(AnnotationTool::text, {0.41, 0.78}, {0.41, 0.78}, AnnotationColor::red,
                 QStringLiteral("Press here")),
            mark(AnnotationTool::line, {0.58, 0.80}, {0.87, 0.80}, AnnotationColor::purple),
            mark(AnnotationTool::step, {0.095, 0.33}, {0.095, 0.33}, AnnotationColor::orange),
            mark(AnnotationTool::step, {0.095, 0.44}, {0.095, 0.44}, AnnotationColor::orange),
            mark(AnnotationTool::step, {0.095, 0.55}, {0.095, 0.55}, AnnotationColor::orange)};
}

// The screen under the window and what floats over it, as the user sees it.
QImage screenArea(const QRect &area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const ScreenshotOptions options = ScreenshotOptions::fromArguments(app.arguments());
    const QDir &dir = options.dir;
    const Compositor compositor(options.compositor);
    const QString suffix = options.compositor ? QStringLiteral("-compositor.png") : QStringLiteral(".png");
    for (const auto &[scheme, palette] : lightAndDark()) {
        QApplication::setPalette(palette);
        auto item = std::make_shared<CaptureItem>(desktopCapture());
        item->setAnnotations(everyKindOfMark());
        AnnotationEditorWindow window(item, {}, {}, {});
        window.move(40, 40);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        AnnotationEditorView &editor = *window.editor();
        QTest::qWait(300);
        savePicture(window.grab().toImage(), dir, QStringLiteral("editor-%1").arg(scheme) + suffix);

        editor.model().toggleBackground();
        editor.model().setBackgroundStyle(CaptureBackgroundStyle::sunset);
        QTest::qWait(300);
        savePicture(window.grab().toImage(), dir,
                    QStringLiteral("editor-background-%1").arg(scheme) + suffix);

        // The style palette beside its picker, taken from the screen with the window under it.
        editor.sidebar()->picker()->click();
        QTest::qWait(400);
        const QRect popover = editor.sidebar()->picker()->popover()->frameGeometry();
        const QRect area = window.frameGeometry().united(popover).adjusted(-10, -10, 10, 10);
        savePicture(screenArea(area), dir, QStringLiteral("editor-style-palette-%1").arg(scheme) + suffix);
        editor.sidebar()->picker()->popover()->close();

        // A text mark being typed, then a blur being dragged: only its outline shows.
        editor.model().toggleBackground();
        AnnotationCanvasView *canvas = editor.canvas();
        editor.model().selectTool(AnnotationTool::text);
        dragOnCapture(canvas, {0.6, 0.86}, {0.6, 0.86});
        QTest::qWait(100);
        QTest::keyClicks(canvas->textField(), QStringLiteral("New pictur"));
        QTest::qWait(100);
        savePicture(window.grab().toImage(), dir, QStringLiteral("editor-typing-%1").arg(scheme) + suffix);
        editor.model().selectTool(AnnotationTool::blur);
        const CanvasGeometry g = canvas->geometry();
        sendMouse(canvas, QEvent::MouseButtonPress, g.canvasPoint({0.125, 0.304}), Qt::LeftButton);
        sendMouse(canvas, QEvent::MouseMove, g.canvasPoint({0.4, 0.33}), Qt::LeftButton);
        sendMouse(canvas, QEvent::MouseMove, g.canvasPoint({0.5125, 0.356}), Qt::LeftButton);
        QTest::qWait(100);
        savePicture(window.grab().toImage(), dir, QStringLiteral("editor-blur-drag-%1").arg(scheme) + suffix);
        sendMouse(canvas, QEvent::MouseButtonRelease, g.canvasPoint({0.5125, 0.356}), Qt::NoButton);
        window.close();
    }
    return 0;
}
