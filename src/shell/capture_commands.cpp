#include "shell/command_line.h"

#include "capture/screen_capture_service.h"
#include "capture/wait_for_result.h"
#include "core/capture_error.h"
#include "core/incoming_image.h"
#include "core/output_file.h"
#include "core/platform.h"
#include "core/png_encoder.h"
#include "core/screen_space.h"

#include <QCommandLineParser>

#include <QCoreApplication>
#include <optional>
#include <thread>
#include <utility>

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

// `-o FILE` (both commands) and `--id NUMBER` (when `withWindow`), each exactly once, and
// nothing else.
std::optional<CaptureArguments> parseArguments(const QStringList &arguments, bool withWindow)
{
    QCommandLineParser parser;
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")}, QString(),
                                    QStringLiteral("FILE"));
    const QCommandLineOption id(QStringLiteral("id"), QString(), QStringLiteral("NUMBER"));
    parser.addOption(output);
    if (withWindow)
        parser.addOption(id);
    if (!parser.parse(QStringList{QStringLiteral("lumisnap")} + arguments) ||
        !parser.positionalArguments().isEmpty())
        return std::nullopt;
    const QStringList outputs = parser.values(output);
    if (outputs.size() != 1 || outputs.first().isEmpty())
        return std::nullopt;
    CaptureArguments parsed{outputs.first(), std::nullopt};
    if (withWindow) {
        const QStringList ids = parser.values(id);
        if (ids.size() != 1 || !(parsed.windowNumber = parseWindowNumber(ids.first())))
            return std::nullopt;
    }
    return parsed;
}

void printFailure(QTextStream &err, const char *command, const QString &message)
{
    err << "lumisnap " << command << ": " << message << '\n';
}

// A failed capture as the command reports it: a refused screen also says why, and what to do,
// in the words of the desktop in use.
QString captureFailure(const Error &error, Platform &platform)
{
    if (!error.is(CaptureError::accessDenied))
        return error.message();
    platform.preflightScreenCaptureAccess(); // what the desktop says now, for the advice
    return error.message() + QLatin1Char('\n') + platform.screenAccessAdvice().message;
}

// Why `windowNumber` cannot be captured, as far as the platform can tell; the capture's own
// error otherwise (a window that went away between the choice and the capture).
QString windowFailure(const Error &error, quint32 windowNumber, Platform &platform)
{
    if (!error.is(CaptureError::windowUnavailable))
        return captureFailure(error, platform);
    const QString id = QStringLiteral("0x") + QString::number(windowNumber, 16);
    switch (platform.windowPresence(windowNumber)) {
    case WindowPresence::noSuchWindow:
        return QCoreApplication::translate("lumisnap::CommandLine", "there is no window with the id %1")
            .arg(id);
    case WindowPresence::rootWindow:
        return QCoreApplication::translate("lumisnap::CommandLine",
                                           "%1 is the root window, the whole desktop; use lumisnap full")
            .arg(id);
    case WindowPresence::notShown:
        return QCoreApplication::translate("lumisnap::CommandLine",
                                           "window %1 is minimised or hidden; show it on screen first")
            .arg(id);
    case WindowPresence::unknown:
    case WindowPresence::shown:
        break;
    }
    return error.message();
}

// Writes the capture of `size` pixels, encoded as `data`, to `path`, completely or not at all. The
// report goes to the error stream when the image itself goes to standard output.
int writeEncoded(const char *command, QSize size, const Expected<QByteArray> &data, const QString &path,
                 CommandStreams streams)
{
    if (!data) {
        printFailure(streams.err, command, data.error().message());
        return 1;
    }
    QTextStream &report = isStandardOutput(path) ? streams.err : streams.out;
    // Like any command that writes a file, this one leaves the new name to the system's writeback;
    // the file is complete under it, and the command spares itself a second wait for the disk.
    if (const Expected<void> written = writeOutputFile(path, *data, 0666, NameDurability::eventual);
        !written) {
        printFailure(streams.err, command, path + QStringLiteral(": ") + written.error().message());
        return 1;
    }
    report << "Wrote " << path << " (" << size.width() << " x " << size.height() << " pixels)\n";
    return 0;
}

int writeCapture(const char *command, const QImage &image, const QString &path, const QByteArray &format,
                 CommandStreams streams)
{
    return writeEncoded(command, image.size(), encodeImage(image, format), path, streams);
}

// A capture of a whole screen, encoded, and its size in pixels.
struct EncodedScreen {
    Expected<QSize> size;
    Expected<QByteArray> data;
};

