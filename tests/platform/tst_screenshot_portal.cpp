#include "capture/wait_for_result.h"
#include "platform/wayland/desktop_picture.h"
#include "platform/wayland/screenshot_portal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <optional>

using namespace lumisnap;
using namespace std::chrono_literals;

namespace {

const QString desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The Request object of one screenshot: records that it was closed.
class FakeRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    bool closed = false;
public Q_SLOTS:
    void Close() { closed = true; }
};

// The portal's side: answers Screenshot with a handle and, unless told to stay silent, a
// Response with the scripted code and results right after.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
    Q_PROPERTY(uint version READ version)
public:
    explicit FakePortal(QDBusConnection connection) : m_connection(std::move(connection)) {}
    uint version() const { return 2; }

    std::optional<uint> responseCode = 0;
    QVariantMap results;
    QVariantMap lastOptions;
    FakeRequest request;

public Q_SLOTS:
    QDBusObjectPath Screenshot(const QString &, const QVariantMap &options)
    {
        lastOptions = options;
        const QString handle = desktopPath + QStringLiteral("/request/peer/") +
                               options.value(QStringLiteral("handle_token")).toString();
        m_connection.registerObject(handle, &request, QDBusConnection::ExportAllSlots);
        if (responseCode) {
            QTimer::singleShot(0, this, [this, handle] {
                QDBusMessage response = QDBusMessage::createSignal(
                    handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
                response << *responseCode << results;
                m_connection.send(response);
            });
        }
        return QDBusObjectPath(handle);
    }

private:
    QDBusConnection m_connection;
};

} // namespace

class ScreenshotPortalTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // The portal's side runs on a thread of its own, so that a blocking call can be answered.
    QThread m_serverThread;
    QObject *m_serverContext = nullptr; // lives on that thread
    QDBusServer *m_server = nullptr;
    std::unique_ptr<FakePortal> m_portal;
    std::optional<QDBusConnection> m_client;
    bool m_servePortal = true;

    // The picture the desktop "took", written where the response will point.
    QString writePicture(const QString &name, QColor colour)
    {
        QImage picture(64, 32, QImage::Format_RGB32);
        picture.fill(colour);
        const QString path = m_dir.filePath(name);
        if (!picture.save(path))
            return {};
        return path;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_serverContext = new QObject;
        m_serverContext->moveToThread(&m_serverThread);
        m_serverThread.start();
        QMetaObject::invokeMethod(
            m_serverContext,
            [this] {
                m_server = new QDBusServer(QStringLiteral("unix:dir=") + m_dir.path());
                connect(m_server, &QDBusServer::newConnection, m_server,
                        [this](const QDBusConnection &connection) {
                            auto portal = std::make_unique<FakePortal>(connection);
                            if (m_servePortal) {
                                QDBusConnection(connection)
                                    .registerObject(desktopPath, portal.get(),
                                                    QDBusConnection::ExportAllSlots |
                                                        QDBusConnection::ExportAllProperties);
                            }
                            m_portal = std::move(portal);
                        });
            },
            Qt::BlockingQueuedConnection);
        QVERIFY(m_server->isConnected());
        m_client = QDBusConnection::connectToPeer(m_server->address(), QStringLiteral("client"));
        QVERIFY(m_client->isConnected());
        QTRY_VERIFY(m_portal);
    }
    void cleanup()
    {
        QDBusConnection::disconnectFromPeer(QStringLiteral("client"));
        m_client.reset();
        QMetaObject::invokeMethod(
            m_serverContext,
            [this] {
                m_portal.reset();
                delete m_server;
                m_server = nullptr;
                m_serverContext->deleteLater();
            },
            Qt::BlockingQueuedConnection);
        m_serverThread.quit();
        m_serverThread.wait();
        m_servePortal = true;
    }

    void pictureIsReadAndItsFileDeleted()
    {
        const QString path = writePicture(QStringLiteral("out.png"), Qt::magenta);
        m_portal->results = {{QStringLiteral("uri"), QUrl::fromLocalFile(path).toString()}};
        const ScreenshotPortal portal(*m_client, QStringLiteral("org.freedesktop.portal.Desktop"));
        const Expected<QImage> picture = waitForResult(portal.takePicture(5s));
        QVERIFY2(picture, qPrintable(picture ? QString() : picture.error().message()));
        QCOMPARE(picture->size(), QSize(64, 32));
        QCOMPARE(picture->pixelColor(5, 5), QColor(Qt::magenta));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(m_portal->lastOptions.value(QStringLiteral("interactive")), QVariant(false));
        QVERIFY(!m_portal->lastOptions.value(QStringLiteral("handle_token")).toString().isEmpty());
    }

    void answersOtherThanAPicture_data()
    {
        QTest::addColumn<uint>("code");
        QTest::addColumn<QVariantMap>("results");
        QTest::addColumn<int>("expected");

        const QVariantMap file{{QStringLiteral("uri"), QStringLiteral("file:///nonexistent/out.png")}};
        QTest::newRow("the user cancelled") << 1u << QVariantMap{} << int(DesktopPictureError::refused);
        QTest::newRow("refused by the permission")
            << 2u << QVariantMap{} << int(DesktopPictureError::refused);
        QTest::newRow("success without a uri") << 0u << QVariantMap{} << int(DesktopPictureError::failed);
        QTest::newRow("a uri that is no local file")
            << 0u << QVariantMap{{QStringLiteral("uri"), QStringLiteral("https://example.org/a.png")}}
            << int(DesktopPictureError::failed);
        QTest::newRow("a file that is not there") << 0u << file << int(DesktopPictureError::unreadable);
    }
    void answersOtherThanAPicture()
    {
        QFETCH(uint, code);
        QFETCH(QVariantMap, results);
        QFETCH(int, expected);
        m_portal->responseCode = code;
        m_portal->results = results;
        const Expected<QImage> picture = waitForResult(ScreenshotPortal(*m_client).takePicture(5s));
        QVERIFY(!picture);
        QCOMPARE(picture.error(), Error(DesktopPictureError(expected)));
    }

    // A portal that never answers: the request ends at its deadline and is closed.
    void silenceEndsAtTheDeadline()
    {
        m_portal->responseCode.reset();
        const Expected<QString> file = waitForResult(ScreenshotPortal(*m_client).requestFile(300ms));
        QVERIFY(!file);
        QVERIFY(file.error().is(DesktopPictureError::timedOut));
        QTRY_VERIFY(m_portal->request.closed);
    }

    void withoutAPortalNothingIsAvailable()
    {
        QVERIFY(ScreenshotPortal(*m_client).isAvailable(5s));
        cleanup();
        m_servePortal = false;
        init();
        QVERIFY(!ScreenshotPortal(*m_client).isAvailable(5s));
        const Expected<QImage> picture = waitForResult(ScreenshotPortal(*m_client).takePicture(5s));
        QVERIFY(!picture);
        QVERIFY(picture.error().is(DesktopPictureError::noService));
    }

    // An old picture at the shared path is not taken for the new one, and does not stay.
    void aStaleFileIsRefusedAndDeleted()
    {
        const QString path = writePicture(QStringLiteral("old.png"), Qt::green);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(
            file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        file.close();
        const Expected<QImage> picture = ScreenshotPortal::takeFile(path, QDateTime::currentDateTime());
        QVERIFY(!picture);
        QVERIFY(picture.error().is(DesktopPictureError::foreignFile));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(ScreenshotPortalTest)
#include "tst_screenshot_portal.moc"
