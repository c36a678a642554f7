#pragma once

#include <QMenu>

#include <functional>

class QAction;

namespace lumisnap {

class CaptureStore;

// The tray icon's menu: the four capture commands, Open Recent Captures, Settings… and Quit, each
// with its icon and shortcut. The capture entries are disabled while a capture runs, Open Recent
// Captures while there is none. While the menu is open, the shortcuts run their entries.
class TrayMenu : public QObject {
    Q_OBJECT
public:
    enum Entry {
        captureArea,
        captureWindow,
        captureFullScreen,
        captureScrollingArea,
        openRecentCaptures,
        settings,
        quit,
    };

    TrayMenu(CaptureStore &store, std::function<void()> openSettings, std::function<void()> quit,
             QObject *parent = nullptr);
    ~TrayMenu() override;

    QMenu &menu() { return m_menu; }
    QAction *action(Entry entry) const { return m_actions[entry]; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateEnabledStates();

    CaptureStore &m_store;
    QMenu m_menu;
    QAction *m_actions[quit + 1] = {};
};

} // namespace lumisnap
