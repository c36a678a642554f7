#include "support/lumisnap_session.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>

#include <sys/types.h>

namespace lumisnap::testing {

namespace {

const QString busName = QStringLiteral("io.lumisnap.Lumisnap");

// A connection of the test's own, so that the test's process never looks like an instance.
QDBusConnection watcherBus()
{
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                         QStringLiteral("lumisnap-session-watcher"));
}

} // namespace

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds deadline)
{
    QDeadlineTimer timer(deadline);
    while (true) {
        if (condition())
            return true;
        if (timer.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
}

LumisnapSession::LumisnapSession(QString executable) : m_executable(std::move(executable))
{
    const QDir home(m_home.path());
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("HOME"), home.path());
    const std::pair<const char *, const char *> xdg[] = {{"XDG_CONFIG_HOME", ".config"},
                                                         {"XDG_DATA_HOME", ".local/share"},
                                                         {"XDG_CACHE_HOME", ".cache"},
                                                         {"XDG_STATE_HOME", ".local/state"},
                                                         {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto &[variable, folder] : xdg) {
        home.mkpath(QString::fromLatin1(folder));
        m_environment.insert(QString::fromLatin1(variable), home.filePath(QString::fromLatin1(folder)));
    }
    // Desktops of the tests without a tray host would otherwise get the program's notice window.
    m_environment.insert(QStringLiteral("LUMISNAP_TRAY_NOTICE"), QStringLiteral("0"));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_instance.setProcessEnvironment(m_environment);
    m_instance.setProcessChannelMode(QProcess::MergedChannels);
    m_instance.setStandardOutputFile(home.filePath(QStringLiteral("lumisnap.log")));
}

LumisnapSession::~LumisnapSession()
{
    // Whatever serves the bus belongs to this session (the desktop and its bus are private).
    for (int signal : {SIGTERM, SIGKILL}) {
        if (const qint64 pid = instancePid())
            ::kill(pid_t(pid), signal);
        if (m_instance.state() != QProcess::NotRunning && signal == SIGKILL)
            m_instance.kill();
        if (waitForInstanceToEnd(std::chrono::seconds(5)))
            break;
    }
}

void LumisnapSession::setEnvironment(const QProcessEnvironment &environment)
{
    m_environment = environment;
    m_instance.setProcessEnvironment(environment);
}

QString LumisnapSession::downloads() const
{
    return QDir(m_home.path()).filePath(QStringLiteral("Downloads"));
}

LumisnapSession::Result LumisnapSession::run(const QStringList &arguments,
                                             std::chrono::milliseconds deadline) const
{
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.start(m_executable, arguments);
    Result result;
    if (!process.waitForFinished(int(deadline.count()))) {
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        result.exitCode = process.exitCode();
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

bool LumisnapSession::startInstance(std::chrono::milliseconds deadline)
{
    m_instance.start(m_executable, {});
    if (!m_instance.waitForStarted(int(deadline.count())))
        return false;
    return waitUntil([this] { return instancePid() == m_instance.processId(); }, deadline);
}

qint64 LumisnapSession::instancePid() const
{
    QDBusConnection bus = watcherBus();
    if (!bus.isConnected())
        return 0;
    const auto pid = bus.interface()->servicePid(busName);
    return pid.isValid() ? qint64(pid.value()) : 0;
}

bool LumisnapSession::waitForInstanceToEnd(std::chrono::milliseconds deadline)
{
    return waitUntil(
        [this] {
            if (m_instance.state() != QProcess::NotRunning)
                m_instance.waitForFinished(0);
            return instancePid() == 0 && m_instance.state() == QProcess::NotRunning;
        },
        deadline);
}

QByteArray LumisnapSession::instanceLog() const
{
    QFile log(QDir(m_home.path()).filePath(QStringLiteral("lumisnap.log")));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

QStringList LumisnapSession::waitForFiles(const QString &dir, int count, const QString &suffix,
                                          std::chrono::milliseconds deadline) const
{
    QStringList files;
    waitUntil(
        [&] {
            files.clear();
            const QDir folder(dir);
            for (const QString &name : folder.entryList(QDir::Files, QDir::Name)) {
                if (name.endsWith(suffix))
                    files << folder.filePath(name);
            }
            return files.size() >= count;
        },
        deadline);
    return files;
}

} // namespace lumisnap::testing
