#include "tray/capture_tray_item_view.h"

#include "app/capture_store.h"
#include "core/capture_item.h"
#include "render/system_font.h"
#include "tray/tray_drag.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace lumisnap {

namespace {

constexpr double dismissDiameter = 24;
constexpr double countdownBadgeSide = 32; // the 22-point ring padded by 5
constexpr double symbolBadgeSide = 22;
constexpr double ringSide = 22;
constexpr double ringLineWidth = 2.5;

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

// --- HoverScaleButton --------------------------------------------------------------------------

HoverScaleButton::HoverScaleButton(double diameter, QColor fill, double symbolSize, QWidget *parent)
    : QAbstractButton(parent), m_diameter(diameter), m_fill(fill), m_symbolSize(symbolSize), m_hover(1.12)
{
    // Room for the grown circle.
    const int side = int(std::ceil(diameter * m_hover.scale())) + 1;
    setFixedSize(side, side);
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    connect(&m_hover, &HoverScaleModifier::changed, this, qOverload<>(&QWidget::update));
}

bool HoverScaleButton::hitButton(const QPoint &pos) const
{
    const QPointF d = QPointF(pos) - circleCentre();
    return std::hypot(d.x(), d.y()) <= m_diameter / 2;
}

void HoverScaleButton::mouseMoveEvent(QMouseEvent *event)
{
    // Hover follows the button's own frame, not the grown circle.
    const QPointF d = event->position() - circleCentre();
    m_hover.setHovering(std::abs(d.x()) <= m_diameter / 2 && std::abs(d.y()) <= m_diameter / 2);
    QAbstractButton::mouseMoveEvent(event);
}

void HoverScaleButton::leaveEvent(QEvent *event)
{
    m_hover.setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void HoverScaleButton::setContentOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

void HoverScaleButton::paintEvent(QPaintEvent *)
{
    if (m_opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double scale = m_hover.currentScale();
    painter.translate(circleCentre());
    painter.scale(scale, scale);
    painter.setOpacity(m_opacity * (isDown() ? 0.7 : 1.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawEllipse(QPointF(0, 0), m_diameter / 2, m_diameter / 2);
    const QRectF box(-m_symbolSize / 2, -m_symbolSize / 2, m_symbolSize, m_symbolSize);
    drawSymbol(painter, TraySymbol::xmark, box, Qt::white, SymbolWeight::bold);
}

// --- TrayActionButton --------------------------------------------------------------------------

TrayActionButton::TrayActionButton(TraySymbol symbol, const QString &title, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol)
{
    setText(title);
    setToolTip(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::NoFocus);
}

void TrayActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.55);
    const TrayColors colors = TrayColors::from(palette());
    // Symbol (15 points, semibold) above the title (10 points, medium), 3 points apart, centred.
    // A title wider than the button (as some languages have them) takes down to 8 points, and is
    // elided when even that is too wide.
    const double room = width() - 4;
    QFont titleFont = systemFont(10, QFont::Medium);
    for (int size = 9; size >= 8 && QFontMetricsF(titleFont).horizontalAdvance(text()) > room; --size)
        titleFont = systemFont(size, QFont::Medium);
    const QFontMetricsF metrics(titleFont);
    const double symbolSide = 15;
    const double spacing = 3;
    const double total = symbolSide + spacing + metrics.height();
    const double top = (height() - total) / 2;
    drawSymbol(painter, m_symbol, QRectF((width() - symbolSide) / 2, top, symbolSide, symbolSide),
               colors.primaryLabel, SymbolWeight::semibold);
    painter.setFont(titleFont);
    painter.setPen(colors.primaryLabel);
    painter.drawText(QRectF(0, top + symbolSide + spacing, width(), metrics.height()), Qt::AlignCenter,
                     metrics.elidedText(text(), Qt::ElideRight, room));
}

// --- AutosaveBadgeView -------------------------------------------------------------------------

AutosaveBadgeView::AutosaveBadgeView(TrayClock clock, QWidget *parent)
    : QWidget(parent), m_clock(std::move(clock))
{
    setFixedSize(int(countdownBadgeSide), int(countdownBadgeSide));
    // Smooth enough for a ring 22 points across that drains over half a minute.
    m_tick.setInterval(50);
    connect(&m_tick, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void AutosaveBadgeView::setBadge(const AutosaveBadge &badge, const QDateTime &scheduledAt,
                                 std::chrono::milliseconds delay)
{
    m_badge = badge;
    m_scheduledAt = scheduledAt;
    m_delay = delay;
    setToolTip(badge.toolTip);
    setVisible(badge.kind != AutosaveBadge::Kind::none);
    if (badge.kind == AutosaveBadge::Kind::countdown)
        m_tick.start();
    else
        m_tick.stop();
    update();
}

double AutosaveBadgeView::progress() const
{
    if (m_badge.kind != AutosaveBadge::Kind::countdown)
        return 0;
    return countdownFraction(m_scheduledAt, m_delay, m_clock());
}

void AutosaveBadgeView::mousePressEvent(QMouseEvent *event)
{
    // The badge lies on the thumbnail: presses belong to it.
    event->ignore();
}

void AutosaveBadgeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TrayColors colors = TrayColors::from(palette());
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.controlBackground);
    if (m_badge.kind == AutosaveBadge::Kind::countdown) {
        painter.drawEllipse(QRectF(0, 0, countdownBadgeSide, countdownBadgeSide));
        const QRectF ring((countdownBadgeSide - ringSide) / 2, (countdownBadgeSide - ringSide) / 2, ringSide,
                          ringSide);
        QColor track = colors.primaryLabel;
        track.setAlphaF(0.18f);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(track, ringLineWidth, Qt::SolidLine, Qt::FlatCap));
        painter.drawEllipse(ring);
        const double fraction = progress();
        if (fraction > 0) {
            // From twelve o'clock, clockwise.
            painter.setPen(QPen(accentBlue(), ringLineWidth, Qt::SolidLine, Qt::RoundCap));
            painter.drawArc(ring, 90 * 16, -int(std::lround(fraction * 360 * 16)));
        }
        const double clockSide = 9;
        drawSymbol(
            painter, TraySymbol::clock,
            QRectF(ring.center() - QPointF(clockSide / 2, clockSide / 2), QSizeF(clockSide, clockSide)),
            colors.secondaryLabel, SymbolWeight::bold);
    } else if (m_badge.kind == AutosaveBadge::Kind::symbol) {
        painter.drawEllipse(QRectF(0, 0, symbolBadgeSide, symbolBadgeSide));
        const double side = 11;
        drawSymbol(painter, m_badge.symbol,
                   QRectF((symbolBadgeSide - side) / 2, (symbolBadgeSide - side) / 2, side, side),
                   colors.tint(m_badge.tint), SymbolWeight::bold);
    }
}

// --- CaptureTrayItemView -----------------------------------------------------------------------

CaptureTrayItemView::CaptureTrayItemView(std::shared_ptr<CaptureItem> item, CaptureStore &store,
                                         TrayClock clock, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_store(&store)
{
    using namespace trayMetrics;
    setFixedSize(int(cardWidth), int(cardHeight));
    setAttribute(Qt::WA_Hover);

    m_badge = new AutosaveBadgeView(std::move(clock), this);
    m_badge->move(int(badgeInset), int(badgeInset));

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
    m_thumbnailRatio = devicePixelRatioF();
    const QSize pixels = (thumbnailRect().size() * m_thumbnailRatio).toSize();
    m_thumbnail = fillThumbnail(m_item->image(), pixels);
    m_thumbnail.setDevicePixelRatio(m_thumbnailRatio);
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
    QImage preview =
        m_thumbnail.scaled(m_thumbnail.size() / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    preview.setDevicePixelRatio(m_thumbnailRatio);
    drag->setPixmap(QPixmap::fromImage(preview));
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
