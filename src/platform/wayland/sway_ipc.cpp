#include "platform/wayland/sway_ipc.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace lumisnap {

namespace {

constexpr char swayMagic[] = "i3-ipc";
constexpr qsizetype swayMagicSize = sizeof swayMagic - 1;
constexpr qsizetype swayHeaderSize = swayMagicSize + 2 * sizeof(quint32);
// No reply of a sane tree comes near this; a larger length means a stream out of step.
constexpr quint32 largestSwayPayload = 64u << 20;

QRect rectOf(const QJsonValue &value)
{
    const QJsonObject r = value.toObject();
    return QRect(r.value(QLatin1String("x")).toInt(), r.value(QLatin1String("y")).toInt(),
                 r.value(QLatin1String("width")).toInt(), r.value(QLatin1String("height")).toInt());
}

// Where a window stands in its workspace's stacking: lower ranks are in front.
enum class Stacking { fullScreen, floating, tiled };

struct RankedWindow {
    SwayWindow window;
    bool shown = false;
    Stacking stacking = Stacking::tiled;
};

bool isView(const QJsonObject &node)
{
    // Views have a process; split containers and workspaces have none.
    return node.value(QLatin1String("pid")).isDouble() &&
           (node.value(QLatin1String("type")) == QLatin1String("con") ||
            node.value(QLatin1String("type")) == QLatin1String("floating_con"));
}

SwayWindow windowOf(const QJsonObject &view, const QString &parentLayout)
{
    SwayWindow out;
    out.containerId = qint64(view.value(QLatin1String("id")).toDouble());
    PlatformWindow &window = out.window;
    const QJsonValue xid = view.value(QLatin1String("window"));
    const QJsonObject properties = view.value(QLatin1String("window_properties")).toObject();
    if (xid.isDouble() && xid.toDouble() > 0) {
        window.number = quint32(xid.toDouble());
        window.ownerName = properties.value(QLatin1String("class")).toString();
    } else {
        window.number = nativeWaylandWindowBit | (quint32(out.containerId) & ~nativeWaylandWindowBit);
        window.ownerName = view.value(QLatin1String("app_id")).toString();
    }
    window.ownerPid = qint32(view.value(QLatin1String("pid")).toInt());
    window.title = view.value(QLatin1String("name")).toString();
    window.isOnScreen = view.value(QLatin1String("visible")).toBool();
    QRect bounds = rectOf(view.value(QLatin1String("rect")));
    // The rectangle leaves out the title bar; a window in a split has one of its own, just above
    // (tabs and stacks share theirs with their siblings).
    const int titleHeight = rectOf(view.value(QLatin1String("deco_rect"))).height();
    if (titleHeight > 0 &&
        (parentLayout == QLatin1String("splith") || parentLayout == QLatin1String("splitv") ||
         view.value(QLatin1String("type")) == QLatin1String("floating_con")))
        bounds.setTop(bounds.top() - titleHeight);
    window.bounds = bounds;
    return out;
}

void collect(const QJsonObject &node, const QString &parentLayout, Stacking stacking,
             QList<RankedWindow> &out)
{
    if (node.value(QLatin1String("fullscreen_mode")).toInt() > 0)
        stacking = Stacking::fullScreen;
    if (isView(node)) {
        RankedWindow ranked{windowOf(node, parentLayout), false, stacking};
        ranked.shown = ranked.window.window.isOnScreen;
        out.append(ranked);
        return;
    }
    const QString layout = node.value(QLatin1String("layout")).toString();
    for (const QJsonValue child : node.value(QLatin1String("nodes")).toArray())
        collect(child.toObject(), layout, stacking, out);
    // The last floating window is the topmost.
    const QJsonArray floating = node.value(QLatin1String("floating_nodes")).toArray();
    for (qsizetype i = floating.size() - 1; i >= 0; --i)
        collect(floating.at(i).toObject(), layout, std::min(stacking, Stacking::floating), out);
}

} // namespace

QByteArray encodeSwayMessage(SwayMessage type, const QByteArray &payload)
{
    QByteArray frame(swayMagic, swayMagicSize);
    const quint32 header[2] = {quint32(payload.size()), quint32(type)};
    frame.append(reinterpret_cast<const char *>(header), sizeof header);
    frame.append(payload);
    return frame;
}

