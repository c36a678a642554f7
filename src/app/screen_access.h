#pragma once

#include "core/alert_presenter.h"
#include "core/platform.h"

#include <QObject>

namespace lumisnap {

// Whether the program may read the screen, and what the user is told when it may not. Checks
// without prompting, asks the desktop at most once per run, and shows the access alert at most
// once per run, in the words of the desktop in use (Platform::screenAccessAdvice). Lives on the
// main thread.
class ScreenAccess : public QObject {
    Q_OBJECT
public:
    ScreenAccess(Platform &platform, AlertPresenter &alerts, QObject *parent = nullptr);

    // Observable: notifies on every assignment, even of an equal value.
    bool hasAccess() const { return m_hasAccess; }
    void setHasAccess(bool access);
    // Reads the desktop's answer again, without prompting.
    void recheck();

    // Checks access without prompting and, when it is missing, asks once per run.
    bool ensure();
    void request();
    bool didRequestThisLaunch() const { return m_didRequestThisLaunch; }
    // A capture found the screen refused after all (the desktop's dialog was answered Deny):
    // reads access again and alerts as a refused request does.
    void captureWasRefused();

    // The access alert, at most once per run. Its settings button, where the desktop has a page,
    // opens it; elsewhere the alert says what to do instead and has one button.
    void showAlert();
    // Opens the desktop's screen-access settings; false when none could be opened.
    bool openSettings();

Q_SIGNALS:
    void hasAccessChanged();

private:
    Platform &m_platform;
    AlertPresenter &m_alerts;
    bool m_hasAccess;
    bool m_didRequestThisLaunch = false;
    bool m_alertIsShowing = false;
    bool m_alertShownThisLaunch = false;
};

} // namespace lumisnap
