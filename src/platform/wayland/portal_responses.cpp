#include "platform/wayland/portal_responses.h"

#include <atomic>

#include <unistd.h>

namespace lumisnap {

namespace {

const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString responseSignal = QStringLiteral("Response");

} // namespace

QString nextPortalToken()
{
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("lumisnap%1_%2").arg(::getpid()).arg(++counter);
}

QString portalObjectPath(const QString &kind, const QString &uniqueName, const QString &token)
{
    QString sender = uniqueName;
    sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0).replace(QLatin1Char('.'), QLatin1Char('_'));
    return portalDesktopPath + QLatin1Char('/') + kind + QLatin1Char('/') + sender + QLatin1Char('/') + token;
}

std::unique_ptr<PortalResponses> PortalResponses::forRequest(const QDBusConnection &bus, const QString &token)
{
    auto responses = std::make_unique<PortalResponses>(bus);
    responses->listen(bus.baseService().isEmpty()
                          ? QString()
                          : portalObjectPath(QStringLiteral("request"), bus.baseService(), token));
    return responses;
}

PortalResponses::~PortalResponses()
{
    for (const QString &path : std::as_const(m_paths))
        m_bus.disconnect(QString(), path, requestInterface, responseSignal, this,
                         SLOT(handle(uint, QVariantMap, QDBusMessage)));
}

void PortalResponses::listen(const QString &path)
{
    if (m_paths.contains(path) || m_paths.contains(QString()))
        return;
    if (m_bus.connect(QString(), path, requestInterface, responseSignal, this,
                      SLOT(handle(uint, QVariantMap, QDBusMessage))))
        m_paths.append(path);
}

std::optional<std::pair<uint, QVariantMap>> PortalResponses::answerAt(const QString &path) const
{
    const auto found = m_answers.constFind(path);
    if (found == m_answers.cend())
        return std::nullopt;
    return *found;
}

void PortalResponses::handle(uint response, const QVariantMap &results, const QDBusMessage &message)
{
    if (m_answers.contains(message.path()))
        return;
    m_answers.insert(message.path(), {response, results});
    Q_EMIT answered();
}

} // namespace lumisnap
