#pragma once

#include "core/capture_types.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

namespace lumisnap {

// The small controls of the editor's sidebar, painted from the palette. None takes keyboard
// focus, so that pressing one never ends the typing of a text mark before its action runs.

// A thin line between sections.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A borderless button whose face its subclass paints; pressed shows darker.
class PaintedButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PaintedButton(QWidget *parent = nullptr);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

// One row of the tool list: the tool's symbol and title, 30 high; the selected row white on the
// accent colour.
class ToolRowButton : public PaintedButton {
    Q_OBJECT
public:
    ToolRowButton(AnnotationTool tool, QWidget *parent = nullptr);
    AnnotationTool tool() const { return m_tool; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AnnotationTool m_tool;
};

// A 22-point colour circle inside a 28-point selection ring.
class ColorSwatchButton : public PaintedButton {
    Q_OBJECT
public:
    ColorSwatchButton(AnnotationColor color, QWidget *parent = nullptr);
    AnnotationColor color() const { return m_color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AnnotationColor m_color;
};

// A small segmented control; each segment is a checkable child button named by its label.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    SegmentedControl(const QStringList &labels, const std::function<void(int)> &onChoose,
                     QWidget *parent = nullptr);
    void setCurrentIndex(int index);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QAbstractButton *> m_segments;
    int m_current = -1;
};

// A small switch with a symbol and a title; pressing it reports the press, and it shows the
// value it is given (not its own).
class SwitchButton : public PaintedButton {
    Q_OBJECT
public:
    SwitchButton(QString symbol, const QString &title, QWidget *parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return m_on; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    bool m_on = false;
};

// A push button with an optional symbol: the bordered default style, or `prominent` (filled with
// the accent colour, white title).
class SidebarButton : public PaintedButton {
    Q_OBJECT
public:
    SidebarButton(QString symbol, const QString &title, bool prominent, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    bool m_prominent;
};

} // namespace lumisnap
