#include "shell/settings_texts.h"

#include <QCoreApplication>
#include <QDir>

namespace lumisnap {

QString autosaveDelayText(std::chrono::milliseconds delay)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(delay).count();
    return QCoreApplication::translate("lumisnap::SettingsWindow", "%n seconds", nullptr, int(seconds));
}

QString folderText(const QString &folder, const QString &home)
{
    QString path = QDir::cleanPath(folder);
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
    return allowed ? QCoreApplication::translate("lumisnap::SettingsWindow", "Allowed")
                   : QCoreApplication::translate("lumisnap::SettingsWindow", "Needs access");
}

} // namespace lumisnap
