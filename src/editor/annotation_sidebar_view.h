#pragma once

#include "core/capture_types.h"

#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace lumisnap {

class BackgroundStylePicker;
class ColorSwatchButton;
class SegmentedControl;
class SidebarButton;
class SwitchButton;
class ToolRowButton;

// The 240-point column on the left of the editor: the tools, the colour grid and the size control
// (hidden for the redaction tools), the background switch and, while it is on, the style picker;
// Undo and Apply pinned to the bottom. It keeps no state of its own: it shows what it is given and
// reports choices through its callbacks.
class AnnotationSidebarView : public QWidget {
public:
    struct State {
        AnnotationTool selectedTool = AnnotationTool::arrow;
        AnnotationColor selectedColor = AnnotationColor::red;
        StrokeWidth selectedWidth = StrokeWidth::medium;
        bool usesGradientBackground = false;
        bool canUndo = false;
        CaptureBackgroundStyle backgroundStyle = CaptureBackgroundStyle::coast;
    };
    struct Callbacks {
        std::function<void(AnnotationTool)> selectTool;
        std::function<void(AnnotationColor)> selectColor;
        std::function<void(StrokeWidth)> selectWidth;
        std::function<void()> toggleBackground;
        std::function<void(CaptureBackgroundStyle)> selectBackgroundStyle;
        std::function<void()> undo;
        std::function<void()> apply;
    };

    explicit AnnotationSidebarView(Callbacks callbacks, QWidget *parent = nullptr);

    void setState(const State &state);
    const State &state() const { return m_state; }

    BackgroundStylePicker *picker() const { return m_picker; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Callbacks m_callbacks;
    State m_state;
    QList<ToolRowButton *> m_toolRows;
    QList<ColorSwatchButton *> m_swatches;
    QWidget *m_styleGroup = nullptr; // colour and size, with the divider after them
    SegmentedControl *m_size = nullptr;
    SwitchButton *m_backgroundSwitch = nullptr;
    BackgroundStylePicker *m_picker = nullptr;
    SidebarButton *m_undo = nullptr;
    SidebarButton *m_apply = nullptr;
};

} // namespace lumisnap
