#include "shell/command_line.h"

#include "core/screen_space.h"
#include "core/atomic_write.h"
#include "core/capture_error.h"
#include "core/image_operations.h"
#include "capture/screen_capture_service.h"
#include "capture/wait_for_result.h"

#include <optional>

namespace lumisnap {

namespace {

struct CaptureArguments {
    QString output;
    std::optional<quint32> windowNumber;
};

// A window number as the window list prints it: decimal, or hexadecimal after "0x".
std::optional<quint32> parseWindowNumber(const QString &text)
{
    bool ok = false;
    const bool hex = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    const uint number = hex ? text.mid(2).toUInt(&ok, 16) : text.toUInt(&ok, 10);
    if (!ok || (hex && text.size() == 2))
        return std::nullopt;
    return quint32(number);
}

// `-o FILE` (both commands) and `--id NUMBER` (when `withWindow`), each exactly once.
std::optional<CaptureArguments> parseArguments(const QStringList &arguments, bool withWindow)
{
    CaptureArguments parsed;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &option = arguments.at(i);
        if (i + 1 == arguments.size())
            return std::nullopt;
        const QString &value = arguments.at(++i);
        if ((option == QLatin1String("-o") || option == QLatin1String("--output")) &&
            parsed.output.isEmpty() && !value.isEmpty()) {
            parsed.output = value;
        } else if (withWindow && option == QLatin1String("--id") && !parsed.windowNumber) {
            parsed.windowNumber = parseWindowNumber(value);
            if (!parsed.windowNumber)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (parsed.output.isEmpty() || (withWindow && !parsed.windowNumber))
        return std::nullopt;
    return parsed;
}

// Writes the capture as PNG to `path`, completely or not at all.
int writeCapture(const char *command, const Expected<QImage> &image, const QString &path,
                 CommandStreams streams)
{
    const Expected<QByteArray> png = image ? pngData(*image) : Expected<QByteArray>(image.error());
    if (!png) {
        streams.err << "lumisnap " << command << ": " << png.error().message() << '\n';
        return 1;
    }
    if (const Expected<void> written = writeFileAtomically(path, *png); !written) {
        streams.err << "lumisnap " << command << ": " << path << ": " << written.error().message() << '\n';
        return 1;
    }
    streams.out << "Wrote " << path << " (" << image->width() << " x " << image->height() << " pixels)\n";
    return 0;
}

} // namespace

// The screen under the pointer, else the main screen.
int runFullCommand(const QStringList &arguments, CommandStreams streams, Platform &platform)
{
    const auto parsed = parseArguments(arguments, false);
    if (!parsed) {
        streams.err << "Usage: lumisnap full -o FILE.png\n";
        return 2;
    }
    std::optional<ScreenInfo> screen = screenAt(platform.screens(), platform.pointerLocation());
    if (!screen)
        screen = platform.mainScreen();
    if (!screen)
        return writeCapture("full", CaptureError::noActiveScreen, parsed->output, streams);
    return writeCapture("full",
                        waitForResult(ScreenCaptureService(platform).captureScreenRect(screen->frame)),
                        parsed->output, streams);
}

int runWindowCommand(const QStringList &arguments, CommandStreams streams, Platform &platform)
{
    const auto parsed = parseArguments(arguments, true);
    if (!parsed) {
        streams.err << "Usage: lumisnap window --id NUMBER -o FILE.png   (NUMBER decimal or 0x-hex)\n";
        return 2;
    }
    return writeCapture(
        "window", waitForResult(ScreenCaptureService(platform).captureWindowImage(*parsed->windowNumber)),
        parsed->output, streams);
}

} // namespace lumisnap
