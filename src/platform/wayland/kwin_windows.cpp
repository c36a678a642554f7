#include "platform/wayland/kwin_windows.h"

#include "core/logging.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace lumisnap {

using namespace std::chrono_literals;

namespace {

const QString kwinService = QStringLiteral("org.kde.KWin");
const QString scriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
const QString returnPath = QStringLiteral("/io/lumisnap/KWinScriptReturn");
const QString returnInterface = QStringLiteral("io.lumisnap.KWinScriptReturn");

// A string as a JavaScript literal (JSON's string syntax is JavaScript's).
QString jsString(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QRect roundedRect(const QJsonObject &window)
{
    const auto at = [&](const char *key) {
        return qRound(window.value(QLatin1String(key)).toDouble());
    };
    return QRect(at("x"), at("y"), at("width"), at("height"));
}

} // namespace

quint32 kwinNativeWindowNumber(const QString &internalId)
{
    const QUuid uuid(internalId);
    if (uuid.isNull())
        return 0;
    // The UUID's first 31 bits: random in KWin's version-4 UUIDs.
    return nativeWaylandWindowBit | (uuid.data1 & ~nativeWaylandWindowBit);
}

std::optional<QList<KWinWindow>> parseKWinWindows(const QByteArray &json)
{
    const QJsonObject reply = QJsonDocument::fromJson(json).object();
    const QJsonValue desktopValue = reply.value(QLatin1String("desktop"));
    const QJsonValue windowsValue = reply.value(QLatin1String("windows"));
    if (!desktopValue.isDouble() || !windowsValue.isArray())
        return std::nullopt;
    const int currentDesktop = desktopValue.toInt();
    struct Ranked {
        KWinWindow window;
        double stacking = 0;
    };
    QList<Ranked> ranked;
    for (const QJsonValue value : windowsValue.toArray()) {
        const QJsonObject object = value.toObject();
        Ranked entry;
        KWinWindow &out = entry.window;
        out.internalId = object.value(QLatin1String("id")).toString();
        PlatformWindow &window = out.window;
        const double xid = object.value(QLatin1String("x11")).toDouble();
        window.number = xid > 0 && xid < double(nativeWaylandWindowBit)
                            ? quint32(xid)
                            : kwinNativeWindowNumber(out.internalId);
        if (window.number == 0)
            continue;
        window.ownerPid = object.value(QLatin1String("pid")).toInt();
        window.ownerName = object.value(QLatin1String("owner")).toString();
        window.title = object.value(QLatin1String("title")).toString();
        window.bounds = roundedRect(object);
        window.alpha = object.value(QLatin1String("opacity")).toDouble(1.0);
        window.layer = object.value(QLatin1String("ordinary")).toBool() ? 0 : 1;
        const int desktop = object.value(QLatin1String("desktop")).toInt(currentDesktop);
        const bool onDesktop =
            object.value(QLatin1String("allDesktops")).toBool() || desktop == currentDesktop || desktop <= 0;
        window.isOnScreen = onDesktop && !object.value(QLatin1String("minimized")).toBool() &&
                            !object.value(QLatin1String("hidden")).toBool() && !window.bounds.isEmpty();
        entry.stacking = object.value(QLatin1String("stacking")).toDouble();
        ranked.append(entry);
    }
    // Shown windows first, each group topmost first.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        if (a.window.window.isOnScreen != b.window.window.isOnScreen)
            return a.window.window.isOnScreen;
        return a.stacking > b.stacking;
    });
    QList<KWinWindow> windows;
    windows.reserve(ranked.size());
    for (Ranked &entry : ranked)
        windows.append(std::move(entry.window));
    return windows;
}

QString KWinScriptReturn::jsCall(const QString &expression) const
{
    return QStringLiteral("callDBus(%1, %2, %3, %4, %5, String(%6));")
        .arg(jsString(service), jsString(path), jsString(interface), jsString(method), jsString(token),
             expression);
}

