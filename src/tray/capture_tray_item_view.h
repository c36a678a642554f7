#pragma once

#include "tray/autosave_badge_view.h"
#include "tray/hover_scale_button.h"
#include "tray/tray_action_button.h"
#include "tray/tray_layout.h"
#include "tray/tray_style.h"

#include <QFutureWatcher>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>

namespace lumisnap {

class CaptureItem;
class CaptureStore;

// One capture in the tray: its thumbnail (drag it out), the autosave badge, the dismiss
// button and the Edit, Copy, Save and Pin actions; the same actions in a context menu.
class CaptureTrayItemView : public QWidget {
    Q_OBJECT
public:
    CaptureTrayItemView(std::shared_ptr<CaptureItem> item, CaptureStore &store, TrayClock clock,
                        QWidget *parent = nullptr);

    const std::shared_ptr<CaptureItem> &item() const { return m_item; }
    // The thumbnail as drawn: the capture scaled to fill the thumbnail area, made once per image
    // on a worker thread; null until the first one is ready.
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
    double m_thumbnailRatio = 0; // the pixel density of the thumbnail shown or being made
    QFutureWatcher<QImage> m_thumbnailMaker;
    AutosaveBadgeView *m_badge;
    HoverScaleButton *m_dismiss;
    QList<TrayActionButton *> m_actions;
    std::optional<QPoint> m_pressAt;
    QPointer<QWindow> m_window; // the window whose screen changes are followed
};

} // namespace lumisnap
