#include "tray/capture_tray_item_view.h"

#include "app/capture_store.h"
#include "core/capture_item.h"
#include "tray/tray_drag.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent/QtConcurrentRun>

namespace lumisnap {

namespace {

constexpr double dismissDiameter = 24;

// `image` scaled to fill `size` device pixels: the centred part with the target's proportions,
// averaged down. The part is read in place, without copying the capture.
QImage fillThumbnail(const QImage &image, QSize size)
{
    if (image.isNull() || size.isEmpty())
        return {};
    const QRect source =
        fillSourceRect(QSizeF(image.size()), QSizeF(size)).toAlignedRect().intersected(image.rect());
    QImage part;
    if (image.depth() == 32) {
        part = QImage(image.constScanLine(source.top()) + qsizetype(source.left()) * 4, source.width(),
                      source.height(), image.bytesPerLine(), image.format());
    } else {
        part = image.copy(source);
    }
    return part.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

CaptureTrayItemView::CaptureTrayItemView(std::shared_ptr<CaptureItem> item, CaptureStore &store,
                                         TrayClock clock, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_store(&store)
{
    using namespace trayMetrics;
    setFixedSize(int(cardWidth), int(cardHeight));
    setAttribute(Qt::WA_Hover);

    m_badge = new AutosaveBadgeView(std::move(clock), this);
    m_badge->move(int(badgeInset), int(badgeInset));

    connect(&m_thumbnailMaker, &QFutureWatcher<QImage>::finished, this, [this] {
        m_thumbnail = m_thumbnailMaker.result();
        update();
    });

    m_dismiss = new HoverScaleButton(dismissDiameter, QColor::fromRgbF(0, 0, 0, 0.8f), 10, this);
    m_dismiss->setToolTip(tr("Dismiss"));
    m_dismiss->setAccessibleName(tr("Dismiss"));
    // The circle's centre sits 8 points plus its radius from the top and right edges.
    const QPointF centre(cardWidth - badgeInset - dismissDiameter / 2, badgeInset + dismissDiameter / 2);
    m_dismiss->move((centre - m_dismiss->circleCentre()).toPoint());
    connect(m_dismiss, &QAbstractButton::clicked, this, &CaptureTrayItemView::dismiss);

    const struct {
        TraySymbol symbol;
        const char *title;
        void (CaptureTrayItemView::*action)();
    } actions[] = {
        {TraySymbol::pencil, QT_TRANSLATE_NOOP("lumisnap::CaptureTrayItemView", "Edit"),
         &CaptureTrayItemView::edit},
        {TraySymbol::docOnDoc, QT_TRANSLATE_NOOP("lumisnap::CaptureTrayItemView", "Copy"),
         &CaptureTrayItemView::copy},
        {TraySymbol::squareAndArrowDown, QT_TRANSLATE_NOOP("lumisnap::CaptureTrayItemView", "Save"),
         &CaptureTrayItemView::save},
        {TraySymbol::pin, QT_TRANSLATE_NOOP("lumisnap::CaptureTrayItemView", "Pin"),
         &CaptureTrayItemView::pin},
    };
    const double buttonWidth = cardWidth / 4;
    const double faceHeight = 44;
    for (int i = 0; i < 4; ++i) {
        auto *button = new TrayActionButton(actions[i].symbol, tr(actions[i].title), this);
        const QRectF face(i * buttonWidth, thumbnailHeight + (actionBarHeight - faceHeight) / 2, buttonWidth,
                          faceHeight);
        button->setGeometry(face.toRect());
        connect(button, &QAbstractButton::clicked, this, actions[i].action);
        m_actions.append(button);
    }

    connect(m_item.get(), &CaptureItem::imageChanged, this, [this] {
        updateThumbnail();
        update();
    });
    connect(m_item.get(), &CaptureItem::autosaveStateChanged, this, &CaptureTrayItemView::updateBadge);
    connect(m_item.get(), &CaptureItem::hasUnsavedChangesChanged, this, &CaptureTrayItemView::updateBadge);
    updateThumbnail();
    updateBadge();
}

void CaptureTrayItemView::updateThumbnail()
{
    // Averaging a 4K capture down takes the main thread milliseconds, so it is done on a worker.
    // A newer request replaces the one being watched, so a late result never shows an old image.
    const double ratio = devicePixelRatioF();
    m_thumbnailRatio = ratio;
    const QSize pixels = (thumbnailRect().size() * ratio).toSize();
    m_thumbnailMaker.setFuture(QtConcurrent::run([image = m_item->image(), pixels, ratio] {
        QImage thumbnail = fillThumbnail(image, pixels);
        thumbnail.setDevicePixelRatio(ratio);
        return thumbnail;
    }));
}

void CaptureTrayItemView::updateBadge()
{
    const auto delay = m_store ? m_store->autosaveDelay() : std::chrono::milliseconds(0);
    m_badge->setBadge(autosaveBadge(m_item->autosaveState(), m_item->hasUnsavedChanges(), delay),
                      m_item->autosaveScheduledAt, delay);
}

void CaptureTrayItemView::showEvent(QShowEvent *event)
{
    // A move to a screen of another pixel density needs a sharper or smaller thumbnail.
    QWindow *shownIn = window()->windowHandle();
    if (shownIn && shownIn != m_window) {
        if (m_window)
            disconnect(m_window, &QWindow::screenChanged, this, nullptr);
        m_window = shownIn;
        connect(shownIn, &QWindow::screenChanged, this, &CaptureTrayItemView::followPixelDensity);
    }
    followPixelDensity();
    QWidget::showEvent(event);
}

void CaptureTrayItemView::followPixelDensity()
{
    if (devicePixelRatioF() == m_thumbnailRatio)
        return;
    updateThumbnail();
    update();
}

bool CaptureTrayItemView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (thumbnailRect().contains(help->pos()))
            setToolTip(tr("Drag to another app"));
        else
            setToolTip(QString());
    }
    return QWidget::event(event);
}

void CaptureTrayItemView::paintEvent(QPaintEvent *)
{
    using namespace trayMetrics;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TrayColors colors = TrayColors::from(palette());
    const QRectF card(0, 0, cardWidth, cardHeight);
    const QPainterPath outline = continuousRoundedRect(card, cardCornerRadius);
    painter.save();
    painter.setClipPath(outline);
    painter.fillRect(card, colors.controlBackground);
    painter.drawImage(thumbnailRect(), m_thumbnail);
    const QRectF bar(0, thumbnailHeight, cardWidth, actionBarHeight);
    painter.fillRect(bar, colors.controlBackground);
    painter.fillRect(QRectF(0, thumbnailHeight, cardWidth, 1), hairlineColor());
    painter.restore();
    painter.setPen(QPen(hairlineColor(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), cardCornerRadius - 0.5));
}

void CaptureTrayItemView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && thumbnailRect().contains(event->position())) {
        m_pressAt = event->position().toPoint();
        event->accept();
        return;
    }
    event->ignore();
}

