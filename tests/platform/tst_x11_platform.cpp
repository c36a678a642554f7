#include "core/capture_error.h"
#include "core/png_encoder.h"
#include "platform/x11/shm_segment.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_platform.h"
#include "support/desktop.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <xcb/composite.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace lumisnap;
using namespace lumisnap::testing;

namespace {

constexpr int waitMs = 5000;

// How many pixels of `actual` differ from `expected`; a size mismatch counts every pixel.
qsizetype differingPixels(const QImage &actual, const QImage &expected)
{
    if (actual.size() != expected.size())
        return qsizetype(expected.width()) * expected.height();
    const QImage a = actual.convertToFormat(QImage::Format_RGB32);
    const QImage e = expected.convertToFormat(QImage::Format_RGB32);
    qsizetype count = 0;
    for (int y = 0; y < e.height(); ++y) {
        for (int x = 0; x < e.width(); ++x)
            count += a.pixel(x, y) != e.pixel(x, y);
    }
    return count;
}

// A framed window with a title, showing the pattern: every pixel differs from every other of a
// 256 x 256 block in red or green, so any shift, swap or stride error shows.
class FramedPatternWindow : public PatternWindow {
public:
    FramedPatternWindow(const QString &title, QSize size) : PatternWindow(pattern(size), Qt::Window)
    {
        setWindowTitle(title);
        setFixedSize(size);
    }
    quint32 number() { return quint32(winId()); }
    QRect clientRect() const { return geometry(); } // root coordinates on an unscaled X screen
};

int indexOf(const QList<PlatformWindow> &list, quint32 number)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].number == number)
            return i;
    }
    return -1;
}

// Reads and writes window properties on a connection of the test's own.
class Properties {
public:
    Properties() : m_connection(*x11::X11Connection::open({})) {}
    xcb_connection_t *c() const { return m_connection->get(); }
    xcb_atom_t atom(const char *name) const
    {
        const auto answer =
            x11::reply(c(), xcb_intern_atom_reply, xcb_intern_atom(c(), 0, uint16_t(strlen(name)), name));
        return answer ? answer->atom : XCB_NONE;
    }
    std::vector<uint32_t> values(xcb_window_t window, const char *name) const
    {
        const auto property = x11::reply(c(), xcb_get_property_reply,
                                         xcb_get_property(c(), 0, window, atom(name), XCB_ATOM_ANY, 0, 64));
        if (!property || property->format != 32)
            return {};
        const auto *v = static_cast<const uint32_t *>(xcb_get_property_value(property.get()));
        return {v, v + property->value_len};
    }
    void set(xcb_window_t window, const char *name, xcb_atom_t type,
             const std::vector<uint32_t> &values) const
    {
        xcb_change_property(c(), XCB_PROP_MODE_REPLACE, window, atom(name), type, 32, uint32_t(values.size()),
                            values.data());
        xcb_flush(c());
    }
    // The window manager's frame around a client: its ancestor just below the root.
    xcb_window_t frameOf(xcb_window_t window) const
    {
        xcb_window_t current = window;
        for (;;) {
            const auto tree = x11::reply(c(), xcb_query_tree_reply, xcb_query_tree(c(), current));
            if (!tree || tree->parent == tree->root)
                return current;
            current = tree->parent;
        }
    }

private:
    std::shared_ptr<x11::X11Connection> m_connection;
};

bool contains(const std::vector<uint32_t> &values, uint32_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

} // namespace

