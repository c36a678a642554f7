#pragma once

#include "core/error.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>

namespace lumisnap {

// Turns the mouse wheel over other programs' windows in a Wayland session, where no program may
// send input through X: each desktop has its own way in (wlroots' virtual pointer protocol, the
// RemoteDesktop portal). WaylandPlatform's synthetic-input methods go through one of these.
// Every call is made on the main thread.
//
// Some desktops ask the user before a program may send input. The program asks once per
// scrolling capture, when the user first presses Start Capture with Auto-Scroll on (never at
// program start), and lets the consent lapse when that capture ends:
//
//   hasConsent()                  false: nothing may be posted yet
//   requestConsent(answered)      the desktop asks (its dialog); `answered` comes later
//   postWheelClicks(...)          as often as the capture scrolls, once hasConsent() is true
//   endSession()                  the capture has ended; the next one asks again
//
// Where the desktop asks no one, hasConsent() is true from the start (or false for good when the
// desktop offers no way in at all; consentAdvice() then says so).
class WheelPoster {
public:
    virtual ~WheelPoster() = default;

    // Whether wheel clicks may be posted now. Never prompts; may connect to the compositor the
    // first time it is asked.
    virtual bool hasConsent() = 0;
    // Asks the desktop to let the program post input until endSession(). Returns at once;
    // `answered` is called once, later, on the main thread (never from within this call): with
    // success when hasConsent() has become true, else with why not in a sentence for the user
    // ("the request was refused"). A second request while one is open joins it.
    virtual void requestConsent(std::function<void(Expected<void>)> answered) = 0;
    // The scrolling capture that asked has ended: what the desktop granted for it lapses and any
    // session opened with the desktop for it is closed. Does nothing where nothing was granted.
    virtual void endSession() {}

    // Whether postWheelClicks() puts the pointer on its point before turning the wheel. Where it
    // cannot (a desktop that places the pointer only relatively, or not at all), the clicks land
    // where the pointer is: the user has to leave it over the region.
    virtual bool placesPointerAbsolutely() const = 0;
    // Turns the wheel by `clicks` detents over `rootPoint` (root coordinates, pixels; `layout` is
    // the bounding box of all screens, which is the compositor's layout): positive clicks scroll
    // the content down, towards the end of a document, as a wheel turned towards the user does.
    // Fails with a sentence for the user.
    virtual Expected<void> postWheelClicks(QPoint rootPoint, QRect layout, int clicks) = 0;
    // Puts the pointer on `rootPoint` (as above) without clicking, to give it back to where the
    // user left it after a scroll. Fails where the pointer cannot be placed absolutely.
    virtual Expected<void> movePointer(QPoint rootPoint, QRect layout) = 0;

    // What the user should read while hasConsent() is false: what the desktop asks and what to do
    // next, or why nothing can be posted here. Mentions manual scrolling (Auto-Scroll off), which
    // works without any of this.
    virtual QString consentAdvice() const = 0;
};

} // namespace lumisnap
