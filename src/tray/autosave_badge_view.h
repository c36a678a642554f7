#pragma once

#include "tray/tray_layout.h"

#include <QDateTime>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>

namespace lumisnap {

// The time the countdown rings read; the system clock outside tests.
using TrayClock = std::function<QDateTime()>;

// The badge in a card's top-left corner: the countdown ring while an autosave is pending,
// a symbol for the other states, nothing for a dismissed capture.
class AutosaveBadgeView : public QWidget {
    Q_OBJECT
public:
    AutosaveBadgeView(TrayClock clock, QWidget *parent = nullptr);
    void setBadge(const AutosaveBadge &badge, const QDateTime &scheduledAt, std::chrono::milliseconds delay);
    const AutosaveBadge &badge() const { return m_badge; }
    // The share of the ring drawn now.
    double progress() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    TrayClock m_clock;
    AutosaveBadge m_badge;
    QDateTime m_scheduledAt;
    std::chrono::milliseconds m_delay{0};
    QTimer m_tick;
};

} // namespace lumisnap
