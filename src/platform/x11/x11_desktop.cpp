#include "platform/x11/x11_platform.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>

namespace lumisnap {

bool X11Platform::openUrl(const QUrl &url)
{
    // The desktop's URL handlers need a GUI application.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    return QDesktopServices::openUrl(url);
}

bool X11Platform::relaunch(const QStringList &arguments)
{
    if (!QCoreApplication::instance())
        return false;
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments);
}

} // namespace lumisnap
