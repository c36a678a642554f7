#pragma once

#include "tray/capture_item_list_model.h"
#include "tray/capture_tray_item_view.h"
#include "tray/spring.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QScrollArea;

namespace lumisnap {

class CaptureStore;

// The stack of cards, newest first, 10 points apart with 10 points of padding. Cards that come
// and go fade and scale (in from 0.85, out to 0.9) while the others move with a spring.
class TrayColumn : public QWidget {
    Q_OBJECT
public:
    TrayColumn(CaptureStore &store, TrayClock clock, QWidget *parent = nullptr);

    CaptureItemListModel &model() { return m_model; }
    // The cards in the model's order, including those still fading in.
    QList<CaptureTrayItemView *> cards() const;
    bool isAnimating() const { return m_progress.isRunning(); }
    // Where the card of `row` rests once the column has settled.
    static QRectF restingRect(int row);
    static double contentHeight(int count);

    // A card being removed, drawn until its fade-out ends.
    struct Leaving {
        QPixmap pixmap;
        QRectF rect;
    };
    const QList<Leaving> &leaving() const { return m_leaving; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    struct Slot {
        QPointer<CaptureTrayItemView> card;
        double fromY = 0;
        double toY = 0;
        bool entering = false;
        QPixmap pixmap; // the entering card, drawn until its fade-in ends
    };
    void rowsInserted(int first, int last);
    void rowsRemoved(int first, int last);
    void rebuild();
    // Starts the spring from where every card stands now towards its resting place.
    void startTransition();
    void step(double progress);
    void settle();
    void drawShadow(QPainter &painter, const QRectF &card, double opacity);

    CaptureStore &m_store;
    TrayClock m_clock;
    CaptureItemListModel m_model;
    QList<Slot> m_slots;
    QList<Leaving> m_leaving;
    SpringAnimation m_progress;
    QImage m_shadow;
};

// The tray's content: the column of cards in a scroll area without visible scroll bars, on the
// panel's rounded, outlined background.
class CaptureTrayView : public QWidget {
    Q_OBJECT
public:
    CaptureTrayView(CaptureStore &store, TrayClock clock, QWidget *parent = nullptr);

    TrayColumn &column() { return *m_column; }
    QScrollArea &scrollArea() { return *m_scrollArea; }
    // Whether the background is painted see-through (a compositing manager blends it).
    void setTranslucent(bool translucent);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QScrollArea *m_scrollArea;
    TrayColumn *m_column;
    bool m_translucent = false;
};

} // namespace lumisnap
