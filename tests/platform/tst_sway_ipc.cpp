// sway's window list: the IPC framing, the tree read into a window list (order, numbers, bounds,
// owners), requests over a local socket to a scripted sway, and the Wayland platform that uses
// that list instead of Xwayland's.

#include "platform/wayland/sway_ipc.h"
#include "platform/wayland/wayland_platform.h"
#include "support/fake_platform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using namespace lumisnap;
using lumisnap::testing::FakePlatform;

namespace {

QJsonObject rect(int x, int y, int w, int h)
{
    return {{"x", x}, {"y", y}, {"width", w}, {"height", h}};
}

// A view as sway describes it: a native one with an app id, or (with `xid`) an Xwayland one.
QJsonObject view(int id, QRect r, const QString &owner, qint64 xid = 0, bool visible = true)
{
    QJsonObject v{{"id", id},
                  {"type", "con"},
                  {"name", QStringLiteral("title %1").arg(id)},
                  {"pid", 1000 + id},
                  {"visible", visible},
                  {"rect", rect(r.x(), r.y(), r.width(), r.height())},
                  {"deco_rect", rect(0, 0, 0, 0)},
                  {"nodes", QJsonArray()},
                  {"floating_nodes", QJsonArray()}};
    if (xid) {
        v["window"] = xid;
        v["shell"] = "xwayland";
        v["app_id"] = QJsonValue::Null;
        v["window_properties"] = QJsonObject{{"class", owner}, {"instance", owner.toLower()}};
    } else {
        v["window"] = QJsonValue::Null;
        v["shell"] = "xdg_shell";
        v["app_id"] = owner;
    }
    return v;
}

QJsonObject container(const QString &type, const QString &layout, QJsonArray nodes, QJsonArray floating = {})
{
    return {{"id", 900 + int(nodes.size())},  {"type", type},   {"layout", layout},
            {"rect", rect(0, 0, 1920, 1080)}, {"nodes", nodes}, {"floating_nodes", floating}};
}

QByteArray tree(QJsonArray workspaces)
{
    const QJsonObject output = container(QStringLiteral("output"), QStringLiteral("output"), workspaces);
    return QJsonDocument(container(QStringLiteral("root"), QStringLiteral("splith"), {output})).toJson();
}

QJsonObject workspace(QJsonArray nodes, QJsonArray floating = {},
                      const QString &layout = QStringLiteral("splith"))
{
    return container(QStringLiteral("workspace"), layout, nodes, floating);
}

QJsonObject floating(QJsonObject v)
{
    v["type"] = "floating_con";
    return v;
}

QJsonObject withTitleBar(QJsonObject v, int height)
{
    v["deco_rect"] = rect(0, 0, 100, height);
    return v;
}

constexpr quint32 native(int id)
{
    return nativeWaylandWindowBit | quint32(id);
}

// What a test compares of a listed window.
struct Listed {
    quint32 number;
    QRect bounds;
    QString owner;
    bool onScreen;
    friend bool operator==(const Listed &, const Listed &) = default;
};
using ListedWindows = QList<Listed>;

QByteArray frame(quint32 type, const QByteArray &payload)
{
    return encodeSwayMessage(SwayMessage(type), payload);
}

} // namespace

Q_DECLARE_METATYPE(Listed)
Q_DECLARE_METATYPE(lumisnap::WindowPresence)

namespace QTest {
template <> char *toString(const Listed &w)
{
    return qstrdup(QStringLiteral("(%1 %2,%3 %4x%5 %6 %7)")
                       .arg(w.number, 0, 16)
                       .arg(w.bounds.x())
                       .arg(w.bounds.y())
                       .arg(w.bounds.width())
                       .arg(w.bounds.height())
                       .arg(w.owner, w.onScreen ? QStringLiteral("shown") : QStringLiteral("hidden"))
                       .toUtf8()
                       .constData());
}
} // namespace QTest

// A scripted sway on a local socket: answers each request with the frames it is given.
class ScriptedSway : public QObject {
    Q_OBJECT
public:
    QList<QByteArray> answers; // one per request, written in two halves
    QList<QByteArray> requests;

    bool listen(const QString &path)
    {
        connect(&m_server, &QLocalServer::newConnection, this, &ScriptedSway::accept);
        return m_server.listen(path);
    }

private Q_SLOTS:
    void accept()
    {
        QLocalSocket *client = m_server.nextPendingConnection();
        connect(client, &QLocalSocket::readyRead, this, [this, client] {
            m_buffer.append(client->readAll());
            while (std::optional<SwayReply> request = takeSwayMessage(m_buffer)) {
                requests << request->payload;
                if (answers.isEmpty())
                    continue;
                const QByteArray answer = answers.takeFirst();
                client->write(answer.left(answer.size() / 2));
                client->flush();
                client->write(answer.mid(answer.size() / 2));
            }
        });
    }

private:
    QLocalServer m_server;
    QByteArray m_buffer;
};

class SwayIpcTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framesAreTakenWhole_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("malformed");
        QTest::addColumn<QByteArray>("left");
        const QByteArray one = frame(4, "{\"a\":1}");
        const QByteArray two = frame(0, "[]");
        QTest::newRow("a whole frame") << one << true << false << QByteArray();
        QTest::newRow("two frames") << one + two << true << false << two;
        QTest::newRow("half a header") << one.left(9) << false << false << one.left(9);
        QTest::newRow("a header without all its payload") << one.left(16) << false << false << one.left(16);
        QTest::newRow("an empty payload") << frame(4, {}) << true << false << QByteArray();
        QTest::newRow("not an IPC stream")
            << QByteArray("HTTP/1.1 200 OK\r\n") << false << true << QByteArray("HTTP/1.1 200 OK\r\n");
        QByteArray huge = frame(4, "x");
        huge[6] = char(0xff), huge[7] = char(0xff), huge[8] = char(0xff), huge[9] = char(0x7f);
        QTest::newRow("a length out of step") << huge << false << true << huge;
    }

    void framesAreTakenWhole()
    {
        QFETCH(QByteArray, stream);
        QFETCH(bool, taken);
        QFETCH(bool, malformed);
        QFETCH(QByteArray, left);
        QByteArray buffer = stream;
        bool sawMalformed = false;
        const std::optional<SwayReply> reply = takeSwayMessage(buffer, &sawMalformed);
        QCOMPARE(reply.has_value(), taken);
        QCOMPARE(sawMalformed, malformed);
        QCOMPARE(buffer, left);
        if (reply) {
            // What was taken is the first frame, type and payload.
            QCOMPARE(encodeSwayMessage(SwayMessage(reply->type), reply->payload),
                     stream.left(stream.size() - left.size()));
        }
    }

    void treeBecomesTheWindowList_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<ListedWindows>("expected");
        const QRect left(0, 0, 960, 1080), right(960, 0, 960, 1080);

        QTest::newRow("native and Xwayland windows, each once")
            << tree({workspace({view(5, left, "foot"), view(6, right, "XTerm", 0x400010)})})
            << ListedWindows{{native(5), left, "foot", true}, {0x400010, right, "XTerm", true}};
        QTest::newRow("floating windows in front of tiled ones, topmost first")
            << tree({workspace({view(5, left, "foot")},
                               {floating(view(7, {100, 100, 300, 200}, "a")),
                                floating(view(8, {200, 150, 300, 200}, "b", 0x600001))})})
            << ListedWindows{{0x600001, {200, 150, 300, 200}, "b", true},
                             {native(7), {100, 100, 300, 200}, "a", true},
                             {native(5), left, "foot", true}};
        QJsonObject full = view(6, {0, 0, 1920, 1080}, "mpv");
        full["fullscreen_mode"] = 1;
        QTest::newRow("a full-screen window in front of all")
            << tree({workspace({view(5, left, "foot"), full}, {floating(view(7, {9, 9, 50, 50}, "a"))})})
            << ListedWindows{{native(6), {0, 0, 1920, 1080}, "mpv", true},
                             {native(7), {9, 9, 50, 50}, "a", true},
                             {native(5), left, "foot", true}};
        QTest::newRow("windows of a workspace not shown come last, not on screen")
            << tree({workspace({view(5, left, "foot", 0, false)}), workspace({view(6, right, "gedit")})})
            << ListedWindows{{native(6), right, "gedit", true}, {native(5), left, "foot", false}};
        QTest::newRow("a split's window has its title bar, a tab's does not")
            << tree({workspace(
                   {withTitleBar(view(5, {0, 24, 960, 1056}, "foot"), 24),
                    container("con", "tabbed", {withTitleBar(view(6, {960, 48, 960, 1032}, "b"), 24)})})})
            << ListedWindows{{native(5), {0, 0, 960, 1080}, "foot", true},
                             {native(6), {960, 48, 960, 1032}, "b", true}};
        QTest::newRow("not a tree") << QByteArray("[{\"success\":true}]") << ListedWindows{};
        QTest::newRow("not JSON") << QByteArray("{\"nodes\": [") << ListedWindows{};
    }

    void treeBecomesTheWindowList()
    {
        QFETCH(QByteArray, json);
        QFETCH(ListedWindows, expected);
        ListedWindows listed;
        for (const SwayWindow &w : parseSwayTree(json))
            listed << Listed{w.window.number, w.window.bounds, w.window.ownerName, w.window.isOnScreen};
        QCOMPARE(listed, expected);
    }

    void titleAndProcessAreTheViews()
    {
        const QList<SwayWindow> windows = parseSwayTree(tree({workspace({view(5, {0, 0, 99, 99}, "foot")})}));
        QCOMPARE(windows.size(), 1);
        QCOMPARE(windows[0].window.title, QStringLiteral("title 5"));
        QCOMPARE(windows[0].window.ownerPid, 1005);
        QCOMPARE(windows[0].window.layer, 0);
        QCOMPARE(windows[0].containerId, 5);
    }

    // Replies that arrive in pieces are put together; a reply of another type, or none at all,
    // fails the request.
    void requestsGetTheirReply_data()
    {
        QTest::addColumn<QList<QByteArray>>("answers");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("the tree") << QList<QByteArray>{frame(4, "{\"id\":1}")} << true
                                  << QByteArray("{\"id\":1}");
        QTest::newRow("a reply of another type")
            << QList<QByteArray>{frame(0, "[]")} << false << QByteArray();
        QTest::newRow("no reply") << QList<QByteArray>{} << false << QByteArray();
        QTest::newRow("garbage") << QList<QByteArray>{QByteArray("nonsense that is long enough")} << false
                                 << QByteArray();
    }

    void requestsGetTheirReply()
    {
        QFETCH(QList<QByteArray>, answers);
        QFETCH(bool, answered);
        QFETCH(QByteArray, expected);
        QTemporaryDir dir;
        ScriptedSway sway;
        sway.answers = answers;
        QVERIFY(sway.listen(dir.filePath(QStringLiteral("sway.sock"))));
        // The scripted sway runs on this thread: the request blocks, so it is made from another.
        std::optional<QByteArray> reply;
        std::atomic<bool> done = false;
        std::thread client([&] {
            SwayIpc ipc(dir.filePath(QStringLiteral("sway.sock")), std::chrono::milliseconds(300));
            reply = ipc.request(SwayMessage::getTree);
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 5000);
        client.join();
        QCOMPARE(reply.has_value(), answered);
        QCOMPARE(reply.value_or(QByteArray()), expected);
        QCOMPARE(sway.requests, QList<QByteArray>{QByteArray()});
    }

    void noSocketNoList() { QVERIFY(!makeSwayWindows(QString())); }

    // Full-screen windows go to the output with their screen's logical rectangle, all moved
    // before any is made full screen (an output shows one full-screen window at a time).
    void fullScreenWindowsGoToTheirOutputs()
    {
        const QByteArray outputs = R"([
            {"name": "HEADLESS-1", "active": true, "rect": {"x": 0, "y": 0, "width": 1920, "height": 1080}},
            {"name": "HEADLESS-2", "active": true, "rect": {"x": 1920, "y": 0, "width": 960, "height": 540}},
            {"name": "HEADLESS-3", "active": false, "rect": {"x": 0, "y": 0, "width": 0, "height": 0}}
        ])";
        QCOMPARE(swayOutputAt(outputs, QRect(1920, 0, 960, 540)), QStringLiteral("HEADLESS-2"));
        QCOMPARE(swayOutputAt(outputs, QRect(0, 0, 1920, 1080)), QStringLiteral("HEADLESS-1"));
        // A rectangle that is no output's (a screen that changed meanwhile) names none.
        QCOMPARE(swayOutputAt(outputs, QRect(1920, 0, 1920, 1080)), QString());
        QCOMPARE(swayOutputAt("not json", QRect(0, 0, 1920, 1080)), QString());
        QCOMPARE(swayFullScreenCommands(
                     {{0x600006, QStringLiteral("HEADLESS-1")}, {0x600009, QStringLiteral("HEADLESS-2")}}),
                 QByteArray("[id=6291462] move container to output \"HEADLESS-1\"; "
                            "[id=6291465] move container to output \"HEADLESS-2\"; "
                            "[id=6291462] fullscreen enable; [id=6291465] fullscreen enable"));
    }
};

