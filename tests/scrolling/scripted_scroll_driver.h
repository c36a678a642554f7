#pragma once

#include "scrolling/scroll_driver.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <optional>

namespace lumisnap::testing {

// A scroll driver over a tall page image: the region shows `viewportHeight` rows of the page
// from `position` down, and a scroll moves `position` by the distance times `pixelsPerPoint`
// (never past the end of the page). Every call is logged ("validate", "scroll 35", "wait 650",
// "capture", ...) and passed to `onEvent`, where a test can act at that moment. Failures are
// scripted per call. Waits complete at once unless `realWaits` is set.
class ScriptedScrollDriver : public ScrollDriver {
public:
    QImage page;
    int viewportHeight = 0;
    int position = 0;
    double pixelsPerPoint = 1.0;
    bool permission = true;
    bool realWaits = false;

    // Failures, consumed one per call (std::nullopt: the call succeeds).
    std::deque<std::optional<Error>> prepareResults, validateResults, scrollResults, captureResults;
    // Frames returned instead of the page, consumed one per capture.
    std::deque<QImage> frames;

    std::function<void(const QString &)> onEvent;

    QStringList log;
    int permissionRequests = 0;
    std::function<void()> grantPermission; // what the last request asked to be called on a yes
    QList<int> measuredRows;
    QList<Error> explainedErrors;
    std::optional<Error> explanation; // what explainAlignmentFailure answers, when set
    std::chrono::milliseconds totalWait{0};

    QImage frameAt(int top) const { return page.copy(0, top, page.width(), viewportHeight); }
    int maxPosition() const { return std::max(0, page.height() - viewportHeight); }

    bool hasPermission() override
    {
        record(QStringLiteral("hasPermission"));
        return permission;
    }
    void requestPermission(std::function<void()> granted) override
    {
        ++permissionRequests;
        grantPermission = std::move(granted);
        record(QStringLiteral("requestPermission"));
    }
    Expected<void> prepare() override { return scripted(QStringLiteral("prepare"), prepareResults); }
    Expected<void> validate() override { return scripted(QStringLiteral("validate"), validateResults); }
    Expected<void> scroll(double distance) override
    {
        Expected<void> result = scripted(QStringLiteral("scroll %1").arg(distance), scrollResults);
        if (result)
            position = std::min(maxPosition(), position + int(std::lround(distance * pixelsPerPoint)));
        return result;
    }
    QCoro::Task<Expected<QImage>> capture() override
    {
        const Expected<void> result = scripted(QStringLiteral("capture"), captureResults);
        if (!result)
            co_return result.error();
        if (!frames.empty()) {
            QImage frame = frames.front();
            frames.pop_front();
            co_return frame;
        }
        co_return frameAt(position);
    }
    QCoro::Task<bool> wait(std::chrono::milliseconds duration, CancellationToken token) override
    {
        totalWait += duration;
        record(QStringLiteral("wait %1").arg(duration.count()));
        if (realWaits)
            co_return co_await sleepFor(duration, token);
        co_return !token.isCancelled();
    }
    void scrollMeasured(int addedRows) override { measuredRows.append(addedRows); }
    Error explainAlignmentFailure(const Error &error) override
    {
        explainedErrors.append(error);
        return explanation.value_or(error);
    }

private:
    void record(const QString &event)
    {
        log.append(event);
        if (onEvent)
            onEvent(event);
    }
    Expected<void> scripted(const QString &event, std::deque<std::optional<Error>> &results)
    {
        record(event);
        if (results.empty())
            return {};
        const std::optional<Error> result = results.front();
        results.pop_front();
        if (result)
            return *result;
        return {};
    }
};

} // namespace lumisnap::testing
