#include "shell/command_line.h"

#include "core/atomic_write.h"
#include "core/image_operations.h"
#include "scrolling/scrolling_image_stitcher.h"

#include <QImageReader>

#include <optional>

namespace lumisnap {

namespace {

void printStitchUsage(QTextStream &err)
{
    err << "Usage: lumisnap stitch FRAME.png [FRAME.png ...] -o OUT.png\n";
}

void printFailure(QTextStream &err, const QString &subject, const QString &message)
{
    err << "lumisnap stitch: " << subject << ": " << message << '\n';
}

} // namespace

// Stitches the frames in the given order with the scrolling capture's stitcher and writes the
// result. Nothing is written when any frame fails.
int runStitchCommand(const QStringList &arguments, CommandStreams streams)
{
    QStringList framePaths;
    QString outputPath;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("-o") || argument == QLatin1String("--output")) {
            if (i + 1 == arguments.size() || !outputPath.isEmpty()) {
                printStitchUsage(streams.err);
                return 2;
            }
            outputPath = arguments.at(++i);
        } else if (argument.startsWith(QLatin1Char('-'))) {
            streams.err << "lumisnap stitch: unknown option " << argument << '\n';
            printStitchUsage(streams.err);
            return 2;
        } else {
            framePaths << argument;
        }
    }
    if (framePaths.isEmpty() || outputPath.isEmpty()) {
        printStitchUsage(streams.err);
        return 2;
    }

    std::optional<ScrollingImageStitcher> stitcher;
    for (const QString &path : framePaths) {
        QImageReader reader(path);
        const QImage frame = reader.read();
        if (frame.isNull()) {
            printFailure(streams.err, path,
                         QStringLiteral("cannot read the image (%1)").arg(reader.errorString()));
            return 1;
        }
        if (!stitcher) {
            auto created = ScrollingImageStitcher::create(frame, ScrollingImageStitcher::captureMaxPixels);
            if (!created) {
                printFailure(streams.err, path, created.error().message());
                return 1;
            }
            stitcher.emplace(std::move(*created));
            streams.out << path << ": +" << stitcher->height() << " rows (" << stitcher->height()
                        << " in total)\n";
            continue;
        }
        const auto appended = stitcher->append(frame);
        if (!appended) {
            printFailure(streams.err, path, appended.error().message());
            return 1;
        }
        streams.out << path << ": +" << appended->addedRows << " rows (" << appended->pixelHeight
                    << " in total)\n";
    }

    const auto image = stitcher->makeImage();
    if (!image) {
        printFailure(streams.err, outputPath, image.error().message());
        return 1;
    }
    const auto png = pngData(*image);
    if (!png) {
        printFailure(streams.err, outputPath, png.error().message());
        return 1;
    }
    if (const Expected<void> written = writeFileAtomically(outputPath, *png); !written) {
        printFailure(streams.err, outputPath, written.error().message());
        return 1;
    }
    streams.out << "Wrote " << outputPath << " (" << image->width() << " x " << image->height()
                << " pixels)\n";
    streams.out.flush();
    return 0;
}

} // namespace lumisnap