class X11PlatformTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Platform> m_platform;

    // Shows the window and waits until the window manager has framed it and it shows its pixels.
    PlatformWindow showAndWait(FramedPatternWindow &window)
    {
        window.show();
        PlatformWindow listed;
        const bool framed = QTest::qWaitFor(
            [&] {
                const auto list = m_platform->windows();
                const int i = indexOf(list, window.number());
                if (i < 0 || !list[i].isOnScreen || list[i].bounds == window.clientRect())
                    return false;
                listed = list[i];
                return true;
            },
            waitMs);
        if (!framed)
            return {};
        const bool painted = QTest::qWaitFor(
            [&] {
                auto grab = m_platform->grabRootRect(window.clientRect());
                return grab && differingPixels(*grab, window.image()) == 0;
            },
            waitMs);
        return painted ? listed : PlatformWindow{};
    }

    // Whether the window manager lists the window as shown.
    bool shown(quint32 number)
    {
        const PlatformWindow entry = listed(number);
        return entry.number == number && entry.isOnScreen;
    }

    // The window's current entry in the list (number 0 when it is not listed).
    PlatformWindow listed(quint32 number)
    {
        const auto list = m_platform->windows();
        const int i = indexOf(list, number);
        return i < 0 ? PlatformWindow{} : list[i];
    }

