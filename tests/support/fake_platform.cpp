#include "fake_platform.h"

#include "core/capture_error.h"
#include "core/screen_space.h"

#include <QPainter>

namespace lumisnap::testing {

ScreenInfo FakePlatform::makeScreen(QPointF origin, QSizeF size, double scale, quint32 number,
                                    double primaryHeight)
{
    ScreenInfo screen;
    screen.name = QStringLiteral("FAKE-%1").arg(number);
    screen.frame = QRectF(origin, size);
    screen.visibleFrame = screen.frame;
    // The primary screen sits at the root origin; every screen shares this screen's scale.
    const GlobalSpace space(QRect(0, 0, 1, qRound(primaryHeight * scale)), scale);
    screen.rootGeometry = space.toRoot(screen.frame).toRect();
    screen.backingScale = scale;
    screen.displayNumber = number;
    return screen;
}

ScreenInfo FakePlatform::makeScreen(QRectF frame, QRect rootGeometry, double scale,
                                    std::optional<quint32> number)
{
    ScreenInfo screen;
    if (number)
        screen.name = QStringLiteral("FAKE-%1").arg(*number);
    screen.frame = frame;
    screen.visibleFrame = frame;
    screen.rootGeometry = rootGeometry;
    screen.backingScale = scale;
    screen.displayNumber = number;
    return screen;
}

std::optional<ScreenInfo> FakePlatform::mainScreen() const
{
    if (mainScreenIndex < 0 || mainScreenIndex >= screenList.size())
        return std::nullopt;
    return screenList.at(mainScreenIndex);
}

bool FakePlatform::preflightScreenCaptureAccess()
{
    ++preflightCalls;
    return screenAccess;
}

bool FakePlatform::requestScreenCaptureAccess()
{
    ++requestCalls;
    screenAccess = screenAccessAfterRequest;
    return screenAccess;
}

Expected<QImage> FakePlatform::grabRootRect(const QRect &rootRect)
{
    grabbedRects.append(rootRect);
    if (onGrabRootRect)
        onGrabRootRect();
    if (grabFailure)
        return *grabFailure;
    QImage out(rootRect.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.drawImage(QPoint(0, 0), rootImage, rootRect);
    return out;
}

QCoro::Task<Expected<QImage>> FakePlatform::cutFromNewPicture(QRect rootRect)
{
    picturedRects.append(rootRect);
    Expected<QImage> cut = grabRootRect(rootRect);
    grabbedRects.removeLast();
    co_return cut;
}

QCoro::Task<Expected<QImage>> FakePlatform::pictureOfPickedWindow()
{
    ++windowPicks;
    co_return pickedWindow;
}

Expected<QImage> FakePlatform::grabWindow(quint32 windowNumber)
{
    grabbedWindows.append(windowNumber);
    const auto it = windowImages.constFind(windowNumber);
    if (it == windowImages.constEnd())
        return CaptureError::windowUnavailable;
    return *it;
}

bool FakePlatform::activateWindow(quint32 windowNumber)
{
    activatedWindows.append(windowNumber);
    return activateAnswer;
}

bool FakePlatform::requestEventPostingAccess(std::function<void()>)
{
    ++eventRequestCalls;
    eventAccess = eventAccessAfterRequest;
    return eventAccess;
}

Expected<void> FakePlatform::postWheelClicks(const QPoint &rootPoint, int clicks)
{
    if (wheelFailure)
        return *wheelFailure;
    wheels.append({rootPoint, clicks});
    // Synthetic clicks land where the pointer is: it moves to the point first.
    rootPointer = rootPoint;
    if (onPostWheelClicks)
        onPostWheelClicks();
    return {};
}

void FakePlatform::warpPointer(const QPoint &rootPoint)
{
    warps.append(rootPoint);
    rootPointer = rootPoint;
}

bool FakePlatform::openUrl(const QUrl &url)
{
    openedUrls.append(url);
    return openUrlAnswers.isEmpty() ? true : openUrlAnswers.takeFirst();
}

bool FakePlatform::relaunch(const QStringList &arguments)
{
    relaunches.append(arguments);
    return true;
}

QStringList RecordingAlertPresenter::messages() const
{
    QStringList result;
    for (const AlertRequest &alert : alerts)
        result << alert.message;
    return result;
}

int RecordingAlertPresenter::showAlert(const AlertRequest &alert)
{
    alerts.append(alert);
    return answer;
}

} // namespace lumisnap::testing
