// The instance on the session bus (the desktop's private bus): each command reaches the handler
// by its bus method, answers come back as taken or refused with the reason, one process owns the
// name, and a restarted program takes the name over once the old one gives it up.

#include "shell/instance_bus.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QTest>
#include <QTimer>

using namespace lumisnap;
using namespace std::chrono_literals;

namespace {

QDBusConnection connection(const QString &name)
{
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}

} // namespace

class InstanceBusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY2(connection(QStringLiteral("client")).isConnected(), "no session bus");
        QVERIFY(!instanceIsRunning(connection(QStringLiteral("client"))));
    }

    void commandsReachTheInstance_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<InstanceCommand>("command");
        QTest::addColumn<QString>("method");
        const std::tuple<const char *, InstanceCommand, const char *> rows[] = {
            {"area", InstanceCommand::captureArea, "CaptureArea"},
            {"window", InstanceCommand::captureWindow, "CaptureWindow"},
            {"full", InstanceCommand::captureFullScreen, "CaptureFullScreen"},
            {"scrolling", InstanceCommand::captureScrollingArea, "CaptureScrollingArea"},
            {"tray", InstanceCommand::showTray, "OpenRecentCaptures"},
            {"settings", InstanceCommand::openSettings, "OpenSettings"},
            {"quit", InstanceCommand::quit, "Quit"},
        };
        for (const auto &[name, command, method] : rows)
            QTest::newRow(name) << QString::fromLatin1(name) << command << QString::fromLatin1(method);
    }

    void commandsReachTheInstance()
    {
        QFETCH(QString, commandLine);
        QFETCH(InstanceCommand, command);
        QFETCH(QString, method);
        QCOMPARE(commandFromCommandLineName(commandLine), std::optional<InstanceCommand>(command));
        QCOMPARE(commandLineName(command), commandLine);

        QList<InstanceCommand> received;
        InstanceService service(connection(QStringLiteral("instance")),
                                [&](InstanceCommand c, InstanceService::Reply reply) {
                                    received << c;
                                    reply(std::nullopt);
                                });
        QCOMPARE(service.claim(), InstanceService::Claim::owned);
        QDBusConnection client = connection(QStringLiteral("client"));
        QVERIFY(instanceIsRunning(client));

        const CommandDelivery delivery = sendInstanceCommand(client, command);
        QCOMPARE(delivery.result, CommandDelivery::taken);
        QCOMPARE(received, QList<InstanceCommand>{command});

        // The same method as a desktop shortcut or gdbus would call it (the instance runs in this
        // process: its loop must run while waiting).
        const QDBusMessage reply =
            client.call(QDBusMessage::createMethodCall(QString::fromLatin1(instanceBusName),
                                                       QString::fromLatin1(instanceObjectPath),
                                                       QString::fromLatin1(instanceInterface), method),
                        QDBus::BlockWithGui);
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(received.size(), 2);

        // The methods take no arguments (as their introspection says): a call with one is
        // refused and runs nothing.
        QDBusMessage withArgument = QDBusMessage::createMethodCall(
            QString::fromLatin1(instanceBusName), QString::fromLatin1(instanceObjectPath),
            QString::fromLatin1(instanceInterface), method);
        withArgument << QStringLiteral("extra") << 7;
        const QDBusMessage refused = client.call(withArgument, QDBus::BlockWithGui);
        QCOMPARE(refused.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(refused.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        QCOMPARE(refused.errorMessage(),
                 method + QStringLiteral(" takes no arguments, but was called with \"si\""));
        QCOMPARE(received.size(), 2);
        service.release();
    }

    // Refusals carry their reason; an answer may come after the call has returned to the loop.
    void answers()
    {
        InstanceService service(connection(QStringLiteral("instance")),
                                [&](InstanceCommand command, InstanceService::Reply reply) {
                                    if (command == InstanceCommand::quit)
                                        return reply(QStringLiteral("A capture could not be saved."));
                                    QTimer::singleShot(50ms, [reply] { reply(std::nullopt); });
                                });
        QCOMPARE(service.claim(), InstanceService::Claim::owned);
        QDBusConnection client = connection(QStringLiteral("client"));

        const CommandDelivery refused = sendInstanceCommand(client, InstanceCommand::quit);
        QCOMPARE(refused.result, CommandDelivery::refused);
        QCOMPARE(refused.message, QStringLiteral("A capture could not be saved."));
        QCOMPARE(sendInstanceCommand(client, InstanceCommand::captureArea).result, CommandDelivery::taken);

        service.release();
        QTRY_VERIFY(!instanceIsRunning(client));
        QCOMPARE(sendInstanceCommand(client, InstanceCommand::captureArea).result,
                 CommandDelivery::unreachable);
    }

    void oneOwnerAndTakeOver()
    {
        const auto refuseAll = [](InstanceCommand, InstanceService::Reply reply) {
            reply(QStringLiteral("old"));
        };
        const auto takeAll = [](InstanceCommand, InstanceService::Reply reply) {
            reply(std::nullopt);
        };
        auto running = std::make_unique<InstanceService>(connection(QStringLiteral("first")), refuseAll);
        QCOMPARE(running->claim(), InstanceService::Claim::owned);

        // A second start finds it and gives up at once.
        InstanceService second(connection(QStringLiteral("second")), takeAll);
        QCOMPARE(second.claim(), InstanceService::Claim::anotherRunning);
        // A restarted one waits only so long for the old one to leave.
        QCOMPARE(second.claim(100ms), InstanceService::Claim::anotherRunning);
        QDBusConnection client = connection(QStringLiteral("client"));
        QCOMPARE(sendInstanceCommand(client, InstanceCommand::captureArea).result, CommandDelivery::refused);

        // ... and takes the name when the old one ends within the wait.
        QTimer::singleShot(100ms, [&running] { running.reset(); });
        InstanceService restarted(connection(QStringLiteral("restarted")), takeAll);
        QCOMPARE(restarted.claim(5s), InstanceService::Claim::owned);
        QVERIFY(!running);
        QCOMPARE(sendInstanceCommand(client, InstanceCommand::captureArea).result, CommandDelivery::taken);
        restarted.release();
    }
};

QTEST_GUILESS_MAIN(InstanceBusTest)
#include "tst_instance_bus.moc"
