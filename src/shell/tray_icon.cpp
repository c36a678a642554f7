#include "shell/tray_icon.h"

#include "shell/icons.h"

#include <QCursor>
#include <QMenu>

#include <algorithm>
#include <cstdio>

namespace lumisnap {

namespace {

constexpr auto hostCheckInterval = std::chrono::milliseconds(250);

} // namespace

TrayIcon::TrayIcon(QMenu &menu, QObject *parent, std::chrono::milliseconds noticeAfter)
    : QObject(parent), m_menu(menu), m_icon(applicationIcon()),
      m_checksBeforeNotice(int(std::max<qint64>(1, noticeAfter / hostCheckInterval))),
      m_notice(QDBusConnection::sessionBus())
{
    m_icon.setToolTip(QStringLiteral("Lumisnap"));
    m_icon.setContextMenu(&menu);
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger)
            return;
        // Below the icon where the host tells where it is, else at the pointer.
        const QRect icon = m_icon.geometry();
        m_menu.popup(icon.isValid() ? icon.bottomLeft() : QCursor::pos());
    });
    connect(&m_hostWait, &QTimer::timeout, this, &TrayIcon::showWhenHostAppears);
    m_hostWait.start(hostCheckInterval);
    showWhenHostAppears();
}

void TrayIcon::showWhenHostAppears()
{
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_hostWait.stop();
        m_icon.show();
    } else if (++m_hostChecks == m_checksBeforeNotice) {
        std::fprintf(stderr, "lumisnap: no system tray is running; use the command line (lumisnap --help)\n");
        if (qEnvironmentVariable("LUMISNAP_TRAY_NOTICE") != QLatin1String("0"))
            m_notice.show();
    }
}

} // namespace lumisnap