// The Wayland platform with a compositor's list: that list is the window list, Xwayland's own
// never added to it, and windows can be picked.
class ScriptedWindows : public CompositorWindows {
public:
    std::optional<QList<PlatformWindow>> listed;
    QList<quint32> activated;
    std::optional<QList<PlatformWindow>> windows() override { return listed; }
    bool activate(quint32 number) override
    {
        activated << number;
        return listed.has_value();
    }
};

class NoPictures : public WholeDesktopSource {
public:
    bool isAvailable() override { return true; }
    QCoro::Task<Expected<QImage>> takePicture() override { co_return QImage(); }
};

class WaylandWindowListTest : public QObject {
    Q_OBJECT
private:
    static PlatformWindow window(quint32 number, bool shown = true)
    {
        PlatformWindow w;
        w.number = number;
        w.bounds = QRect(10, 10, 200, 100);
        w.isOnScreen = shown;
        return w;
    }

    struct Session {
        FakePlatform *xwayland;
        ScriptedWindows *compositor;
        std::unique_ptr<WaylandPlatform> platform;
    };

    static Session session(bool withList)
    {
        auto xwayland = std::make_unique<FakePlatform>();
        xwayland->windowList = {window(0x400010)};
        xwayland->presences = {{0x400010, WindowPresence::shown}, {0x123, WindowPresence::rootWindow}};
        auto compositor = std::make_unique<ScriptedWindows>();
        Session s{xwayland.get(), compositor.get(), nullptr};
        s.platform = std::make_unique<WaylandPlatform>(
            std::move(xwayland), SessionInfo{true, DesktopKind::wlroots, "sway"},
            std::make_unique<NoPictures>(), withList ? std::move(compositor) : nullptr);
        if (!withList)
            s.compositor = nullptr;
        return s;
    }

