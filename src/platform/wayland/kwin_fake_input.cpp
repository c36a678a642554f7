#include "platform/wayland/kwin_fake_input.h"

#include "platform/wayland/pointer_device_poster.h"

#include "kde-fake-input-client-protocol.h"

#include <wayland-client.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

namespace lumisnap {

namespace {

// wl_pointer's name for the vertical axis.
constexpr uint32_t verticalScroll = 0;
// The distance one detent scrolls, as libinput reports a wheel's click.
constexpr double detentDistance = 15.0;
// pointer_motion_absolute came with the interface's third version.
constexpr uint32_t absoluteMotionVersion = 3;

Error connectionLost()
{
    return Error::system(QCoreApplication::translate(
        "lumisnap::KWinFakeInput", "The connection to KWin was lost while Lumisnap scrolled."));
}

Error offScreen()
{
    return Error::system(QCoreApplication::translate(
        "lumisnap::KWinFakeInput", "Lumisnap cannot scroll there: the point is on no screen."));
}

} // namespace

std::unique_ptr<KWinFakeInput> KWinFakeInput::connect()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return nullptr;
    std::unique_ptr<KWinFakeInput> input(new KWinFakeInput);
    input->m_display = wl_display_connect(nullptr);
    if (!input->m_display)
        return nullptr;
    static const wl_registry_listener listener{&KWinFakeInput::announce, &KWinFakeInput::withdraw};
    input->m_registry = wl_display_get_registry(input->m_display);
    wl_registry_add_listener(input->m_registry, &listener, input.get());
    if (wl_display_roundtrip(input->m_display) < 0 || !input->m_input)
        return nullptr;
    // KWin grants the device on this request, whatever it says (the desktop entry decided).
    org_kde_kwin_fake_input_authenticate(
        input->m_input, "Lumisnap",
        QCoreApplication::translate("lumisnap::KWinFakeInput", "Scrolls the window of a scrolling capture")
            .toUtf8()
            .constData());
    if (!input->flush())
        return nullptr;
    return input;
}

KWinFakeInput::~KWinFakeInput()
{
    // Version 4 has no destructor request: dropping the proxy and the connection ends the device.
    if (m_input)
        wl_proxy_destroy(reinterpret_cast<wl_proxy *>(m_input));
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_display)
        wl_display_disconnect(m_display);
}

void KWinFakeInput::announce(void *data, wl_registry *registry, uint32_t name, const char *interface,
                             uint32_t version)
{
    auto *self = static_cast<KWinFakeInput *>(data);
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && !self->m_input &&
        version >= absoluteMotionVersion) {
        self->m_version = std::min(version, 4u);
        self->m_input = static_cast<org_kde_kwin_fake_input *>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, self->m_version));
    }
}

void KWinFakeInput::withdraw(void *, wl_registry *, uint32_t) {}

Expected<void> KWinFakeInput::flush()
{
    if (wl_display_roundtrip(m_display) < 0)
        return connectionLost();
    return {};
}

Expected<void> KWinFakeInput::postMotion(QPoint point, QRect layout)
{
    if (layout.isEmpty() || !layout.contains(point))
        return offScreen();
    // The middle of the pixel: a point on its edge could belong to the pixel before it.
    org_kde_kwin_fake_input_pointer_motion_absolute(m_input, wl_fixed_from_double(point.x() + 0.5),
                                                    wl_fixed_from_double(point.y() + 0.5));
    return {};
}

Expected<void> KWinFakeInput::moveTo(QPoint point, QRect layout)
{
    if (Expected<void> moved = postMotion(point, layout); !moved)
        return moved;
    return flush();
}

Expected<void> KWinFakeInput::wheel(QPoint point, QRect layout, int clicks)
{
    if (Expected<void> moved = postMotion(point, layout); !moved)
        return moved;
    // One request per detent, as a wheel gives them.
    for (int i = 0; i < std::abs(clicks); ++i)
        org_kde_kwin_fake_input_axis(m_input, verticalScroll,
                                     wl_fixed_from_double(clicks > 0 ? detentDistance : -detentDistance));
    return flush();
}

namespace {

class FakeInputPoster : public PointerDevicePoster<KWinFakeInput> {
public:
    QString consentAdvice() const override
    {
        return QCoreApplication::translate(
            "lumisnap::KWinFakeInput",
            "Auto-Scroll cannot scroll here: KWin lets a program turn the wheel only when its installed "
            "desktop entry asks for it (X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input), and this "
            "Lumisnap has none (the package installs /usr/share/applications/io.lumisnap.Lumisnap.desktop, "
            "whose Exec names /usr/bin/lumisnap). Turn off Auto-Scroll and scroll yourself: every new "
            "frame is captured as it comes.");
    }
};

} // namespace

std::unique_ptr<WheelPoster> makeKWinFakeInputPoster()
{
    return std::make_unique<FakeInputPoster>();
}

} // namespace lumisnap
