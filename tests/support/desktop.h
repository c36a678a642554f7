#pragma once

#include "core/platform.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCoreApplication;

namespace lumisnap::testing {

class LumisnapSession;

// For tests on a real X desktop (inside scripts/with-desktop): known pictures shown by windows of
// the test's own, as another program's content would be, the pixels of what was captured, and
// the desktop's own tools (xdotool, xwininfo) driven as a user's session would.

// A picture in which every pixel differs from its neighbours, so that a shift, a crop or a scale
// off by one pixel shows: red counts the columns and green three times the rows (each repeats
// only every 256 pixels), blue tells the 256-pixel blocks apart. `origin` is where the top-left
// pixel lies (root coordinates, for pictures of several screens that continue one another); a
// `tint` from 1 to 255 gives a picture that differs from the untinted one at every pixel.
QImage pattern(QSize size, int tint = 0, QPoint origin = QPoint());

// The pixels alone: RGB32, no point size, no colour space (ImageMagick tags its PNGs with a gamma).
QImage pixelsOf(const QImage &image);

// A window that shows a picture at its top-left corner. Frameless unless `flags` say otherwise.
class PatternWindow : public QWidget {
public:
    explicit PatternWindow(QImage image, Qt::WindowFlags flags = Qt::FramelessWindowHint);
    const QImage &image() const { return m_image; }
    // Shows `image` from the next paint on.
    void setImage(QImage image);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};

// For a helper process that shows windows for a test (the test's own executable, started with an
// option): serves events until standard input closes, which the test does when it is done.
int execUntilInputCloses(QCoreApplication &app);

// Real input, as a user gives it, through XTest: runs `xdotool ARGUMENTS...`; whether it succeeded.
bool xdotool(const QStringList &arguments);

// What `program ARGUMENTS...` prints on standard output (within ten seconds).
QByteArray programOutput(const QString &program, const QStringList &arguments);

// The client area of a top-level window (without the window manager's frame), in root
// coordinates, as xwininfo reports it; null when it reports none.
QRect clientArea(quint64 window);

// The part of the main screen above the panel, in root coordinates; null until the panel has
// reserved its strip at the bottom of the screen.
QRect areaAbovePanel(const Platform &platform);

// Shows `picture` in a frameless PatternWindow over `rect` (root coordinates on an unscaled
// screen) and waits until the screen shows it; null when it does not.
std::unique_ptr<PatternWindow> showPattern(Platform &platform, const QImage &picture, const QRect &rect);

// The window titled `title` of the session's running instance, while it is on screen, as the
// window manager lists it.
std::optional<PlatformWindow> instanceWindow(const Platform &platform, const LumisnapSession &session,
                                             const QString &title);

// Waits until `look`, taken every quarter second, has given the same picture three times in a
// row (it stood still twice): the frames of an animation follow each other within tens of
// milliseconds, more on a busy machine. A look that gives nothing starts the count again.
bool waitUntilStill(const std::function<std::optional<QImage>()> &look);

} // namespace lumisnap::testing
