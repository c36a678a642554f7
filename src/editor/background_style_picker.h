#pragma once

#include "core/capture_types.h"
#include "editor/sidebar_controls.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace lumisnap {

// Fills `shape` with the style as views show it: its stops spaced evenly from the top-left to the
// bottom-right corner of the shape's bounds; one stop is a flat fill.
void fillWithStyle(QPainter &painter, const QPainterPath &shape, CaptureBackgroundStyle style);

// The grid of the eight styles, each a large swatch with its title; choosing one writes the
// selection, then calls `onSelect`. Shown in a popover beside the picker.
class BackgroundStylePalette : public QWidget {
    Q_OBJECT
public:
    BackgroundStylePalette(CaptureBackgroundStyle selection,
                           const std::function<void(CaptureBackgroundStyle)> &select,
                           const std::function<void()> &onSelect, QWidget *parent = nullptr);
    // The arrow's length on the leading edge, when shown as a popover.
    static constexpr int kArrow = 9;

Q_SIGNALS:
    // The popover closed, however it closed.
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QPainterPath outline() const;
};

// A bordered button showing the current style's swatch and title; pressing it opens or closes the
// palette in a popover whose arrow points at the button's trailing edge.
class BackgroundStylePicker : public PaintedButton {
    Q_OBJECT
public:
    BackgroundStylePicker(std::function<void(CaptureBackgroundStyle)> select, QWidget *parent = nullptr);
    ~BackgroundStylePicker() override;

    void setSelection(CaptureBackgroundStyle style);
    CaptureBackgroundStyle selection() const { return m_selection; }
    bool isPresented() const { return m_palette != nullptr; }
    BackgroundStylePalette *popover() const { return m_palette; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setPresented(bool presented);

    std::function<void(CaptureBackgroundStyle)> m_select;
    CaptureBackgroundStyle m_selection = CaptureBackgroundStyle::coast;
    QPointer<BackgroundStylePalette> m_palette;
};

} // namespace lumisnap
