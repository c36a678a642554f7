#pragma once

#include "platform/wayland/wheel_poster.h"

#include <QTimer>

#include <memory>

namespace lumisnap {

// A wheel poster over a pointer device of the program's own that the compositor grants without a
// dialog (wlroots' virtual pointer, KWin's fake input): the consent is whether the device connects.
// It connects the first time it is needed and is kept for the program's lifetime. `Device` has
// `static std::unique_ptr<Device> connect()`, `wheel(QPoint, QRect, int)` and `moveTo(QPoint, QRect)`;
// the subclass says in consentAdvice() why the device is missing.
template <typename Device> class PointerDevicePoster : public WheelPoster {
public:
    bool hasConsent() override { return device() != nullptr; }

    void requestConsent(std::function<void(Expected<void>)> answered) override
    {
        Expected<void> answer;
        if (!device())
            answer = Error::system(consentAdvice());
        QTimer::singleShot(0, [answered = std::move(answered), answer] {
            if (answered)
                answered(answer);
        });
    }

    bool placesPointerAbsolutely() const override { return true; }

    Expected<void> postWheelClicks(QPoint rootPoint, QRect layout, int clicks) override
    {
        if (!device())
            return Error::system(consentAdvice());
        return m_device->wheel(rootPoint, layout, clicks);
    }

    Expected<void> movePointer(QPoint rootPoint, QRect layout) override
    {
        if (!device())
            return Error::system(consentAdvice());
        return m_device->moveTo(rootPoint, layout);
    }

private:
    Device *device()
    {
        if (!m_connected) {
            m_connected = true;
            m_device = Device::connect();
        }
        return m_device.get();
    }

    bool m_connected = false;
    std::unique_ptr<Device> m_device;
};

} // namespace lumisnap
