#pragma once

#include "core/capture_types.h"

#include <QDateTime>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <chrono>
#include <optional>

namespace lumisnap {

// The tray's measures, in points.
namespace trayMetrics {
inline constexpr double cardWidth = 228;
inline constexpr double cardHeight = 148;
inline constexpr double thumbnailHeight = 102;
inline constexpr double actionBarHeight = 46;
inline constexpr double cardSpacing = 10;
inline constexpr double padding = 10;
inline constexpr double width = cardWidth + 2 * padding;
inline constexpr double maximumHeight = 680;
// Kept free above the tray on a low screen.
inline constexpr double screenClearance = 40;
// From the left and bottom edges of the visible area to the parked tray.
inline constexpr double margin = 18;
inline constexpr int visibleCards = 4;
inline constexpr double cornerRadius = 12;
inline constexpr double cardCornerRadius = 10;
inline constexpr double badgeInset = 8;
} // namespace trayMetrics

// The visible area assumed when there is no main screen.
inline const QRectF fallbackVisibleFrame(0, 0, 1440, 900);

// The tray window's size for `count` captures: one to four cards, beyond that the column
// scrolls; never taller than the main screen's visible area less 40 points.
QSizeF traySize(qsizetype count, const std::optional<QRectF> &mainVisibleFrame);

// Where the tray is parked: its bottom-left corner 18 points from the bottom-left corner of the
// main screen's visible area (global space, y up).
QRectF parkedTrayFrame(qsizetype count, const std::optional<QRectF> &mainVisibleFrame);

// `frame` re-sized to `size` with its top-left corner kept (global space, y up): a tray the user
// moved grows and shrinks downwards.
QRectF frameKeepingTopLeft(const QRectF &frame, QSizeF size);

// The part of an image of `imageSize` that fills a `target` area without distortion: the whole
// of its shorter dimension, centred, cut at the other.
QRectF fillSourceRect(QSizeF imageSize, QSizeF target);

// `imageSize` scaled to fit inside `bounds` without distortion, centred (letterboxed).
QRectF fitRect(QSizeF imageSize, const QRectF &bounds);

// How much of the autosave countdown is left at `now`, from 1 (just started) to 0 (due):
// the share of `delay` that has not yet passed since `scheduledAt`. 0 when `delay` is not
// positive.
double countdownFraction(const QDateTime &scheduledAt, std::chrono::milliseconds delay, const QDateTime &now);

// The symbols the tray draws.
enum class TraySymbol {
    xmark,
    pencil,
    docOnDoc,
    squareAndArrowDown,
    pin,
    pauseFill,
    exclamationmarkTriangle,
    checkmark,
    clock
};

// The colours of the badge symbols.
enum class BadgeTint { orange, red, green };

// What a card's autosave badge shows for the item's state.
struct AutosaveBadge {
    enum class Kind { none, countdown, symbol };
    Kind kind = Kind::none;
    TraySymbol symbol = TraySymbol::checkmark; // for Kind::symbol
    BadgeTint tint = BadgeTint::green;         // for Kind::symbol
    QString toolTip;

    friend bool operator==(const AutosaveBadge &, const AutosaveBadge &) = default;
};

AutosaveBadge autosaveBadge(const AutosaveState &state, bool hasUnsavedChanges,
                            std::chrono::milliseconds delay);

} // namespace lumisnap
