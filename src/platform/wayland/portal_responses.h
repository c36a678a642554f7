#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <utility>

namespace lumisnap {

// What the desktop portals (org.freedesktop.portal.*) share: the object path of their requests and
// sessions, and the Response signal that answers each request.

inline const QString portalDesktopPath = QStringLiteral("/org/freedesktop/portal/desktop");

// A handle token that no other request or session of this process uses.
QString nextPortalToken();

// The object path the portal gives the request or session (`kind`: "request", "session") of
// `token` from the connection `uniqueName` (":1.42").
QString portalObjectPath(const QString &kind, const QString &uniqueName, const QString &token);

// Receives the Response signals of requests, by the request's path. Listens before the request is
// made (at the path the portal will give it; on a connection without a unique name, at every
// request), so that an answer that comes right after the method's reply is not missed.
class PortalResponses : public QObject {
    Q_OBJECT
public:
    explicit PortalResponses(QDBusConnection bus) : m_bus(std::move(bus)) {}
    ~PortalResponses() override;
    PortalResponses(const PortalResponses &) = delete;
    PortalResponses &operator=(const PortalResponses &) = delete;

    // Listens at the path that the request of `token` made on `bus` will get.
    static std::unique_ptr<PortalResponses> forRequest(const QDBusConnection &bus, const QString &token);

    // Listens at `path` too (where the portal's reply says the request is); an empty path listens
    // at every request of the connection.
    void listen(const QString &path);
    // The response code and results answered at `path`, once they have come.
    std::optional<std::pair<uint, QVariantMap>> answerAt(const QString &path) const;

Q_SIGNALS:
    void answered();

private Q_SLOTS:
    void handle(uint response, const QVariantMap &results, const QDBusMessage &message);

private:
    QDBusConnection m_bus;
    QStringList m_paths;
    QHash<QString, std::pair<uint, QVariantMap>> m_answers;
};

} // namespace lumisnap