QString kwinWindowListScript(const KWinScriptReturn &back)
{
    // KWin 5's scripting API: workspace.clientList() holds every managed window, Xwayland's and
    // native ones; only Xwayland's have a windowId (their X id).
    return QStringLiteral(R"((function () {
    var listed = [];
    var windows = workspace.clientList();
    for (var i = 0; i < windows.length; ++i) {
        var w = windows[i];
        if (w.deleted || w.popupWindow || w.outline)
            continue;
        var g = w.frameGeometry;
        listed.push({
            id: String(w.internalId),
            x11: typeof w.windowId === "number" ? w.windowId : 0,
            pid: w.pid,
            owner: String(w.resourceClass),
            title: String(w.caption),
            x: g.x, y: g.y, width: g.width, height: g.height,
            stacking: w.stackingOrder,
            ordinary: Boolean(w.normalWindow || w.dialog),
            minimized: Boolean(w.minimized),
            hidden: Boolean(w.hidden),
            desktop: w.desktop,
            allDesktops: Boolean(w.onAllDesktops),
            opacity: w.opacity
        });
    }
    %1
})();
)")
        .arg(back.jsCall(
            QStringLiteral("JSON.stringify({desktop: workspace.currentDesktop, windows: listed})")));
}

QString kwinActivationScript(const KWinScriptReturn &back, const QString &internalId)
{
    return QStringLiteral(R"((function () {
    var windows = workspace.clientList();
    for (var i = 0; i < windows.length; ++i) {
        if (String(windows[i].internalId) === %1) {
            if (windows[i].minimized)
                windows[i].minimized = false;
            workspace.activeClient = windows[i];
            %2
            return;
        }
    }
    %3
})();
)")
        .arg(jsString(internalId), back.jsCall(QStringLiteral("1")), back.jsCall(QStringLiteral("0")));
}

namespace {

// Takes the answers of the scripts, on a thread of its own.
class ReturnBox : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.lumisnap.KWinScriptReturn")

public:
    // The answer sent with `token` within `deadline`; none past it.
    std::optional<QString> take(const QString &token, std::chrono::milliseconds deadline)
    {
        std::unique_lock lock(m_mutex);
        if (!m_answered.wait_for(lock, deadline, [&] { return m_answers.contains(token); }))
            return std::nullopt;
        return m_answers.take(token);
    }
    // Answers that come too late are not kept.
    void forget(const QString &token)
    {
        const std::lock_guard lock(m_mutex);
        m_answers.remove(token);
        m_late.insert(token);
    }

public Q_SLOTS:
    Q_SCRIPTABLE void answer(const QString &token, const QString &text)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (m_late.remove(token))
                return;
            m_answers.insert(token, text);
        }
        m_answered.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_answered;
    QHash<QString, QString> m_answers;
    QSet<QString> m_late;
};

} // namespace

class KWinScriptRunner::Private {
public:
    Private(QDBusConnection bus, std::chrono::milliseconds deadline) : bus(std::move(bus)), deadline(deadline)
    {
        // A path of each runner's own: several may share a bus connection.
        static std::atomic<quint64> runners = 0;
        path = QStringLiteral("%1/%2").arg(returnPath).arg(++runners);
        box.moveToThread(&thread);
        thread.setObjectName(QStringLiteral("KWin script answers"));
        thread.start();
        registered = this->bus.registerObject(path, &box, QDBusConnection::ExportScriptableSlots);
        if (!registered)
            qCWarning(logPortal) << "could not take KWin's script answers at" << path;
    }
    ~Private()
    {
        if (registered)
            bus.unregisterObject(path);
        thread.quit();
        thread.wait();
    }

    QDBusMessage call(const QString &path, const QString &interface, const QString &method,
                      const QVariantList &arguments, std::chrono::milliseconds timeout) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kwinService, path, interface, method);
        message.setArguments(arguments);
        return bus.call(message, QDBus::Block, int(timeout.count()));
    }

    QDBusConnection bus;
    std::chrono::milliseconds deadline;
    QString path;
    QTemporaryDir scripts;
    QThread thread;
    ReturnBox box;
    bool registered = false;
    quint64 runs = 0;
};

KWinScriptRunner::KWinScriptRunner(QDBusConnection bus, std::chrono::milliseconds deadline)
    : d(std::make_unique<Private>(std::move(bus), deadline))
{
}

KWinScriptRunner::~KWinScriptRunner() = default;

