// The editor as a user meets it, on a private desktop with a panel and a tray host: the built
// program captures the screen, Edit on the capture's card in the tray opens "Annotate Capture",
// an arrow dragged with real pointer input lands on the canvas, and Ctrl+Return saves the
// capture with the arrow exactly where it was dragged, as the renderer draws it. Our own pattern
// window stands for the user's screen content, so the capture has known pixels.

#include "core/platform.h"
#include "editor/canvas_geometry.h"
#include "platform/x11/x11_platform.h"
#include "render/annotation_renderer.h"
#include "support/desktop.h"
#include "support/lumisnap_session.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>

using namespace lumisnap;
using namespace lumisnap::testing;

namespace {

QString number(double v)
{
    return QString::number(qRound(v));
}

// Where a card's Edit button is, from the tray window's top-left corner: the first of the four
// actions in the bar at the bottom of the first card.
constexpr QPoint kEditButton(10 + 28, 10 + 125);
// The editor's canvas within its window: right of the 240-point sidebar and its divider, below
// the 44-point hint bar and its divider.
constexpr QPoint kCanvasOrigin(241, 45);

} // namespace

class EditorEndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Platform> m_platform;
    std::unique_ptr<PatternWindow> m_pattern;

    // Waits until `rect` of the screen looks the same twice a quarter second apart.
    bool settled(const QRect &rect)
    {
        return waitUntilStill([&]() -> std::optional<QImage> {
            const auto now = m_platform->grabRootRect(rect);
            return now ? std::optional(*now) : std::nullopt;
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        auto platform = X11Platform::connect();
        QVERIFY(platform);
        m_platform = std::move(*platform);
        // The pattern covers the area above the panel once the panel has reserved it.
        QRect content;
        QVERIFY(waitUntil([&] { return !(content = areaAbovePanel(*m_platform)).isNull(); }));
        m_pattern = showPattern(*m_platform, pattern(content.size()), content);
        QVERIFY(m_pattern);
    }

    void dragAnArrowAndApply()
    {
        LumisnapSession session(QStringLiteral(LUMISNAP_EXECUTABLE));
        QVERIFY(session.startInstance());
        const QRect whole(QPoint(0, 0), m_platform->mainScreen()->rootGeometry.size());
        const QRect content = areaAbovePanel(*m_platform);

        // The screen as the capture will see it.
        xdotool({"mousemove", "640", "300"});
        const auto before = m_platform->grabRootRect(whole);
        QVERIFY(before);
        QCOMPARE(session.run({QStringLiteral("full")}).exitCode, 0);

        // Edit on the capture's card.
        std::optional<PlatformWindow> tray;
        QVERIFY(waitUntil([&] {
            return (tray = instanceWindow(*m_platform, session, QStringLiteral("Lumisnap"))).has_value();
        }));
        // The card's action bar stands still once the tray has opened (its countdown ring moves on).
        QVERIFY(settled(QRect(tray->bounds.topLeft() + QPoint(10, 10 + 102), QSize(228, 46))));
        const QPoint edit = tray->bounds.topLeft() + kEditButton;
        xdotool({"mousemove", QString::number(edit.x()), QString::number(edit.y()), "click", "1"});
        std::optional<PlatformWindow> editor;
        QVERIFY(waitUntil([&] {
            return (editor = instanceWindow(*m_platform, session, QStringLiteral("Annotate Capture")))
                .has_value();
        }));
        const QRect client = clientArea(editor->number);
        QCOMPARE(client.size(), QSize(980, 720));

        // Where the canvas shows the capture, as the editor lays it out.
        const QRect canvas(client.topLeft() + kCanvasOrigin,
                           client.size() - QSize(kCanvasOrigin.x(), kCanvasOrigin.y()));
        const QRectF unit(0, 0, 1, 1);
        const CanvasGeometry geometry =
            canvasGeometry(QSizeF(canvas.size()), QSizeF(whole.size()), unit, unit, 0, QSizeF(whole.size()));
        QVERIFY(settled(geometry.imageRect.toAlignedRect().translated(canvas.topLeft())));

        // Drag an arrow with real pointer input, then Ctrl+Return.
        const QPoint from = canvas.topLeft() + geometry.canvasPoint({0.2, 0.3}).toPoint();
        const QPoint to = canvas.topLeft() + geometry.canvasPoint({0.6, 0.55}).toPoint();
        xdotool({"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"});
        for (int step = 1; step <= 6; ++step) {
            const QPointF at = from + QPointF(to - from) * (step / 6.0);
            xdotool({"mousemove", number(at.x()), number(at.y())});
        }
        xdotool({"mouseup", "1"});
        xdotool({"key", "ctrl+Return"});

        const QStringList saved = session.waitForFiles(session.downloads(), 1);
        QCOMPARE(saved.size(), 1);
        QImage file;
        QVERIFY(waitUntil([&] {
            file = QImage(QDir(session.downloads()).filePath(saved.first()));
            return !file.isNull();
        }));

        // The capture with a red arrow from where the drag began to where it ended, exactly as
        // the renderer draws one.
        Annotation arrow;
        arrow.tool = AnnotationTool::arrow;
        arrow.start = geometry.normalized(QPointF(from - canvas.topLeft()));
        arrow.end = geometry.normalized(QPointF(to - canvas.topLeft()));
        const Expected<QImage> expected = renderAnnotations(pixelsOf(*before), {arrow});
        QVERIFY(expected);
        QCOMPARE(file.size(), whole.size());
        QVERIFY(pixelsOf(file).copy(content) == pixelsOf(*expected).copy(content));
        QVERIFY(pixelsOf(file).copy(content) != pixelsOf(*before).copy(content));
        // The editor stays open after Apply.
        QVERIFY(instanceWindow(*m_platform, session, QStringLiteral("Annotate Capture")));

        QCOMPARE(session.run({QStringLiteral("quit")}).exitCode, 0);
        QVERIFY(session.waitForInstanceToEnd());
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    EditorEndToEndTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_editor_e2e.moc"