private Q_SLOTS:
    void initTestCase()
    {
        auto platform = X11Platform::connect();
        QVERIFY2(platform, qPrintable(platform ? QString() : platform.error().message()));
        m_platform = std::move(*platform);
        QVERIFY(m_platform->preflightScreenCaptureAccess());
        QVERIFY(m_platform->preflightEventPostingAccess());
    }

    void unreachableDisplayFails()
    {
        const auto platform = X11Platform::connect(":4711");
        QVERIFY(!platform);
        QVERIFY2(platform.error().message().contains(QLatin1String(":4711")),
                 qPrintable(platform.error().message()));
    }

    void lostConnectionFailsCleanly()
    {
        auto connection = x11::X11Connection::open({});
        QVERIFY(connection);
        X11Platform platform(*connection);
        QVERIFY(!platform.screens().isEmpty());
        auto before = platform.grabRootRect(QRect(0, 0, 10, 10));
        QVERIFY(before);
        const QImage kept = before->copy();
        ::shutdown(xcb_get_file_descriptor((*connection)->get()), SHUT_RDWR);

        const auto grab = platform.grabRootRect(QRect(0, 0, 10, 10));
        QVERIFY(!grab);
        QVERIFY2(grab.error().message().contains(QLatin1String("lost")), qPrintable(grab.error().message()));
        QVERIFY(!platform.grabWindow(1));
        QVERIFY(!platform.postWheelClicks(QPoint(10, 10), 1));
        QVERIFY(platform.screens().isEmpty());
        QVERIFY(platform.windows().isEmpty());
        QVERIFY(!platform.mainScreen());
        QVERIFY(!platform.preflightScreenCaptureAccess());
        QVERIFY(!platform.activateWindow(1));
        platform.warpPointer(QPoint(1, 1));
        // An image from before stays whole and can still be released.
        QCOMPARE(*before, kept);
        before = QImage();
    }

    void screensSideBySide()
    {
        const auto screens = m_platform->screens();
        QCOMPARE(screens.size(), 2);
        QCOMPARE(screens[0].rootGeometry, QRect(0, 0, 1920, 1080));
        QCOMPARE(screens[0].frame, QRectF(0, 0, 1920, 1080));
        QCOMPARE(screens[1].rootGeometry, QRect(1920, 0, 1280, 1024));
        QCOMPARE(screens[1].frame, QRectF(1920, 56, 1280, 1024));
        QCOMPARE(m_platform->mainScreen()->rootGeometry, screens[0].rootGeometry);
        for (const ScreenInfo &screen : screens) {
            QVERIFY(screen.frame.contains(screen.visibleFrame));
            QVERIFY(!screen.visibleFrame.isEmpty());
            QCOMPARE(screen.backingScale, 1.0);
            QVERIFY(screen.displayNumber);
        }
        QVERIFY(screens[0].displayNumber != screens[1].displayNumber);

        // The pointer, in both spaces, on each screen.
        m_platform->warpPointer(QPoint(100, 30));
        QCOMPARE(m_platform->pointerRootPosition(), QPoint(100, 30));
        QCOMPARE(m_platform->pointerLocation(), QPointF(100, 1050));
        m_platform->warpPointer(QPoint(2000, 1000));
        QCOMPARE(m_platform->pointerRootPosition(), QPoint(2000, 1000));
        QCOMPARE(m_platform->pointerLocation(), QPointF(2000, 80));
    }

    void windowsFrontToBack()
    {
        FramedPatternWindow back(QStringLiteral("Back window"), QSize(200, 150));
        FramedPatternWindow front(QStringLiteral("Front window \u00e9"), QSize(220, 160));
        QVERIFY(showAndWait(back).number);
        const PlatformWindow info = showAndWait(front);
        QCOMPARE(info.number, front.number());

        QCOMPARE(info.title, front.windowTitle());
        QCOMPARE(info.ownerPid, qint32(getpid()));
        QCOMPARE(info.ownerName, QCoreApplication::applicationName());
        QCOMPARE(info.layer, 0);
        QCOMPARE(info.alpha, 1.0);
        // The frame holds the client and the window manager's title bar above it.
        QVERIFY2(info.bounds.contains(front.clientRect()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                          .arg(info.bounds.x())
                                                                          .arg(info.bounds.y())
                                                                          .arg(info.bounds.width())
                                                                          .arg(info.bounds.height())));
        QVERIFY(info.bounds.top() < front.clientRect().top());

        auto list = m_platform->windows();
        QVERIFY(indexOf(list, front.number()) < indexOf(list, back.number()));

        QVERIFY(m_platform->activateWindow(back.number()));
        QTRY_VERIFY_WITH_TIMEOUT(indexOf(m_platform->windows(), back.number()) <
                                     indexOf(m_platform->windows(), front.number()),
                                 waitMs);

        front.showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(!listed(front.number()).isOnScreen, waitMs);
        QCOMPARE(listed(front.number()).number, front.number());
    }

    void activatingAMissingWindowFails()
    {
        auto window = std::make_unique<FramedPatternWindow>(QStringLiteral("Short-lived"), QSize(100, 100));
        QVERIFY(showAndWait(*window).number);
        const quint32 number = window->number();
        window.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!m_platform->activateWindow(number), waitMs);
    }

    void grabRootRectReturnsServerPixels_data()
    {
        QTest::addColumn<bool>("sharedMemory");
        QTest::newRow("shared memory") << true;
        QTest::newRow("plain GetImage") << false;
    }

    void grabRootRectReturnsServerPixels()
    {
        QFETCH(bool, sharedMemory);
        auto connection = x11::X11Connection::open({});
        QVERIFY(connection);
        QVERIFY((*connection)->extensions().shm);
        if (!sharedMemory)
            (*connection)->disableShm();
        X11Platform platform(*connection);

        FramedPatternWindow window(QStringLiteral("Pattern"), QSize(240, 160));
        QVERIFY(showAndWait(window).number);
        const QRect client = window.clientRect();

        // Put the pattern back with the unused top byte cleared, as servers may keep it; later
        // requests on this connection see the result.
        QImage cleared = window.image().copy();
        auto *bits = reinterpret_cast<quint32 *>(cleared.bits());
        std::transform(bits, bits + cleared.sizeInBytes() / 4, bits, [](quint32 p) { return p & 0xffffffu; });
        xcb_connection_t *c = (*connection)->get();
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, window.number(), 0, nullptr);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window.number(), gc, uint16_t(cleared.width()),
                      uint16_t(cleared.height()), 0, 0, 0, 24, uint32_t(cleared.sizeInBytes()),
                      cleared.constBits());
        xcb_free_gc(c, gc);

        const auto whole = platform.grabRootRect(client);
        QVERIFY(whole);
        QCOMPARE(differingPixels(*whole, window.image()), 0);
        QVERIFY(whole->format() == QImage::Format_RGB32 ||
                whole->format() == QImage::Format_ARGB32_Premultiplied);
        // Opaque in memory too, not only through QImage::pixel, which masks the top byte.
        const auto *row = reinterpret_cast<const quint32 *>(whole->constScanLine(5));
        QCOMPARE(row[5] >> 24, 0xffu);

        // A smaller grab next (the segment is reused), then the first image must be unchanged.
        const QRect inner = client.adjusted(30, 20, -50, -40);
        const auto part = platform.grabRootRect(inner);
        QVERIFY(part);
        QCOMPARE(differingPixels(*part, window.image().copy(inner.translated(-client.topLeft()))), 0);
        QCOMPARE(differingPixels(*whole, window.image()), 0);

        // Cut to the root; nothing left is an error.
        const auto screenSize = platform.grabRootRect(QRect(-50, -40, 100000, 100000));
        QVERIFY(screenSize);
        const QRect rootRect(QPoint(0, 0), screenSize->size());
        QVERIFY(rootRect.contains(client));
        QCOMPARE(differingPixels(screenSize->copy(client), window.image()), 0);
        const auto outside = platform.grabRootRect(QRect(rootRect.right() + 10, 0, 50, 50));
        QVERIFY(!outside);
        QVERIFY(outside.error().is(CaptureError::emptyCapture));
        QCOMPARE((*connection)->extensions().shm, sharedMemory); // no silent fallback
    }

    void shmPoolReusesReleasedSegments_data()
    {
        QTest::addColumn<size_t>("first");
        QTest::addColumn<size_t>("second");
        QTest::addColumn<bool>("reused");
        QTest::addColumn<size_t>("idleAfter"); // idle segments once the second is lent
        QTest::newRow("same size") << size_t(40000) << size_t(40000) << true << size_t(0);
        QTest::newRow("a little smaller") << size_t(40000) << size_t(30000) << true << size_t(0);
        QTest::newRow("under half: keeps the big one idle")
            << size_t(40000) << size_t(10000) << false << size_t(1);
        QTest::newRow("larger: drops the small one") << size_t(40000) << size_t(50000) << false << size_t(0);
    }

    void shmPoolReusesReleasedSegments()
    {
        QFETCH(size_t, first);
        QFETCH(size_t, second);
        QFETCH(bool, reused);
        QFETCH(size_t, idleAfter);
        auto connection = x11::X11Connection::open({});
        QVERIFY(connection);
        x11::ShmPool pool(*connection);
        auto a = pool.lend(first);
        QVERIFY(a && *a);
        QVERIFY((*a)->size() >= first);
        const unsigned char *memory = (*a)->data();
        pool.giveBack(std::move(*a));
        QCOMPARE(pool.idleCount(), size_t(1));
        QCOMPARE(pool.lentCount(), 0);

        auto b = pool.lend(second);
        QVERIFY(b && *b);
        QVERIFY((*b)->size() >= second);
        QCOMPARE((*b)->data() == memory, reused);
        QCOMPARE(pool.idleCount(), idleAfter);
        QCOMPARE(pool.lentCount(), 1);
    }

    void shmPoolStaysBounded()
    {
        auto connection = x11::X11Connection::open({});
        QVERIFY(connection);
        x11::ShmPool pool(*connection);
        std::vector<std::unique_ptr<x11::ShmSegment>> lent;
        for (int i = 0; i < x11::ShmPool::maxLent; ++i) {
            auto segment = pool.lend(4096);
            QVERIFY(segment && *segment);
            lent.push_back(std::move(*segment));
        }
        const auto over = pool.lend(4096);
        QVERIFY(over && !*over); // no more segments: the caller reads without shared memory
        for (auto &segment : lent)
            pool.giveBack(std::move(segment));
        QCOMPARE(pool.idleCount(), x11::ShmPool::maxIdle);
        QCOMPARE(pool.lentCount(), 0);

        // Once the program holds no captures, the idle segments go; the next grab makes its own.
        pool.dropIdle();
        QCOMPARE(pool.idleCount(), size_t(0));
        auto fresh = pool.lend(4096);
        QVERIFY(fresh && *fresh);
        QCOMPARE(pool.lentCount(), 1);
    }

    // Images own their pixels: later grabs, of any size, with or without the images released in
    // between, on this thread or another, and the platform going away never change them.
    void grabbedImagesStayUnchanged_data()
    {
        QTest::addColumn<QPoint>("shift"); // of the later grabs against the kept one
        QTest::addColumn<QSize>("growth");
        QTest::addColumn<bool>("releaseOnAnotherThread");
        QTest::newRow("same size elsewhere") << QPoint(7, 3) << QSize(0, 0) << false;
        QTest::newRow("smaller") << QPoint(20, 10) << QSize(-60, -40) << false;
        QTest::newRow("larger") << QPoint(-10, -10) << QSize(40, 30) << false;
        QTest::newRow("released on another thread") << QPoint(7, 3) << QSize(0, 0) << true;
    }

    void grabbedImagesStayUnchanged()
    {
        QFETCH(QPoint, shift);
        QFETCH(QSize, growth);
        QFETCH(bool, releaseOnAnotherThread);
        FramedPatternWindow window(QStringLiteral("Kept"), QSize(240, 160));
        QVERIFY(showAndWait(window).number);
        const QRect client = window.clientRect();
        const QRect later(client.topLeft() + shift, client.size() + growth);

        auto connection = x11::X11Connection::open({});
        QVERIFY(connection);
        auto platform = std::make_unique<X11Platform>(*connection);
        auto kept = platform->grabRootRect(client);
        QVERIFY(kept);
        QCOMPARE(differingPixels(*kept, window.image()), 0);

        std::vector<QImage> released;
        for (int i = 0; i < 12; ++i) {
            auto next = platform->grabRootRect(later);
            QVERIFY(next);
            QCOMPARE(next->size(), later.size());
            // Different pixels, so a grab into the kept image's memory would show.
            QVERIFY(differingPixels(next->copy(QRect(QPoint(0, 0), client.size())), window.image()) > 0);
            if (i % 3 == 0)
                released.push_back(*next); // some stay alive a little longer
            if (released.size() == 2 && releaseOnAnotherThread) {
                std::thread([images = std::move(released)]() mutable { images.clear(); }).join();
                released.clear();
            }
        }
        QCOMPARE(differingPixels(*kept, window.image()), 0);
        platform.reset();
        released.clear();
        QCOMPARE(differingPixels(*kept, window.image()), 0);
        const QImage copy = kept->copy();
        std::thread([image = std::move(*kept)] { QVERIFY(!image.isNull()); }).join();
        QCOMPARE(differingPixels(copy, window.image()), 0);
    }

    // Past the number of segments images may hold, grabs still work, through the reply.
    void manyImagesHeldAtOnce()
    {
        FramedPatternWindow window(QStringLiteral("Many"), QSize(120, 80));
        QVERIFY(showAndWait(window).number);
        auto connection = x11::X11Connection::open({});
        QVERIFY(connection);
        X11Platform platform(*connection);
        std::vector<QImage> held;
        for (int i = 0; i < x11::ShmPool::maxLent + 3; ++i) {
            auto image = platform.grabRootRect(window.clientRect());
            QVERIFY(image);
            held.push_back(std::move(*image));
        }
        for (const QImage &image : held)
            QCOMPARE(differingPixels(image, window.image()), 0);
        QVERIFY((*connection)->extensions().shm);
        held.clear();
        const auto again = platform.grabRootRect(window.clientRect());
        QVERIFY(again);
        QCOMPARE(differingPixels(*again, window.image()), 0);
    }

    // Large grabs are read in several requests; together they must give the same pixels. A grab
    // taken as it arrives by a platform without a segment of its size at hand (a one-shot
    // command's) goes band by band through a small segment instead.
    void largeGrabsMatchPlainGetImage_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("freshPlatform"); // for the grab taken as it arrives
        QTest::newRow("whole root") << QRect(0, 0, 100000, 100000) << false;
        QTest::newRow("odd offset and size") << QRect(13, 7, 2999, 1001) << false;
        QTest::newRow("whole root, fresh platform") << QRect(0, 0, 100000, 100000) << true;
        QTest::newRow("odd offset and size, fresh platform") << QRect(13, 7, 2999, 1001) << true;
        // 3200 pixels wide, 163 rows a band: six bands and one row.
        QTest::newRow("last band of one row, fresh platform") << QRect(0, 0, 3200, 979) << true;
    }

    void largeGrabsMatchPlainGetImage()
    {
        QFETCH(QRect, rect);
        QFETCH(bool, freshPlatform);
        FramedPatternWindow window(QStringLiteral("Large"), QSize(400, 700));
        QVERIFY(showAndWait(window).number);
        auto shared = x11::X11Connection::open({});
        auto plain = x11::X11Connection::open({});
        QVERIFY(shared && plain);
        (*plain)->disableShm();
        X11Platform sharedPlatform(*shared);
        X11Platform plainPlatform(*plain);

        Expected<QImage> fromShm = Error::system(QString());
        Expected<QImage> fromReply = Error::system(QString());
        const auto same = [&] {
            fromShm = sharedPlatform.grabRootRect(rect);
            fromReply = plainPlatform.grabRootRect(rect);
            return fromShm && fromReply && differingPixels(*fromShm, *fromReply) == 0;
        };
        QVERIFY(QTest::qWaitFor(same, waitMs));
        QVERIFY(fromShm->sizeInBytes() > 10 * 1024 * 1024);
        const QRect client = window.clientRect().translated(-rect.topLeft());
        QVERIFY(fromShm->rect().contains(client));
        QCOMPARE(differingPixels(fromShm->copy(client), window.image()), 0);
        QCOMPARE((*shared)->extensions().shm, true);

        // Encoded on another thread band by band while the grab arrives.
        auto fresh = x11::X11Connection::open({});
        QVERIFY(fresh);
        X11Platform newPlatform(*fresh);
        X11Platform &platform = freshPlatform ? newPlatform : sharedPlatform;
        IncomingImage incoming;
        QByteArray png;
        std::atomic<int> waitedFor = 0; // the most rows a band of the encoder waited for
        std::thread encoder([&] {
            png = encodePng(incoming.waitForImage(), [&](int rows) {
                for (int seen = waitedFor; seen < rows && !waitedFor.compare_exchange_weak(seen, rows);) {
                }
                return incoming.waitForRows(rows);
            });
        });
        const Expected<QImage> incremental = platform.grabRootRectIncrementally(rect, incoming);
        incoming.finish(incremental);
        encoder.join();
        QVERIFY(incremental);
        QCOMPARE(differingPixels(*incremental, *fromReply), 0);
        QCOMPARE(differingPixels(QImage::fromData(png, "png"), *fromReply), 0);
        QCOMPARE(waitedFor.load(), incremental->height());
        // The image owns its pixels: the next grab, through the same segments, leaves them be.
        const QImage first = incremental->copy();
        const QRect elsewhere = QRect(rect.topLeft() + QPoint(7, 5), incremental->size() - QSize(7, 5));
        IncomingImage next;
        const Expected<QImage> later = platform.grabRootRectIncrementally(elsewhere, next);
        next.finish(later);
        QVERIFY(later);
        QVERIFY(differingPixels(later->copy(QRect(QPoint(0, 0), first.size() - QSize(7, 5))),
                                first.copy(QRect(QPoint(0, 0), first.size() - QSize(7, 5)))) > 0);
        QCOMPARE(differingPixels(*incremental, first), 0);
    }

    void grabWindowIncludesFrame()
    {
        auto window = std::make_unique<FramedPatternWindow>(QStringLiteral("Framed"), QSize(200, 120));
        const PlatformWindow info = showAndWait(*window);
        QVERIFY(info.number);

        const auto image = m_platform->grabWindow(window->number());
        QVERIFY2(image, qPrintable(image ? QString() : image.error().message()));
        QCOMPARE(image->size(), info.bounds.size());
        const QRect client = window->clientRect().translated(-info.bounds.topLeft());
        QCOMPARE(differingPixels(image->copy(client), window->image()), 0);

        const quint32 number = window->number();
        window.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!m_platform->grabWindow(number), waitMs);
        QVERIFY(m_platform->grabWindow(number).error().is(CaptureError::windowUnavailable));
    }

    // With a compositing manager the window's own pixmap is read, so covered parts show too.
    void grabWindowUnderCompositingIncludesCoveredParts()
    {
        // Act as a minimal compositing manager: automatic redirection keeps every top-level's
        // contents in a pixmap while the server still paints the screen.
        auto manager = x11::X11Connection::open({});
        QVERIFY(manager);
        xcb_connection_t *c = (*manager)->get();
        QVERIFY((*manager)->extensions().composite);
        const xcb_window_t owner = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, owner, (*manager)->root(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_composite_redirect_subwindows(c, (*manager)->root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        xcb_set_selection_owner(c, owner, (*manager)->atoms().netWmCmS, XCB_CURRENT_TIME);
        QVERIFY(x11::reply(c, xcb_get_input_focus_reply, xcb_get_input_focus(c)));
        QVERIFY(m_platform->isCompositing());

        FramedPatternWindow covered(QStringLiteral("Covered"), QSize(200, 120));
        const PlatformWindow info = showAndWait(covered);
        QVERIFY(info.number);
        FramedPatternWindow cover(QStringLiteral("Cover"), QSize(200, 120));
        cover.show();
        cover.move(covered.pos());
        QTRY_VERIFY_WITH_TIMEOUT(cover.clientRect().intersects(covered.clientRect()), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            differingPixels(*m_platform->grabRootRect(covered.clientRect()), covered.image()) > 0, waitMs);

        const auto image = m_platform->grabWindow(covered.number());
        QVERIFY2(image, qPrintable(image ? QString() : image.error().message()));
        QCOMPARE(image->size(), info.bounds.size());
        const QRect client = covered.clientRect().translated(-listed(covered.number()).bounds.topLeft());
        QCOMPARE(differingPixels(image->copy(client), covered.image()), 0);

        manager->reset(); // closing the manager's connection ends the redirection
        QTRY_VERIFY_WITH_TIMEOUT(!m_platform->isCompositing(), waitMs);
    }

    // A dock along the bottom of the shorter screen reserves space on that screen only.
    void dockStrutsShrinkTheirOwnScreen()
    {
        const Properties properties;
        QWidget dock(nullptr, Qt::FramelessWindowHint);
        dock.setGeometry(1920, 994, 1280, 30);
        const auto id = xcb_window_t(dock.winId());
        properties.set(id, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM,
                       {properties.atom("_NET_WM_WINDOW_TYPE_DOCK")});
        // 86 rows from the root's bottom edge: the dock's 30 plus the 56 the shorter screen lacks.
        properties.set(id, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL,
                       {0, 0, 0, 86, 0, 0, 0, 0, 0, 0, 1920, 3199});
        dock.show();
        QTRY_VERIFY_WITH_TIMEOUT(
            m_platform->screens().value(1).visibleFrame != m_platform->screens().value(1).frame, waitMs);
        const auto screens = m_platform->screens();
        QCOMPARE(screens[0].visibleFrame, screens[0].frame);
        QCOMPARE(screens[1].visibleFrame, QRectF(1920, 86, 1280, 994));

        dock.hide();
        QTRY_COMPARE_WITH_TIMEOUT(m_platform->screens().value(1).visibleFrame, screens[1].frame, waitMs);
    }

    // The floating state holds on every show when it is set before each one, and reaches a
    // window already shown through the window manager.
    void floatingWindowStateHoldsOnEveryShow()
    {
        const Properties properties;
        QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        panel.setGeometry(100, 100, 200, 100);
        const auto id = xcb_window_t(panel.winId());
        const uint32_t skipTaskbar = properties.atom("_NET_WM_STATE_SKIP_TASKBAR");
        const uint32_t skipPager = properties.atom("_NET_WM_STATE_SKIP_PAGER");
        const uint32_t above = properties.atom("_NET_WM_STATE_ABOVE");
        for (int round = 0; round < 2; ++round) {
            m_platform->setFloatingWindowState(id);
            panel.show();
            QTRY_VERIFY_WITH_TIMEOUT(shown(id), waitMs);
            const auto states = properties.values(id, "_NET_WM_STATE");
            QVERIFY2(contains(states, skipTaskbar) && contains(states, skipPager) && contains(states, above),
                     qPrintable(QStringLiteral("round %1").arg(round)));
            QCOMPARE(properties.values(id, "_NET_WM_DESKTOP"), std::vector<uint32_t>{0xffffffffu});
            panel.hide();
            // The window manager drops the window from its list before it erases the window's
            // states; WM_STATE goes last. The next round starts once it has.
            QTRY_VERIFY_WITH_TIMEOUT(!shown(id) && properties.values(id, "WM_STATE").empty(), waitMs);
        }
        // A window already shown gets them through the window manager.
        panel.show();
        QTRY_VERIFY_WITH_TIMEOUT(shown(id), waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!contains(properties.values(id, "_NET_WM_STATE"), skipPager), waitMs);
        m_platform->setFloatingWindowState(id);
        QTRY_VERIFY_WITH_TIMEOUT(contains(properties.values(id, "_NET_WM_STATE"), skipPager), waitMs);
    }

    // The opacity reaches the frame, which is what compositing managers read; 1 removes it.
    void windowOpacityReachesTheFrame()
    {
        const Properties properties;
        FramedPatternWindow window(QStringLiteral("Opacity"), QSize(120, 80));
        QVERIFY(showAndWait(window).number);
        const xcb_window_t frame = properties.frameOf(window.number());
        QVERIFY(frame != window.number());
        m_platform->setWindowOpacity(window.number(), 0.0);
        QCOMPARE(properties.values(frame, "_NET_WM_WINDOW_OPACITY"), std::vector<uint32_t>{0});
        QCOMPARE(properties.values(window.number(), "_NET_WM_WINDOW_OPACITY"), std::vector<uint32_t>{0});
        m_platform->setWindowOpacity(window.number(), 1.0);
        QVERIFY(properties.values(window.number(), "_NET_WM_WINDOW_OPACITY").empty());
        // Some window managers copy a client's opacity to its frame in their own time.
        QTRY_VERIFY_WITH_TIMEOUT(properties.values(frame, "_NET_WM_WINDOW_OPACITY").empty(), waitMs);
        QVERIFY(listed(window.number()).isOnScreen);
    }

    void wheelClicksScrollTheWindowUnderThem()
    {
        QPlainTextEdit editor;
        QStringList lines;
        for (int i = 0; i < 400; ++i)
            lines << QStringLiteral("line %1").arg(i);
        editor.setPlainText(lines.join(QLatin1Char('\n')));
        editor.resize(400, 300);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTRY_VERIFY_WITH_TIMEOUT(listed(quint32(editor.winId())).isOnScreen, waitMs);
        QVERIFY(m_platform->activateWindow(quint32(editor.winId())));
        QTRY_COMPARE_WITH_TIMEOUT(m_platform->windows().value(0).number, quint32(editor.winId()), waitMs);

        QScrollBar *bar = editor.verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        const QPoint centre = editor.viewport()->mapToGlobal(editor.viewport()->rect().center());

        QVERIFY(m_platform->postWheelClicks(centre, 3));
        QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, waitMs);
        const int down = bar->value();

        QVERIFY(m_platform->postWheelClicks(centre, -2));
        QTRY_VERIFY_WITH_TIMEOUT(bar->value() < down, waitMs);
        QVERIFY(bar->value() >= 0);
    }
};

QTEST_MAIN(X11PlatformTest)
#include "tst_x11_platform.moc"