std::optional<QString>
KWinScriptRunner::run(const std::function<QString(const KWinScriptReturn &)> &makeScript)
{
    if (!d->registered || !d->scripts.isValid())
        return std::nullopt;
    QElapsedTimer elapsed;
    elapsed.start();
    const QString name =
        QStringLiteral("lumisnap-%1-%2").arg(QCoreApplication::applicationPid()).arg(++d->runs);
    const KWinScriptReturn back{d->bus.baseService(), d->path, returnInterface, QStringLiteral("answer"),
                                name};
    const QString file = QDir(d->scripts.path()).filePath(name + QStringLiteral(".js"));
    {
        QFile script(file);
        if (!script.open(QIODevice::WriteOnly) || script.write(makeScript(back).toUtf8()) < 0)
            return std::nullopt;
    }
    const auto left = [&] {
        return std::max(0ms, d->deadline - std::chrono::milliseconds(elapsed.elapsed()));
    };
    const QDBusMessage loaded = d->call(QStringLiteral("/Scripting"), scriptingInterface,
                                        QStringLiteral("loadScript"), {file, name}, left());
    const int id = loaded.arguments().isEmpty() ? -1 : loaded.arguments().constFirst().toInt();
    std::optional<QString> answer;
    if (loaded.type() != QDBusMessage::ReplyMessage || id < 0) {
        qCWarning(logPortal) << "KWin did not load a script:" << loaded.errorName() << loaded.errorMessage();
    } else {
        // KWin 5 serves a loaded script at /ID, KWin 6 at /Scripting/ScriptID.
        QDBusMessage ran;
        for (const QString &path :
             {QStringLiteral("/%1").arg(id), QStringLiteral("/Scripting/Script%1").arg(id)}) {
            ran = d->call(path, QStringLiteral("org.kde.kwin.Script"), QStringLiteral("run"), {}, left());
            if (ran.errorName() != QLatin1String("org.freedesktop.DBus.Error.UnknownObject"))
                break;
        }
        if (ran.type() == QDBusMessage::ReplyMessage)
            answer = d->box.take(name, left());
        else
            qCWarning(logPortal) << "KWin did not run a script:" << ran.errorName() << ran.errorMessage();
        if (!answer)
            d->box.forget(name);
    }
    // Unloaded without waiting: KWin has read the file and run the script by now.
    QDBusMessage unload = QDBusMessage::createMethodCall(kwinService, QStringLiteral("/Scripting"),
                                                         scriptingInterface, QStringLiteral("unloadScript"));
    unload << name;
    d->bus.call(unload, QDBus::NoBlock);
    QFile::remove(file);
    qCDebug(logPortal) << "KWin script" << name << (answer ? "answered" : "did not answer") << "after"
                       << elapsed.elapsed() << "ms";
    return answer;
}

namespace {

class KWinWindows : public CompositorWindows {
public:
    explicit KWinWindows(QDBusConnection bus) : m_scripts(std::move(bus)) {}

    std::optional<QList<PlatformWindow>> windows() override
    {
        const std::optional<QString> json = m_scripts.run(kwinWindowListScript);
        if (!json)
            return std::nullopt;
        const std::optional<QList<KWinWindow>> listed = parseKWinWindows(json->toUtf8());
        if (!listed)
            return std::nullopt;
        QList<PlatformWindow> windows;
        windows.reserve(listed->size());
        m_ids.clear();
        for (const KWinWindow &window : *listed) {
            m_ids.insert(window.window.number, window.internalId);
            windows.append(window.window);
        }
        return windows;
    }

    bool activate(quint32 windowNumber) override
    {
        if (!m_ids.contains(windowNumber))
            windows();
        const QString id = m_ids.value(windowNumber);
        if (id.isEmpty())
            return false;
        const std::optional<QString> done =
            m_scripts.run([&](const KWinScriptReturn &back) { return kwinActivationScript(back, id); });
        return done == QLatin1String("1");
    }

    // KWin places Xwayland windows where they ask to be.
    bool keepsOwnWindowsWhereAsked() const override { return true; }

private:
    KWinScriptRunner m_scripts;
    QHash<quint32, QString> m_ids;
};

} // namespace

std::unique_ptr<CompositorWindows> makeKWinWindows(QDBusConnection bus)
{
    if (!bus.isConnected())
        return nullptr;
    return std::make_unique<KWinWindows>(std::move(bus));
}

} // namespace lumisnap

#include "kwin_windows.moc"
