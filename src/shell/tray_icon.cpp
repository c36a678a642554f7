#include "shell/tray_icon.h"

#include "shell/icons.h"

#include <QCursor>
#include <QMenu>

#include <cstdio>

namespace lumisnap {

namespace {

constexpr auto hostCheckInterval = std::chrono::milliseconds(250);
constexpr int checksBeforeWarning = 40; // 10 s

} // namespace

TrayIcon::TrayIcon(QMenu &menu, QObject *parent) : QObject(parent), m_menu(menu), m_icon(applicationIcon())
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
    } else if (++m_hostChecks == checksBeforeWarning) {
        std::fprintf(stderr, "lumisnap: no system tray is running; use the command line (lumisnap --help)\n");
    }
}

} // namespace lumisnap
