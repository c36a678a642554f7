#include "capture/wait_for_result.h"
#include "platform/wayland/remote_desktop_portal.h"
#include "platform/wayland/remote_desktop_poster.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServer>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <optional>

using namespace lumisnap;
using namespace std::chrono_literals;

namespace {

const QString desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString sessionPath = QStringLiteral("/org/freedesktop/portal/desktop/session/peer/s1");

// The Request object of one call: records that it was closed.
class FakeRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    bool closed = false;
public Q_SLOTS:
    void Close() { closed = true; }
};

// The session object: records that it was closed.
class FakeSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public:
    bool closed = false;
public Q_SLOTS:
    void Close() { closed = true; }
};

// The portal's side: answers each request with a handle and, unless its answer is scripted as
// silence, a Response right after. Records every call, in order, as "Method arguments...".
class FakeRemoteDesktop : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.RemoteDesktop")
    Q_PROPERTY(uint AvailableDeviceTypes READ availableDeviceTypes)
public:
    explicit FakeRemoteDesktop(QDBusConnection connection) : m_connection(std::move(connection))
    {
        m_connection.registerObject(sessionPath, &session, QDBusConnection::ExportAllSlots);
    }
    uint availableDeviceTypes() const { return 7; }

    // The response code of each request by method; none: no Response at all.
    QHash<QString, std::optional<uint>> codes{{QStringLiteral("CreateSession"), 0u},
                                              {QStringLiteral("SelectDevices"), 0u},
                                              {QStringLiteral("Start"), 0u}};
    uint grantedDevices = 2;
    QStringList calls;
    QVariantMap selectOptions;
    FakeRequest request;
    FakeSession session;

    void closeSession()
    {
        m_connection.send(QDBusMessage::createSignal(sessionPath,
                                                     QStringLiteral("org.freedesktop.portal.Session"),
                                                     QStringLiteral("Closed"))
                          << QVariantMap());
    }

public Q_SLOTS:
    QDBusObjectPath CreateSession(const QVariantMap &options)
    {
        calls << QStringLiteral("CreateSession");
        return answer(QStringLiteral("CreateSession"), options,
                      {{QStringLiteral("session_handle"), sessionPath}});
    }
    QDBusObjectPath SelectDevices(const QDBusObjectPath &handle, const QVariantMap &options)
    {
        calls << QStringLiteral("SelectDevices ") + handle.path();
        selectOptions = options;
        return answer(QStringLiteral("SelectDevices"), options, {});
    }
    QDBusObjectPath Start(const QDBusObjectPath &handle, const QString &, const QVariantMap &options)
    {
        calls << QStringLiteral("Start ") + handle.path();
        return answer(QStringLiteral("Start"), options, {{QStringLiteral("devices"), grantedDevices}});
    }
    void NotifyPointerMotion(const QDBusObjectPath &handle, const QVariantMap &, double dx, double dy)
    {
        calls << QStringLiteral("NotifyPointerMotion %1 %2 %3").arg(handle.path()).arg(dx).arg(dy);
    }
    void NotifyPointerAxisDiscrete(const QDBusObjectPath &handle, const QVariantMap &, uint axis, int steps)
    {
        calls << QStringLiteral("NotifyPointerAxisDiscrete %1 %2 %3").arg(handle.path()).arg(axis).arg(steps);
    }

private:
    QDBusObjectPath answer(const QString &method, const QVariantMap &options, const QVariantMap &results)
    {
        const QString handle = desktopPath + QStringLiteral("/request/peer/") +
                               options.value(QStringLiteral("handle_token")).toString();
        m_connection.registerObject(handle, &request, QDBusConnection::ExportAllSlots);
        if (const std::optional<uint> code = codes.value(method)) {
            QTimer::singleShot(0, this, [this, handle, code = *code, results] {
                QDBusMessage response = QDBusMessage::createSignal(
                    handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
                response << code << results;
                m_connection.send(response);
            });
        }
        return QDBusObjectPath(handle);
    }

    QDBusConnection m_connection;
};

} // namespace

class RemoteDesktopPortalTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // The portal's side runs on a thread of its own, so that a blocking call can be answered.
    QThread m_serverThread;
    QObject *m_serverContext = nullptr; // lives on that thread
    QDBusServer *m_server = nullptr;
    std::unique_ptr<FakeRemoteDesktop> m_portal;
    std::optional<QDBusConnection> m_client;

    // Runs `work` on the portal's thread and waits for it.
    void onPortal(const std::function<void()> &work)
    {
        QMetaObject::invokeMethod(m_serverContext, work, Qt::BlockingQueuedConnection);
    }
    QStringList calls()
    {
        QStringList calls;
        onPortal([&] { calls = m_portal->calls; });
        return calls;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_serverContext = new QObject;
        m_serverContext->moveToThread(&m_serverThread);
        m_serverThread.start();
        onPortal([this] {
            m_server = new QDBusServer(QStringLiteral("unix:dir=") + m_dir.path());
            connect(m_server, &QDBusServer::newConnection, m_server,
                    [this](const QDBusConnection &connection) {
                        auto portal = std::make_unique<FakeRemoteDesktop>(connection);
                        QDBusConnection(connection)
                            .registerObject(desktopPath, portal.get(),
                                            QDBusConnection::ExportAllSlots |
                                                QDBusConnection::ExportAllProperties);
                        m_portal = std::move(portal);
                    });
        });
        QVERIFY(m_server->isConnected());
        m_client = QDBusConnection::connectToPeer(m_server->address(), QStringLiteral("client"));
        QVERIFY(m_client->isConnected());
        QTRY_VERIFY(m_portal);
    }
    void cleanup()
    {
        QDBusConnection::disconnectFromPeer(QStringLiteral("client"));
        m_client.reset();
        onPortal([this] {
            m_portal.reset();
            delete m_server;
            m_server = nullptr;
            m_serverContext->deleteLater();
        });
        m_serverThread.quit();
        m_serverThread.wait();
    }

    // Allowed: a session with the pointer alone, then wheel clicks and moves in it, in order,
    // and the session closed at the end.
    void allowedSessionCarriesThePointer()
    {
        RemoteDesktopPortal portal(*m_client);
        QVERIFY(portal.offersPointer(5s));
        QVERIFY(!portal.isOpen());
        QVERIFY(!portal.turnWheel(1)); // nothing before the user allowed it
        const Expected<void> opened = waitForResult(portal.open(5s));
        QVERIFY2(opened, qPrintable(opened ? QString() : opened.error().message()));
        QVERIFY(portal.isOpen());
        QVERIFY(portal.movePointerBy(QPointF(-12.5, 40)));
        QVERIFY(portal.turnWheel(3));
        QVERIFY(portal.turnWheel(-2));
        QCOMPARE(calls(),
                 QStringList({QStringLiteral("CreateSession"), QStringLiteral("SelectDevices ") + sessionPath,
                              QStringLiteral("Start ") + sessionPath,
                              QStringLiteral("NotifyPointerMotion %1 -12.5 40").arg(sessionPath),
                              QStringLiteral("NotifyPointerAxisDiscrete %1 0 3").arg(sessionPath),
                              QStringLiteral("NotifyPointerAxisDiscrete %1 0 -2").arg(sessionPath)}));
        QVariantMap selected;
        onPortal([&] { selected = m_portal->selectOptions; });
        QCOMPARE(selected.value(QStringLiteral("types")).toUInt(), 2u);
        // Opening again keeps the session: the user is not asked twice.
        QVERIFY(waitForResult(portal.open(5s)));
        QCOMPARE(calls().count(QStringLiteral("CreateSession")), 1);

        portal.close();
        QVERIFY(!portal.isOpen());
        bool closed = false;
        QTRY_VERIFY((onPortal([&] { closed = m_portal->session.closed; }), closed));
        QVERIFY(!portal.turnWheel(1));
    }

    void answersOtherThanConsent_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<uint>("code");
        QTest::addColumn<uint>("devices");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("sessionClosed");

        QTest::newRow("the user cancelled the dialog")
            << QStringLiteral("Start") << 1u << 2u << int(RemoteDesktopError::refused) << true;
        QTest::newRow("the desktop refused the dialog")
            << QStringLiteral("Start") << 2u << 2u << int(RemoteDesktopError::refused) << true;
        QTest::newRow("allowed without the pointer")
            << QStringLiteral("Start") << 0u << 1u << int(RemoteDesktopError::noPointer) << true;
        QTest::newRow("no session created")
            << QStringLiteral("CreateSession") << 2u << 2u << int(RemoteDesktopError::refused) << false;
        QTest::newRow("the devices refused")
            << QStringLiteral("SelectDevices") << 2u << 2u << int(RemoteDesktopError::refused) << true;
    }
    void answersOtherThanConsent()
    {
        QFETCH(QString, method);
        QFETCH(uint, code);
        QFETCH(uint, devices);
        QFETCH(int, expected);
        QFETCH(bool, sessionClosed);
        onPortal([&] {
            m_portal->codes[method] = code;
            m_portal->grantedDevices = devices;
        });
        RemoteDesktopPortal portal(*m_client);
        const Expected<void> opened = waitForResult(portal.open(5s));
        QVERIFY(!opened);
        QCOMPARE(opened.error(), Error(RemoteDesktopError(expected)));
        QVERIFY(!portal.isOpen());
        QVERIFY(!portal.turnWheel(1));
        // A session the desktop made is not left open.
        bool closed = false;
        if (sessionClosed)
            QTRY_VERIFY((onPortal([&] { closed = m_portal->session.closed; }), closed));
        QVERIFY(calls().filter(QStringLiteral("Notify")).isEmpty());
    }

    // A dialog no one answers: the request ends at the deadline and is closed, which dismisses it.
    void unansweredDialogEndsAtTheDeadline()
    {
        onPortal([&] { m_portal->codes[QStringLiteral("Start")].reset(); });
        RemoteDesktopPortal portal(*m_client);
        const Expected<void> opened = waitForResult(portal.open(300ms));
        QVERIFY(!opened);
        QVERIFY(opened.error().is(RemoteDesktopError::timedOut));
        QVERIFY(!portal.isOpen());
        bool closed = false;
        QTRY_VERIFY(
            (onPortal([&] { closed = m_portal->request.closed && m_portal->session.closed; }), closed));
    }

    // The desktop ends the session (the user stopped it from the shell): nothing more is posted.
    void sessionEndedByTheDesktop()
    {
        RemoteDesktopPortal portal(*m_client);
        QVERIFY(waitForResult(portal.open(5s)));
        QSignalSpy ended(&portal, &RemoteDesktopPortal::closedByDesktop);
        onPortal([&] { m_portal->closeSession(); });
        QVERIFY(ended.wait(5000));
        QVERIFY(!portal.isOpen());
        const Expected<void> wheel = portal.turnWheel(1);
        QVERIFY(!wheel);
        QVERIFY(wheel.error().is(RemoteDesktopError::closed));
    }

    // The wheel of a scrolling capture: the desktop asks once, however often the capture asks, and
    // the session ends with the capture; the next capture asks again.
    void posterAsksOncePerCapture()
    {
        const auto poster =
            makeRemoteDesktopPoster(*m_client, [] { return QList<QRect>{QRect(0, 0, 1920, 1080)}; });
        QVERIFY(!poster->hasConsent());
        std::vector<Expected<void>> answers;
        poster->requestConsent([&](Expected<void> answer) { answers.push_back(answer); });
        poster->requestConsent([&](Expected<void> answer) { answers.push_back(answer); });
        QVERIFY(answers.empty()); // never from within the request
        QTRY_COMPARE(answers.size(), size_t(2));
        QVERIFY(answers[0] && answers[1]);
        QVERIFY(poster->hasConsent());
        QCOMPARE(calls().count(QStringLiteral("CreateSession")), 1);

        poster->endSession();
        QVERIFY(!poster->hasConsent());
        bool closed = false;
        QTRY_VERIFY((onPortal([&] { closed = m_portal->session.closed; }), closed));
        answers.clear();
        poster->requestConsent([&](Expected<void> answer) { answers.push_back(answer); });
        QTRY_COMPARE(answers.size(), size_t(1));
        QCOMPARE(calls().count(QStringLiteral("CreateSession")), 2);
    }

    void posterPassesTheRefusalOn()
    {
        onPortal([&] { m_portal->codes[QStringLiteral("Start")] = 1u; });
        const auto poster =
            makeRemoteDesktopPoster(*m_client, [] { return QList<QRect>{QRect(0, 0, 1920, 1080)}; });
        std::optional<Expected<void>> answer;
        poster->requestConsent([&](Expected<void> a) { answer = a; });
        QTRY_VERIFY(answer);
        QVERIFY(!*answer);
        QVERIFY(answer->error().is(RemoteDesktopError::refused));
        QVERIFY(!poster->hasConsent());
        QVERIFY(!poster->postWheelClicks(QPoint(10, 10), QRect(0, 0, 1920, 1080), 1));
    }

    // On one screen the pointer goes into its bottom-right corner (the compositor holds it there)
    // and back onto the point before the wheel turns; with several screens that corner is not
    // known, and the wheel turns where the pointer is.
    void posterPlacesThePointerOnOneScreen_data()
    {
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QStringList>("motions");

        QTest::newRow("one screen") << QList<QRect>{QRect(0, 0, 1920, 1080)} << QPoint(700, 400)
                                    << QStringList{QStringLiteral("7680 4320"), QStringLiteral("-1219 -679")};
        QTest::newRow("one screen, its last pixel")
            << QList<QRect>{QRect(0, 0, 800, 600)} << QPoint(799, 599)
            << QStringList{QStringLiteral("3200 2400"), QStringLiteral("0 0")};
        QTest::newRow("two screens") << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)}
                                     << QPoint(700, 400) << QStringList{};
    }
    void posterPlacesThePointerOnOneScreen()
    {
        QFETCH(QList<QRect>, screens);
        QFETCH(QPoint, point);
        QFETCH(QStringList, motions);
        const auto poster = makeRemoteDesktopPoster(*m_client, [screens] { return screens; });
        QCOMPARE(poster->placesPointerAbsolutely(), !motions.isEmpty());
        bool answered = false;
        poster->requestConsent([&](Expected<void> answer) { answered = bool(answer); });
        QTRY_VERIFY(answered);
        QRect layout;
        for (const QRect &screen : screens)
            layout |= screen;
        QVERIFY(poster->postWheelClicks(point, layout, 4));
        QStringList expected;
        for (const QString &motion : motions)
            expected << QStringLiteral("NotifyPointerMotion %1 %2").arg(sessionPath, motion);
        expected << QStringLiteral("NotifyPointerAxisDiscrete %1 0 4").arg(sessionPath);
        QCOMPARE(calls().filter(QStringLiteral("Notify")), expected);
        QCOMPARE(bool(poster->movePointer(point, layout)), !motions.isEmpty());
    }
};

QTEST_GUILESS_MAIN(RemoteDesktopPortalTest)
#include "tst_remote_desktop_portal.moc"
