#include "shell/settings_texts.h"

#include <QDir>

namespace lumisnap {

QString autosaveDelayText(std::chrono::milliseconds delay)
{
    return QStringLiteral("%1 seconds").arg(std::chrono::duration_cast<std::chrono::seconds>(delay).count());
}

QString folderText(const QString &folder, const QString &home)
{
    const QString path = QDir::cleanPath(folder);
    const QString homePath = QDir::cleanPath(home);
    if (homePath.isEmpty() || homePath == QLatin1String("/"))
        return path;
    if (path == homePath)
        return QStringLiteral("~");
    if (path.startsWith(homePath + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(homePath.size());
    return path;
}

QString screenAccessText(bool allowed)
{
    return allowed ? QStringLiteral("Allowed") : QStringLiteral("Needs access");
}

} // namespace lumisnap
