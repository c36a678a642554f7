#pragma once

#include "shell/no_tray_notice.h"

#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include <chrono>

class QMenu;

namespace lumisnap {

// The program's icon in the desktop's tray. Both a left and a right click open `menu`. At session
// start the tray host may come up after us: the icon appears once there is one. When none has
// come after `noticeAfter`, the program tells the user once how to capture without it (a
// notification, else a small window) and says so on stderr; LUMISNAP_TRAY_NOTICE=0 in the
// environment keeps it to stderr (scripted sessions).
class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QMenu &menu, QObject *parent = nullptr,
                      std::chrono::milliseconds noticeAfter = std::chrono::seconds(5));

    NoTrayNotice &notice() { return m_notice; }

private:
    void showWhenHostAppears();

    QMenu &m_menu;
    QSystemTrayIcon m_icon;
    QTimer m_hostWait;
    int m_hostChecks = 0;
    int m_checksBeforeNotice;
    NoTrayNotice m_notice;
};

} // namespace lumisnap
