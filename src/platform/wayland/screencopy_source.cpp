#include "platform/wayland/screencopy_source.h"

#include "core/logging.h"
#include "platform/wayland/screencopy.h"

#include <optional>

namespace lumisnap {

using namespace std::chrono_literals;

namespace {

// Connecting and learning the outputs is two round trips.
constexpr auto connectDeadline = 2s;
// Frames come with the outputs' next refresh.
constexpr auto copyDeadline = 3s;

class ScreencopySource : public WholeDesktopSource {
public:
    explicit ScreencopySource(std::unique_ptr<WholeDesktopSource> fallback) : m_fallback(std::move(fallback))
    {
    }

    bool isAvailable() override { return screencopy() || m_fallback->isAvailable(); }
    bool isRefused() override { return !screencopy() && m_fallback->isRefused(); }
    // A window the user picks in a dialog is the portal's.
    bool picksWindows() override { return m_fallback->picksWindows(); }
    QCoro::Task<Expected<QImage>> takePickedWindow() override { return m_fallback->takePickedWindow(); }

    QCoro::Task<Expected<QImage>> takePicture() override
    {
        if (std::optional<QImage> picture = copiedPicture())
            co_return std::move(*picture);
        co_return co_await m_fallback->takePicture();
    }
    // The portal's files where the compositor copies nothing; pixels of the rectangle otherwise.
    bool handsOverPngFiles() override { return !screencopy() && m_fallback->handsOverPngFiles(); }
    QCoro::Task<Expected<DesktopPictureData>> takePictureData() override
    {
        if (std::optional<QImage> picture = copiedPicture())
            co_return DesktopPictureData{{}, std::move(*picture)};
        co_return co_await m_fallback->takePictureData();
    }

    // Only the rectangle, copied from the outputs it meets: each at its own scale where it meets
    // one, rather than cut from a picture of the whole desktop at the finest scale of all.
    QCoro::Task<Expected<QImage>> takePictureOf(QRect rootRect, QList<QRect> screenRects) override
    {
        if (WlrScreencopy *copy = screencopy()) {
            Expected<QImage> picture = copy->grab(rootRect, copyDeadline);
            if (picture) {
                qCDebug(logPortal) << "copied" << rootRect << "from the compositor at" << picture->size();
                co_return picture;
            }
            qCWarning(logPortal) << "copying the screen from the compositor failed, asking the portal:"
                                 << picture.error().message();
        }
        co_return co_await m_fallback->takePictureOf(rootRect, std::move(screenRects));
    }

private:
    // The picture copied from the compositor; none where it offers no copy or the copy failed.
    std::optional<QImage> copiedPicture()
    {
        WlrScreencopy *copy = screencopy();
        if (!copy)
            return std::nullopt;
        QRect desktop;
        for (const QRect &output : copy->outputRects())
            desktop = desktop.united(output);
        Expected<QImage> picture = copy->grab(desktop, copyDeadline);
        if (picture) {
            qCDebug(logPortal) << "copied" << desktop << "from the compositor";
            return std::move(*picture);
        }
        qCWarning(logPortal) << "copying the screen from the compositor failed, asking the portal:"
                             << picture.error().message();
        return std::nullopt;
    }

    WlrScreencopy *screencopy()
    {
        if (!m_connected) {
            m_connected = true;
            m_screencopy = WlrScreencopy::connect(connectDeadline);
        }
        return m_screencopy.get();
    }

    std::unique_ptr<WholeDesktopSource> m_fallback;
    std::unique_ptr<WlrScreencopy> m_screencopy;
    bool m_connected = false;
};

} // namespace

std::unique_ptr<WholeDesktopSource> makeScreencopySource(std::unique_ptr<WholeDesktopSource> fallback)
{
    return std::make_unique<ScreencopySource>(std::move(fallback));
}

} // namespace lumisnap