std::optional<SwayReply> takeSwayMessage(QByteArray &buffer, bool *malformed)
{
    if (malformed)
        *malformed = false;
    const qsizetype compared = std::min(buffer.size(), swayMagicSize);
    if (std::memcmp(buffer.constData(), swayMagic, size_t(compared)) != 0) {
        if (malformed)
            *malformed = true;
        return std::nullopt;
    }
    if (buffer.size() < swayHeaderSize)
        return std::nullopt;
    quint32 header[2];
    std::memcpy(header, buffer.constData() + swayMagicSize, sizeof header);
    if (header[0] > largestSwayPayload) {
        if (malformed)
            *malformed = true;
        return std::nullopt;
    }
    if (buffer.size() < swayHeaderSize + qsizetype(header[0]))
        return std::nullopt;
    SwayReply reply{header[1], buffer.mid(swayHeaderSize, qsizetype(header[0]))};
    buffer.remove(0, swayHeaderSize + qsizetype(header[0]));
    return reply;
}

QList<SwayWindow> parseSwayTree(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return {};
    QList<RankedWindow> ranked;
    collect(document.object(), QString(), Stacking::tiled, ranked);
    std::stable_sort(ranked.begin(), ranked.end(), [](const RankedWindow &a, const RankedWindow &b) {
        if (a.shown != b.shown)
            return a.shown;
        return a.stacking < b.stacking;
    });
    QList<SwayWindow> windows;
    windows.reserve(ranked.size());
    for (const RankedWindow &window : ranked)
        windows.append(window.window);
    return windows;
}

SwayIpc::SwayIpc(QString socketPath, std::chrono::milliseconds deadline)
    : m_socketPath(std::move(socketPath)), m_deadline(deadline)
{
}

SwayIpc::~SwayIpc()
{
    disconnect();
}

void SwayIpc::disconnect()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
    m_buffer.clear();
}

// A plain Unix socket: sway answers at once, and the program's command line needs no network
// library for it.
bool SwayIpc::ensureConnected()
{
    if (m_socket >= 0)
        return true;
    const QByteArray path = m_socketPath.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return false;
    if (::connect(m_socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        disconnect();
        return false;
    }
    return true;
}

namespace {

// Waits until `fd` is ready for `events` or `deadline` passes; false then, or on an error.
bool waitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, int(std::max<qint64>(0, deadline.remainingTime())));
        if (ready > 0)
            return (entry.revents & events) != 0;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

std::optional<QByteArray> SwayIpc::request(SwayMessage type, const QByteArray &payload)
{
    if (!ensureConnected())
        return std::nullopt;
    const QDeadlineTimer deadline(m_deadline);
    const QByteArray message = encodeSwayMessage(type, payload);
    for (qsizetype sent = 0; sent < message.size();) {
        const ssize_t n = ::send(m_socket, message.constData() + sent, size_t(message.size() - sent),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += n;
            continue;
        }
        if ((n < 0 && errno == EINTR) ||
            (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(m_socket, POLLOUT, deadline)))
            continue;
        disconnect();
        return std::nullopt;
    }
    for (;;) {
        bool malformed = false;
        if (std::optional<SwayReply> reply = takeSwayMessage(m_buffer, &malformed)) {
            // Replies come in the order of the requests: one of another type is out of step.
            if (reply->type == quint32(type))
                return std::move(reply->payload);
            malformed = true;
        }
        if (malformed || !waitFor(m_socket, POLLIN, deadline)) {
            disconnect();
            return std::nullopt;
        }
        char chunk[16384];
        const ssize_t n = ::recv(m_socket, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0)
            m_buffer.append(chunk, n);
        else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            disconnect(); // sway closed the connection, or it broke
            return std::nullopt;
        }
    }
}