// Where the desktop takes the pictures, a screen that is the desktop's whole picture is written
// as the desktop encoded it, when it encoded it as PNG: decoding it and encoding it again would
// give the same pixels, later.
std::optional<EncodedScreen> desktopScreenAsPng(Platform &platform, const ScreenInfo &screen)
{
    DesktopPictures *pictures = platform.desktopPictures();
    if (!pictures)
        return std::nullopt;
    if (!platform.preflightScreenCaptureAccess())
        return EncodedScreen{CaptureError::accessDenied, CaptureError::accessDenied};
    Expected<DesktopPictures::PngOrPixels> picture =
        waitForResult(pictures->newPictureForPng(screen.rootGeometry));
    if (!picture)
        return EncodedScreen{picture.error(), picture.error()};
    if (!picture->png.isEmpty())
        return EncodedScreen{picture->size, std::move(picture->png)};
    if (picture->image.isNull())
        return EncodedScreen{CaptureError::emptyCapture, CaptureError::emptyCapture};
    QByteArray png = encodePng(picture->image);
    if (png.isEmpty())
        return EncodedScreen{CaptureError::emptyCapture, CaptureError::emptyCapture};
    return EncodedScreen{picture->image.size(), std::move(png)};
}

// Captures `screen` and encodes it in `format`. PNG is encoded on a second thread while the rows
// still arrive, which takes little more time than the encoding alone.
EncodedScreen captureScreenEncoded(Platform &platform, const ScreenInfo &screen, const QByteArray &format)
{
    if (format != "png") {
        Expected<QImage> image =
            waitForResult(ScreenCaptureService(platform).captureScreenRect(screen.frame));
        Expected<QByteArray> encoded =
            image ? encodeImage(*image, format) : Expected<QByteArray>(image.error());
        return {image ? Expected<QSize>(image->size()) : Expected<QSize>(image.error()), std::move(encoded)};
    }
    if (std::optional<EncodedScreen> encoded = desktopScreenAsPng(platform, screen))
        return std::move(*encoded);
    IncomingImage incoming;
    Expected<QByteArray> png = Error(CaptureError::emptyCapture);
    std::thread encoder([&incoming, &png] {
        if (const QImage image = incoming.waitForImage(); !image.isNull()) {
            if (QByteArray bytes =
                    encodePng(image, [&incoming](int rows) { return incoming.waitForRows(rows); });
                !bytes.isEmpty())
                png = std::move(bytes);
        }
    });
    Expected<QImage> image =
        waitForResult(ScreenCaptureService(platform, incoming).captureScreenRect(screen.frame));
    incoming.finish(image);
    encoder.join();
    return {image ? Expected<QSize>(image->size()) : Expected<QSize>(image.error()), std::move(png)};
}

} // namespace

// The screen under the pointer, else the main screen.
int runFullCommand(const QStringList &arguments, CommandStreams streams, Platform &platform)
{
    const auto parsed = parseArguments(arguments, false);
    if (!parsed) {
        streams.err << QCoreApplication::translate("lumisnap::CommandLine",
                                                   "Usage: lumisnap full -o FILE.png")
                    << '\n';
        return 2;
    }
    const Expected<QByteArray> format = imageFormatForPath(parsed->output);
    if (!format) {
        printFailure(streams.err, "full", parsed->output + QStringLiteral(": ") + format.error().message());
        return 1;
    }
    std::optional<ScreenInfo> screen = screenAt(platform.screens(), platform.pointerLocation());
    if (!screen)
        screen = platform.mainScreen();
    if (!screen) {
        printFailure(streams.err, "full", Error(CaptureError::noActiveScreen).message());
        return 1;
    }
    const EncodedScreen capture = captureScreenEncoded(platform, *screen, *format);
    if (!capture.size) {
        printFailure(streams.err, "full", captureFailure(capture.size.error(), platform));
        return 1;
    }
    return writeEncoded("full", *capture.size, capture.data, parsed->output, streams);
}

int runWindowCommand(const QStringList &arguments, CommandStreams streams, Platform &platform)
{
    const auto parsed = parseArguments(arguments, true);
    if (!parsed) {
        streams.err << QCoreApplication::translate(
                           "lumisnap::CommandLine",
                           "Usage: lumisnap window --id NUMBER -o FILE.png   (NUMBER decimal or 0x-hex)")
                    << '\n';
        return 2;
    }
    const Expected<QByteArray> format = imageFormatForPath(parsed->output);
    if (!format) {
        printFailure(streams.err, "window", parsed->output + QStringLiteral(": ") + format.error().message());
        return 1;
    }
    const Expected<QImage> image =
        waitForResult(ScreenCaptureService(platform).captureWindowImage(*parsed->windowNumber));
    if (!image) {
        printFailure(streams.err, "window", windowFailure(image.error(), *parsed->windowNumber, platform));
        return 1;
    }
    return writeCapture("window", *image, parsed->output, *format, streams);
}

} // namespace lumisnap
