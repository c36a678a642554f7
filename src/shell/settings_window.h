#pragma once

#include <QWidget>

class QLabel;
class QTabWidget;

namespace lumisnap {

class CaptureStore;

// The settings window: a General tab with the program's fixed capture settings, and a
// Permissions tab with the screen-access state and the ways to obtain it (ask, open the
// desktop's settings, restart). Nothing in it can be edited; every value is read from the store,
// and the Permissions tab follows the store's access state while it is open.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWindow(CaptureStore &store, QWidget *parent = nullptr);
    ~SettingsWindow() override;

    QTabWidget &tabs() const { return *m_tabs; }
    // Reads the screen-access permission again, as the Recheck button does.
    void recheckScreenAccess();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *makeGeneralPane();
    QWidget *makePermissionsPane();
    void showScreenAccess();

    CaptureStore &m_store;
    QTabWidget *m_tabs = nullptr;
    QLabel *m_statusIcon = nullptr;
    QLabel *m_statusText = nullptr;
    QWidget *m_actions = nullptr;
    QWidget *m_systemSettingsRow = nullptr;
    // What to do instead where the desktop has no settings page for screen access.
    QLabel *m_accessAdvice = nullptr;
};

} // namespace lumisnap
