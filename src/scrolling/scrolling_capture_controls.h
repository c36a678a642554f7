#pragma once

#include "scrolling/scrolling_capture_model.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace lumisnap {

// A small spinning indicator for work of unknown length; it turns only while shown.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer m_timer;
    int m_step = 0;
};

// An on/off switch with its label in front of it.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(const QString &text, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    // The track, in widget coordinates.
    QRectF trackRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
};

// The live preview: the image scaled to fit a 96 x 148 frame on a rounded, lightly filled card.
class ScrollingPreviewView : public QWidget {
    Q_OBJECT
public:
    explicit ScrollingPreviewView(QWidget *parent = nullptr);
    void setImage(const QImage &image);
    // Where the image is drawn, in widget coordinates.
    QRectF imageRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    QImage m_scaled; // m_image at the size it is shown
};

// The content of the scrolling capture's panel: title, live preview, Auto-Scroll switch, the
// captured height, the status, the permission button, a note and the buttons. It shows the model
// and forwards the user's choices to it.
class ScrollingCaptureControls : public QWidget {
    Q_OBJECT
public:
    explicit ScrollingCaptureControls(ScrollingCaptureModel &model, QWidget *parent = nullptr);

    ToggleSwitch *autoScrollSwitch() const { return m_autoScroll; }
    QLabel *pixelsLabel() const { return m_pixels; }
    QLabel *statusLabel() const { return m_status; }
    QPushButton *accessibilityButton() const { return m_accessibility; }
    QPushButton *cancelButton() const { return m_cancel; }
    // Pause, Start Capture or Resume by phase; hidden while finishing.
    QPushButton *phaseButton() const { return m_phaseButton; }
    QPushButton *doneButton() const { return m_done; }
    BusyIndicator *busyIndicator() const { return m_busy; }
    // Whether "Open Accessibility Settings" shows while the model needs the permission (it does
    // unless turned off here, where it would open nothing).
    void setAccessibilityButtonOffered(bool offered);
    ScrollingPreviewView *previewView() const { return m_preview; }

Q_SIGNALS:
    // "Open Accessibility Settings" was clicked.
    void accessibilitySettingsRequested();

private:
    void refresh();

    QPointer<ScrollingCaptureModel> m_model;
    BusyIndicator *m_busy;
    ScrollingPreviewView *m_preview;
    ToggleSwitch *m_autoScroll;
    QLabel *m_pixels;
    QLabel *m_status;
    QPushButton *m_accessibility;
    QPushButton *m_cancel;
    QPushButton *m_phaseButton;
    QPushButton *m_done;
    bool m_accessibilityOffered = true;
};

} // namespace lumisnap
