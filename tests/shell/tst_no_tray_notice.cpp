// With no tray host, the program tells the user once how to capture without its icon: through
// the desktop's notification server where one runs on the session bus (a fake one here, on the
// private desktop's bus), else in a small window of its own that blocks nothing.

#include "platform/x11/x11_platform.h"
#include "shell/no_tray_notice.h"
#include "support/desktop.h"
#include "support/lumisnap_session.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLabel>
#include <QTest>

using namespace lumisnap;
using namespace lumisnap::testing;

namespace {

const QString notifications = QStringLiteral("org.freedesktop.Notifications");

// A notification server that keeps what it is sent.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notification {
        QString appName;
        QString summary;
        QString body;
        qint32 timeout = -1;
    };

    FakeNotificationServer()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                              QStringLiteral("notification-server")))
    {
    }
    ~FakeNotificationServer() override
    {
        stop();
        QDBusConnection::disconnectFromBus(QStringLiteral("notification-server"));
    }

    bool start()
    {
        return m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                    QDBusConnection::ExportAllSlots) &&
               m_bus.registerService(notifications);
    }
    void stop()
    {
        m_bus.unregisterService(notifications);
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }

    QList<Notification> received;

public Q_SLOTS:
    uint Notify(const QString &appName, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int timeout)
    {
        received.append({appName, summary, body, timeout});
        return uint(received.size());
    }

private:
    QDBusConnection m_bus;
};

// What the notice must tell, wherever it shows.
void checkTexts(const QString &summary, const QString &body)
{
    QVERIFY(summary.contains(QStringLiteral("without a tray icon")));
    QVERIFY(body.contains(QStringLiteral("\"lumisnap area\"")));
    QVERIFY(body.contains(QStringLiteral("keyboard shortcut")));
    QVERIFY(body.contains(QStringLiteral("GNOME")));
    QVERIFY(body.contains(QStringLiteral("gnome-shell-extension-appindicator")));
}

} // namespace

class NoTrayNoticeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(QDBusConnection::sessionBus().isConnected()); }

    // A running notification server gets the notice, once; no window opens.
    void notificationWhereAServerRuns()
    {
        FakeNotificationServer server;
        QVERIFY(server.start());
        NoTrayNotice notice(QDBusConnection::sessionBus());
        notice.show();
        notice.show();
        QVERIFY(QTest::qWaitFor([&] { return notice.shown() == NoTrayNotice::Shown::notification; }));
        QCOMPARE(server.received.size(), 1);
        const FakeNotificationServer::Notification &sent = server.received.front();
        QCOMPARE(sent.appName, QStringLiteral("Lumisnap"));
        QCOMPARE(sent.timeout, 0); // stays until the user closes it
        checkTexts(sent.summary, sent.body);
        QVERIFY(!notice.window());
    }

    // Without a server the notice is a window of its own: shown, not modal, once.
    void windowWithoutAServer()
    {
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(notifications).value());
        NoTrayNotice notice(QDBusConnection::sessionBus());
        notice.show();
        QVERIFY(QTest::qWaitFor([&] { return notice.shown() == NoTrayNotice::Shown::window; }));
        QWidget *window = notice.window();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowModality(), Qt::NonModal);
        const QLabel *text = window->findChild<QLabel *>();
        QVERIFY(text);
        checkTexts(window->windowTitle(), text->text());
        notice.show();
        QCOMPARE(QApplication::topLevelWidgets().count(window), 1);
        window->close();
        QVERIFY(QTest::qWaitFor([&] { return !notice.window(); }));
    }

    // The program on a desktop without a tray host: the notice comes a few seconds after the
    // start, through the notification server when there is one, else as a window.
    void programGivesTheNotice_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("notification server") << true;
        QTest::newRow("no notification server") << false;
    }

    void programGivesTheNotice()
    {
        QFETCH(bool, server);
        FakeNotificationServer notifications;
        if (server)
            QVERIFY(notifications.start());
        LumisnapSession session(QStringLiteral(LUMISNAP_EXECUTABLE));
        QProcessEnvironment environment = session.environment();
        environment.remove(QStringLiteral("LUMISNAP_TRAY_NOTICE"));
        session.setEnvironment(environment);
        QVERIFY(session.startInstance());
        auto platform = X11Platform::connect();
        QVERIFY(platform);
        if (server) {
            QVERIFY(waitUntil([&] { return !notifications.received.isEmpty(); }));
            checkTexts(notifications.received.front().summary, notifications.received.front().body);
            QVERIFY(!instanceWindow(**platform, session, NoTrayNotice::summary()));
        } else {
            QVERIFY(waitUntil(
                [&] { return instanceWindow(**platform, session, NoTrayNotice::summary()).has_value(); }));
        }
        QCOMPARE(session.run({QStringLiteral("quit")}).exitCode, 0);
        QVERIFY(session.waitForInstanceToEnd());
        QCOMPARE(notifications.received.size(), server ? 1 : 0);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    NoTrayNoticeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_no_tray_notice.moc"