void CaptureTrayItemView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressAt || !(event->buttons() & Qt::LeftButton))
        return;
    if ((event->position().toPoint() - *m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    m_pressAt.reset();
    startDrag();
}

void CaptureTrayItemView::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressAt.reset();
    event->ignore();
}

void CaptureTrayItemView::startDrag()
{
    if (!m_store)
        return;
    std::unique_ptr<QMimeData> data = captureDragData(*m_store, *m_item);
    if (!data)
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(data.release());
    if (!m_thumbnail.isNull()) {
        QImage preview =
            m_thumbnail.scaled(m_thumbnail.size() / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        preview.setDevicePixelRatio(m_thumbnail.devicePixelRatio());
        drag->setPixmap(QPixmap::fromImage(preview));
    }
    drag->exec(Qt::CopyAction);
}

QMenu *CaptureTrayItemView::openContextMenu(const QPoint &globalPos)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("Edit"), this, &CaptureTrayItemView::edit);
    menu->addAction(tr("Copy"), this, &CaptureTrayItemView::copy);
    menu->addAction(tr("Save Now"), this, &CaptureTrayItemView::save);
    menu->addAction(tr("Pin to Screen"), this, &CaptureTrayItemView::pin);
    menu->addSeparator();
    QAction *dismissAction = menu->addAction(tr("Dismiss"), this, &CaptureTrayItemView::dismiss);
    // The destructive action in the palette's red.
    QPixmap mark(16, 16);
    mark.fill(Qt::transparent);
    {
        QPainter painter(&mark);
        drawSymbol(painter, TraySymbol::xmark, QRectF(3, 3, 10, 10), TrayColors::from(palette()).red,
                   SymbolWeight::bold);
    }
    dismissAction->setIcon(QIcon(mark));
    menu->popup(globalPos);
    return menu;
}

void CaptureTrayItemView::contextMenuEvent(QContextMenuEvent *event)
{
    openContextMenu(event->globalPos());
    event->accept();
}

// Each action may end with this card gone from the store's list: the column deletes cards
// later, and the item lives on in m_item meanwhile.
void CaptureTrayItemView::edit()
{
    if (m_store)
        m_store->editItem(m_item);
}

void CaptureTrayItemView::copy()
{
    if (m_store)
        m_store->copyItem(*m_item);
}

void CaptureTrayItemView::save()
{
    if (m_store)
        m_store->saveItem(*m_item);
}

void CaptureTrayItemView::pin()
{
    if (m_store)
        m_store->pinItem(*m_item);
}

void CaptureTrayItemView::dismiss()
{
    if (m_store)
        m_store->dismissItem(*m_item);
}

} // namespace lumisnap
