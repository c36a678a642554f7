// The scrolling capture's windows on a real desktop (one 1280x800 screen, openbox): the panel's
// frame, its title bar buttons and its place, and the outline that lets every click through.

#include "core/screen_space.h"
#include "platform/x11/x11_platform.h"
#include "scripted_scroll_driver.h"
#include "scrolling/scrolling_capture_window_controller.h"
#include "support/desktop.h"
#include "textured_page.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>

using namespace lumisnap;
using namespace lumisnap::testing;

namespace {

constexpr int waitMs = 10000;
const QRect screenRoot(0, 0, 1280, 800);
// The region, in root pixels: on the left half, so that the panel takes the top-right corner.
const QRect regionRoot(200, 200, 300, 200);

// A plain window of ours under the region that counts the wheel events it receives.
class WheelCounter : public QWidget {
public:
    WheelCounter() : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(250, 250, 250));
        setPalette(p);
        setAutoFillBackground(true);
    }
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        ++wheels;
        event->accept();
    }
};

template <typename T> using Owned = std::unique_ptr<T, decltype(&std::free)>;

// A connection of the test's own, to look at properties and shapes as a window manager does.
class Look {
public:
    Look() : m_c(xcb_connect(nullptr, nullptr))
    {
        Owned<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(m_c, xcb_xfixes_query_version(m_c, 2, 0), nullptr), &std::free);
    }
    ~Look() { xcb_disconnect(m_c); }

    xcb_atom_t atom(const char *name) const
    {
        Owned<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : XCB_NONE;
    }

    QList<xcb_atom_t> atoms(xcb_window_t window, const char *property) const
    {
        Owned<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(
                m_c, xcb_get_property(m_c, 0, window, atom(property), XCB_ATOM_ATOM, 0, 64), nullptr),
            &std::free);
        QList<xcb_atom_t> list;
        if (reply && reply->format == 32) {
            const auto *values = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
            for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i)
                list.append(values[i]);
        }
        return list;
    }

    // The rectangles of the window's input shape, relative to the window.
    QList<QRect> inputShape(xcb_window_t window) const
    {
        const xcb_xfixes_region_t region = xcb_generate_id(m_c);
        xcb_xfixes_create_region_from_window(m_c, region, window, XCB_SHAPE_SK_INPUT);
        Owned<xcb_xfixes_fetch_region_reply_t> reply(
            xcb_xfixes_fetch_region_reply(m_c, xcb_xfixes_fetch_region(m_c, region), nullptr), &std::free);
        xcb_xfixes_destroy_region(m_c, region);
        QList<QRect> rects;
        if (reply) {
            const xcb_rectangle_t *r = xcb_xfixes_fetch_region_rectangles(reply.get());
            for (int i = 0; i < xcb_xfixes_fetch_region_rectangles_length(reply.get()); ++i)
                rects.append(QRect(r[i].x, r[i].y, r[i].width, r[i].height));
        }
        return rects;
    }

private:
    xcb_connection_t *m_c;
};

} // namespace

class ScrollingWindowsX11Test : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<Platform> m_platform;

    std::optional<PlatformWindow> listed(quint32 number) const
    {
        for (const PlatformWindow &w : m_platform->windows()) {
            if (w.number == number)
                return w;
        }
        return std::nullopt;
    }

private Q_SLOTS:
    void initTestCase()
    {
        auto platform = X11Platform::connect();
        QVERIFY(platform);
        m_platform = std::move(*platform);
        QCOMPARE(m_platform->mainScreen()->rootGeometry, screenRoot);
    }

    void windows()
    {
        WheelCounter below;
        below.setGeometry(regionRoot.adjusted(-100, -100, 100, 100));
        below.show();
        QVERIFY(QTest::qWaitForWindowExposed(&below));

        auto scripted = std::make_unique<ScriptedScrollDriver>();
        scripted->page = texturedRows(regionRoot.width(), 0, 600, 3);
        scripted->viewportHeight = regionRoot.height();
        ScrollingCaptureRequest request;
        request.firstImage = scripted->frameAt(0);
        request.rect = GlobalSpace(screenRoot, 1.0).toGlobal(QRectF(regionRoot));
        request.onEnd = [](std::optional<QImage>) {
        };
        auto created =
            ScrollingCaptureWindowController::create(std::move(request), std::move(scripted), *m_platform);
        QVERIFY(created);
        const std::unique_ptr<ScrollingCaptureWindowController> controller = std::move(*created);
        // Placed with the window manager's frame before it is shown.
        const QRectF placed = controller->panelFrame();
        QVERIFY(placed.height() > 340 + 10); // a title bar
        controller->showWindow();
        QWidget &panel = controller->panel();
        const quint32 panelNumber = quint32(panel.winId());
        QTRY_VERIFY_WITH_TIMEOUT(listed(panelNumber).has_value(), waitMs);

        // The frame as the window manager put it: the size it was placed with, 12 pixels from
        // the screen's top-right corner.
        const QRect frame = listed(panelNumber)->bounds;
        QCOMPARE(QSizeF(frame.size()), placed.size());
        QCOMPARE(frame.top(), 12);
        QCOMPARE(frame.right() + 1, screenRoot.width() - 12);

        // A title and a close button only.
        Look look;
        const QList<xcb_atom_t> actions = look.atoms(panelNumber, "_NET_WM_ALLOWED_ACTIONS");
        QVERIFY(actions.contains(look.atom("_NET_WM_ACTION_CLOSE")));
        QVERIFY(actions.contains(look.atom("_NET_WM_ACTION_MOVE")));
        for (const char *name : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                 "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_FULLSCREEN"})
            QVERIFY2(!actions.contains(look.atom(name)), name);

        // The outline takes no input anywhere: a wheel click on one of its dashes reaches the
        // window below.
        ScrollingOutlineWindow &outline = controller->outline();
        QVERIFY(QTest::qWaitForWindowExposed(&outline));
        QCOMPARE(look.inputShape(quint32(outline.winId())), QList<QRect>());
        const QPoint onDash = regionRoot.topLeft() + QPoint(0, -2); // the top edge's first dash
        const auto dashShown = [&] {
            const Expected<QImage> pixel = m_platform->grabRootRect(QRect(onDash, QSize(1, 1)));
            return pixel && pixelsOf(*pixel).pixelColor(0, 0) != QColor(250, 250, 250);
        };
        QTRY_VERIFY_WITH_TIMEOUT(dashShown(), waitMs);
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(onDash.x()),
                         QString::number(onDash.y()), QStringLiteral("click"), QStringLiteral("5")}));
        QTRY_VERIFY_WITH_TIMEOUT(below.wheels > 0, waitMs);
        controller->cancel();
    }
};

QTEST_MAIN(ScrollingWindowsX11Test)
#include "tst_scrolling_windows_x11.moc"