QByteArray swayFullScreenCommands(const QList<std::pair<quint32, QString>> &windows)
{
    QStringList commands;
    for (const auto &[window, output] : windows) {
        // Output names are the compositor's own ("HEADLESS-2", "DP-1"); quoted all the same.
        commands << QStringLiteral("[id=%1] move container to output \"%2\"").arg(window).arg(output);
    }
    for (const auto &[window, output] : windows)
        commands << QStringLiteral("[id=%1] fullscreen enable").arg(window);
    return commands.join(QLatin1String("; ")).toUtf8();
}

QString swayOutputAt(const QByteArray &json, const QRect &rect)
{
    for (const QJsonValue value : QJsonDocument::fromJson(json).array()) {
        const QJsonObject output = value.toObject();
        const QJsonObject r = output.value(QLatin1String("rect")).toObject();
        const QRect outputRect(r.value(QLatin1String("x")).toInt(), r.value(QLatin1String("y")).toInt(),
                               r.value(QLatin1String("width")).toInt(),
                               r.value(QLatin1String("height")).toInt());
        if (output.value(QLatin1String("active")).toBool(true) && outputRect == rect)
            return output.value(QLatin1String("name")).toString();
    }
    return {};
}

namespace {

class SwayWindows : public CompositorWindows {
public:
    explicit SwayWindows(const QString &socketPath) : m_ipc(socketPath) {}

    std::optional<QList<PlatformWindow>> windows() override
    {
        const std::optional<QList<SwayWindow>> listed = list();
        if (!listed)
            return std::nullopt;
        QList<PlatformWindow> windows;
        windows.reserve(listed->size());
        for (const SwayWindow &window : *listed)
            windows.append(window.window);
        return windows;
    }

    bool activate(quint32 windowNumber) override
    {
        const std::optional<QList<SwayWindow>> listed = list();
        if (!listed)
            return false;
        const auto found = std::find_if(listed->begin(), listed->end(), [&](const SwayWindow &window) {
            return window.window.number == windowNumber;
        });
        if (found == listed->end())
            return false;
        return run(QStringLiteral("[con_id=%1] focus").arg(found->containerId).toUtf8());
    }

    bool place(quint32 windowNumber, const QRect &rootFrame, bool titled) override
    {
        // Xwayland windows are named by their X id; sway keeps them on every workspace when sticky.
        // The size stays the one the window asks for.
        return run(QStringLiteral("[id=%1] floating enable, border %2, sticky enable, "
                                  "move absolute position %3 %4")
                       .arg(windowNumber)
                       .arg(titled ? QStringLiteral("normal") : QStringLiteral("none"))
                       .arg(rootFrame.x())
                       .arg(rootFrame.y())
                       .toUtf8());
    }

    bool placeFullScreen(const QList<std::pair<quint32, QRect>> &windows) override
    {
        const std::optional<QByteArray> outputs = m_ipc.request(SwayMessage::getOutputs);
        if (!outputs)
            return false;
        QList<std::pair<quint32, QString>> named;
        for (const auto &[window, rect] : windows) {
            const QString output = swayOutputAt(*outputs, rect);
            if (output.isEmpty())
                return false;
            named.append({window, output});
        }
        // A window sway does not know yet fails its commands.
        return run(swayFullScreenCommands(named));
    }

private:
    // Runs a command list; true when sway carried out every command of it.
    bool run(const QByteArray &commands)
    {
        const std::optional<QByteArray> reply = m_ipc.request(SwayMessage::runCommand, commands);
        if (!reply)
            return false;
        // One result per command: [{"success": true}, ...].
        const QJsonArray results = QJsonDocument::fromJson(*reply).array();
        return !results.isEmpty() &&
               std::all_of(results.begin(), results.end(), [](const QJsonValue &result) {
                   return result.toObject().value(QLatin1String("success")) == QJsonValue(true);
               });
    }

    std::optional<QList<SwayWindow>> list()
    {
        const std::optional<QByteArray> tree = m_ipc.request(SwayMessage::getTree);
        if (!tree)
            return std::nullopt;
        return parseSwayTree(*tree);
    }

    SwayIpc m_ipc;
};

} // namespace

std::unique_ptr<CompositorWindows> makeSwayWindows(const QString &socketPath)
{
    if (socketPath.isEmpty())
        return nullptr;
    return std::make_unique<SwayWindows>(socketPath);
}

} // namespace lumisnap