    static QList<quint32> numbers(const QList<PlatformWindow> &windows)
    {
        QList<quint32> out;
        for (const PlatformWindow &w : windows)
            out << w.number;
        return out;
    }

private Q_SLOTS:
    void theCompositorsListIsTheWindowList()
    {
        Session s = session(true);
        s.compositor->listed =
            QList<PlatformWindow>{window(native(5)), window(0x400010), window(native(6), false)};
        QCOMPARE(numbers(s.platform->windows()), (QList<quint32>{native(5), 0x400010, native(6)}));
        QVERIFY(s.platform->sessionTraits().windowSelectionUnavailable.isEmpty());
        // A scrolling capture watches its window in the list.
        QVERIFY(s.platform->sessionTraits().scrollingCaptureUnavailable.isEmpty());
        QVERIFY(s.platform->sessionTraits().scrollTargetUnwatched.isEmpty());
        // The compositor grants the wheel without a settings page.
        QVERIFY(!s.platform->sessionTraits().eventPostingSettingsButton);
        // Without an answer, Xwayland's windows are all that is known.
        s.compositor->listed.reset();
        QCOMPARE(numbers(s.platform->windows()), QList<quint32>{0x400010});
    }

    void withoutAListNoWindowCanBePicked()
    {
        Session s = session(false);
        QCOMPARE(numbers(s.platform->windows()), QList<quint32>{0x400010});
        QVERIFY(!s.platform->sessionTraits().windowSelectionUnavailable.isEmpty());
        // Scrolling captures work all the same, without watching their window, and say so.
        QVERIFY(s.platform->sessionTraits().scrollingCaptureUnavailable.isEmpty());
        QVERIFY(!s.platform->sessionTraits().scrollTargetUnwatched.isEmpty());
        QVERIFY(!s.platform->sessionTraits().eventPostingSettingsButton);
    }

    void presenceFromTheCompositorsList_data()
    {
        QTest::addColumn<quint32>("number");
        QTest::addColumn<WindowPresence>("expected");
        QTest::newRow("native, shown") << native(5) << WindowPresence::shown;
        QTest::newRow("native, on a workspace not shown") << native(6) << WindowPresence::notShown;
        QTest::newRow("native, gone") << native(7) << WindowPresence::noSuchWindow;
        QTest::newRow("Xwayland, listed") << quint32(0x400010) << WindowPresence::shown;
        QTest::newRow("Xwayland's root, asked of Xwayland") << quint32(0x123) << WindowPresence::rootWindow;
    }

    void presenceFromTheCompositorsList()
    {
        QFETCH(quint32, number);
        QFETCH(WindowPresence, expected);
        Session s = session(true);
        s.compositor->listed =
            QList<PlatformWindow>{window(native(5)), window(0x400010), window(native(6), false)};
        QCOMPARE(s.platform->windowPresence(number), expected);
    }

    void activationGoesToTheCompositor()
    {
        Session s = session(true);
        s.compositor->listed = QList<PlatformWindow>{window(native(5))};
        QVERIFY(s.platform->activateWindow(native(5)));
        QCOMPARE(s.compositor->activated, QList<quint32>{native(5)});
        QVERIFY(s.xwayland->activatedWindows.isEmpty());
        // A native window the compositor does not answer for is never asked of Xwayland.
        s.compositor->listed.reset();
        QVERIFY(!s.platform->activateWindow(native(5)));
        QVERIFY(s.xwayland->activatedWindows.isEmpty());
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        SwayIpcTest test;
        status |= QTest::qExec(&test, argc, argv);
    }
    {
        WaylandWindowListTest test;
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_sway_ipc.moc"
