#include "tray/tray_layout.h"

#include <QCoreApplication>
#include <algorithm>

namespace lumisnap {

QSizeF traySize(qsizetype count, const std::optional<QRectF> &mainVisibleFrame)
{
    using namespace trayMetrics;
    const double n = double(std::clamp<qsizetype>(count, 1, visibleCards));
    const double content = cardHeight * n + cardSpacing * (n - 1) + 2 * padding;
    const double visibleHeight =
        mainVisibleFrame ? mainVisibleFrame->height() : fallbackVisibleFrame.height();
    const double limit = visibleHeight - screenClearance;
    return QSizeF(width, std::min({limit, content, maximumHeight}));
}

QRectF parkedTrayFrame(qsizetype count, const std::optional<QRectF> &mainVisibleFrame)
{
    const QRectF visible = mainVisibleFrame.value_or(fallbackVisibleFrame);
    return QRectF(QPointF(visible.left() + trayMetrics::margin, visible.top() + trayMetrics::margin),
                  traySize(count, mainVisibleFrame));
}

QRectF frameKeepingTopLeft(const QRectF &frame, QSizeF size)
{
    // y grows upwards: the top edge is y + height.
    return QRectF(QPointF(frame.left(), frame.top() + frame.height() - size.height()), size);
}

QRectF fillSourceRect(QSizeF imageSize, QSizeF target)
{
    if (imageSize.isEmpty() || target.isEmpty())
        return QRectF(QPointF(0, 0), imageSize);
    const double scale = std::max(target.width() / imageSize.width(), target.height() / imageSize.height());
    const QSizeF source = target / scale;
    return QRectF(
        QPointF((imageSize.width() - source.width()) / 2, (imageSize.height() - source.height()) / 2),
        source);
}

QRectF fitRect(QSizeF imageSize, const QRectF &bounds)
{
    if (imageSize.isEmpty() || bounds.isEmpty())
        return QRectF(bounds.center(), QSizeF(0, 0));
    const double scale = std::min(bounds.width() / imageSize.width(), bounds.height() / imageSize.height());
    const QSizeF size = imageSize * scale;
    return QRectF(QPointF(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2),
                  size);
}

double countdownFraction(const QDateTime &scheduledAt, std::chrono::milliseconds delay, const QDateTime &now)
{
    if (delay.count() <= 0)
        return 0;
    const double elapsed = double(scheduledAt.msecsTo(now));
    const double remaining = std::max(double(delay.count()) - elapsed, 0.0);
    return std::min(remaining / double(delay.count()), 1.0);
}

AutosaveBadge autosaveBadge(const AutosaveState &state, bool hasUnsavedChanges,
                            std::chrono::milliseconds delay)
{
    using Kind = AutosaveState::Kind;
    auto symbol = [](TraySymbol symbol, BadgeTint tint, const char *toolTip) {
        return AutosaveBadge{AutosaveBadge::Kind::symbol, symbol, tint,
                             QCoreApplication::translate("lumisnap::TrayLayout", toolTip)};
    };
    switch (state.kind()) {
    case Kind::scheduled: {
        AutosaveBadge badge;
        badge.kind = AutosaveBadge::Kind::countdown;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(delay).count();
        badge.toolTip = QCoreApplication::translate("lumisnap::TrayLayout", "Autosaves to Downloads in %ns",
                                                    nullptr, int(seconds));
        return badge;
    }
    case Kind::pausedByMove:
        return symbol(
            TraySymbol::pauseFill, BadgeTint::orange,
            QT_TRANSLATE_NOOP("lumisnap::TrayLayout", "Autosave paused because the tray was moved"));
    case Kind::pausedForEditing:
        return symbol(TraySymbol::pencil, BadgeTint::orange,
                      QT_TRANSLATE_NOOP("lumisnap::TrayLayout", "Autosave paused while editing"));
    case Kind::failed:
        return symbol(TraySymbol::exclamationmarkTriangle, BadgeTint::red,
                      QT_TRANSLATE_NOOP("lumisnap::TrayLayout", "Save failed. Use Save to retry."));
    case Kind::saved:
        if (hasUnsavedChanges)
            return symbol(TraySymbol::pencil, BadgeTint::orange,
                          QT_TRANSLATE_NOOP("lumisnap::TrayLayout", "Unsaved edits"));
        return symbol(TraySymbol::checkmark, BadgeTint::green,
                      QT_TRANSLATE_NOOP("lumisnap::TrayLayout", "Saved to Downloads"));
    case Kind::dismissed:
        break;
    }
    return {};
}

} // namespace lumisnap
