#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

class QMenu;

namespace lumisnap {

// The program's icon in the desktop's tray. Both a left and a right click open `menu`. At session
// start the tray host may come up after us: the icon appears once there is one, and without one
// the program says once on stderr that it is reachable through its command line.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(QMenu &menu, QObject *parent = nullptr);

    bool isShown() const { return m_icon.isVisible(); }

private:
    void showWhenHostAppears();

    QMenu &m_menu;
    QSystemTrayIcon m_icon;
    QTimer m_hostWait;
    int m_hostChecks = 0;
};

} // namespace lumisnap
