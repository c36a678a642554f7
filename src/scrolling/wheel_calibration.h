#pragma once

#include <optional>

namespace lumisnap {

// Turns a scroll distance into wheel clicks for one target. X11 applications receive clicks,
// not pixels, and each moves its content by its own amount per click (some by an amount that
// depends on the page). So the first scroll sends a single click, and what the content actually
// moved (the rows the stitcher added) tells how far one click goes. From then on a scroll sends
// the number of clicks that comes closest to the distance without exceeding it, and at least one.
//
// Every measurement that showed movement refines the estimate; the largest rate seen wins, so
// that a scroll cut short at the end of the content never leads to sending too many clicks.
class WheelCalibration {
public:
    // Clicks to send for `distance` pixels.
    int clicksFor(double distance) const;

    // A scroll of `clicks` clicks moved the content by `rows` pixels.
    void record(int clicks, int rows);

    // Pixels one click moves the content; none before a click has moved it.
    std::optional<double> pixelsPerClick() const { return m_pixelsPerClick; }

private:
    std::optional<double> m_pixelsPerClick;
};

} // namespace lumisnap
