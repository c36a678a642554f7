#pragma once

#include "tray/spring.h"
#include "tray/tray_layout.h"
#include "tray/tray_style.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>

namespace lumisnap {

class CaptureItem;
class CaptureStore;

// The time the countdown rings read; the system clock outside tests.
using TrayClock = std::function<QDateTime()>;

// A round button with a symbol that grows while the pointer is over it (the card's dismiss
// button, the pinned panel's close button). Only the circle takes clicks.
class HoverScaleButton : public QAbstractButton {
    Q_OBJECT
public:
    HoverScaleButton(double diameter, QColor fill, double symbolSize, QWidget *parent = nullptr);
    HoverScaleModifier &hoverScale() { return m_hover; }
    // The circle's centre in the widget (the widget leaves room for the grown circle).
    QPointF circleCentre() const { return QRectF(rect()).center(); }
    // Fades the whole button (it still takes clicks).
    void setContentOpacity(double opacity);
    double contentOpacity() const { return m_opacity; }

protected:
    void paintEvent(QPaintEvent *) override;
    bool hitButton(const QPoint &pos) const override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    double m_diameter;
    QColor m_fill;
    double m_symbolSize;
    double m_opacity = 1.0;
    HoverScaleModifier m_hover;
};

// One of the card's four actions: a symbol above its title.
class TrayActionButton : public QAbstractButton {
    Q_OBJECT
public:
    TrayActionButton(TraySymbol symbol, const QString &title, QWidget *parent = nullptr);
    TraySymbol symbol() const { return m_symbol; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    TraySymbol m_symbol;
};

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

// One capture in the tray: its thumbnail (drag it out), the autosave badge, the dismiss
// button and the Edit, Copy, Save and Pin actions; the same actions in a context menu.
class CaptureTrayItemView : public QWidget {
    Q_OBJECT
public:
    CaptureTrayItemView(std::shared_ptr<CaptureItem> item, CaptureStore &store, TrayClock clock,
                        QWidget *parent = nullptr);

    const std::shared_ptr<CaptureItem> &item() const { return m_item; }
    // The thumbnail as drawn: the capture scaled to fill the thumbnail area, made once per image.
    const QImage &thumbnail() const { return m_thumbnail; }
    AutosaveBadgeView &badgeView() { return *m_badge; }
    HoverScaleButton &dismissButton() { return *m_dismiss; }
    QList<TrayActionButton *> actionButtons() const { return m_actions; }
    static QRectF thumbnailRect()
    {
        return QRectF(0, 0, trayMetrics::cardWidth, trayMetrics::thumbnailHeight);
    }
    // The context menu as it opens at `globalPos`.
    class QMenu *openContextMenu(const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateThumbnail();
    // Remakes the thumbnail when the window has moved to a screen of another pixel density.
    void followPixelDensity();
    void updateBadge();
    void startDrag();
    void edit();
    void copy();
    void save();
    void pin();
    void dismiss();

    std::shared_ptr<CaptureItem> m_item;
    QPointer<CaptureStore> m_store;
    QImage m_thumbnail;
    double m_thumbnailRatio = 0;
    AutosaveBadgeView *m_badge;
    HoverScaleButton *m_dismiss;
    QList<TrayActionButton *> m_actions;
    std::optional<QPoint> m_pressAt;
    QPointer<QWindow> m_window; // the window whose screen changes are followed
};

} // namespace lumisnap
