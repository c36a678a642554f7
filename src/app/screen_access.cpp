#include "app/screen_access.h"

#include <QPointer>

namespace lumisnap {

ScreenAccess::ScreenAccess(Platform &platform, AlertPresenter &alerts, QObject *parent)
    : QObject(parent), m_platform(platform), m_alerts(alerts),
      m_hasAccess(platform.preflightScreenCaptureAccess())
{
}

void ScreenAccess::setHasAccess(bool access)
{
    m_hasAccess = access;
    Q_EMIT hasAccessChanged();
}

void ScreenAccess::recheck()
{
    setHasAccess(m_platform.preflightScreenCaptureAccess());
}

bool ScreenAccess::ensure()
{
    recheck();
    if (m_hasAccess)
        return true;
    request();
    return m_hasAccess;
}

void ScreenAccess::request()
{
    recheck();
    if (m_hasAccess)
        return;
    if (m_didRequestThisLaunch) {
        recheck();
    } else {
        m_didRequestThisLaunch = true;
        setHasAccess(m_platform.requestScreenCaptureAccess());
    }
    if (!m_hasAccess)
        showAlert();
}

void ScreenAccess::captureWasRefused()
{
    m_didRequestThisLaunch = true;
    recheck();
    showAlert();
}

void ScreenAccess::showAlert()
{
    if (m_alertIsShowing || m_alertShownThisLaunch)
        return;
    m_alertIsShowing = true;
    m_alertShownThisLaunch = true;
    const ScreenAccessAdvice advice = m_platform.screenAccessAdvice();
    const bool hasSettings = !advice.settingsButton.isEmpty();
    const AlertRequest alert{
        advice.title,
        advice.message,
        hasSettings ? QStringList{advice.settingsButton, tr("Not Now")} : QStringList{tr("OK")},
    };
    const QPointer<ScreenAccess> self(this);
    const int choice = m_alerts.showAlert(alert);
    if (!self)
        return;
    if (hasSettings && choice == 0)
        openSettings();
    m_alertIsShowing = false;
}

bool ScreenAccess::openSettings()
{
    return m_platform.openScreenAccessSettings();
}

} // namespace lumisnap
