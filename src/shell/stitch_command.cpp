#include "shell/command_line.h"

#include "core/output_file.h"
#include "scrolling/scrolling_capture_error.h"
#include "scrolling/scrolling_image_stitcher.h"

#include <QCommandLineParser>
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
// Kept whole: the command reads as the steps it prints, from parsing its arguments to writing
// the file.
int runStitchCommand(const QStringList &arguments, CommandStreams streams)
{
    QCommandLineParser parser;
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")}, QString(),
                                    QStringLiteral("FILE"));
    parser.addOption(output);
    if (!parser.parse(QStringList{QStringLiteral("lumisnap")} + arguments)) {
        streams.err << "lumisnap stitch: " << parser.errorText() << '\n';
        printStitchUsage(streams.err);
        return 2;
    }
    const QStringList framePaths = parser.positionalArguments();
    const QStringList outputs = parser.values(output);
    if (framePaths.isEmpty() || outputs.size() != 1 || outputs.first().isEmpty()) {
        printStitchUsage(streams.err);
        return 2;
    }
    const QString outputPath = outputs.first();

    const Expected<QByteArray> format = imageFormatForPath(outputPath);
    if (!format) {
        printFailure(streams.err, outputPath, format.error().message());
        return 1;
    }
    for (const QString &path : framePaths) {
        if (isSameFile(path, outputPath)) {
            printFailure(streams.err, outputPath,
                         QStringLiteral("is the frame %1; the output must be another file").arg(path));
            return 1;
        }
    }
    // Progress goes where the image does not.
    QTextStream &report = isStandardOutput(outputPath) ? streams.err : streams.out;

    // Every frame's size from its header first: a frame of another size, or one too large,
    // fails the command before any pixels are decoded.
    QSize frameSize;
    for (const QString &path : framePaths) {
        QImageReader reader(path);
        const QSize size = reader.size();
        if (!size.isValid()) {
            printFailure(
                streams.err, path,
                QStringLiteral("cannot read the image (%1)")
                    .arg(reader.canRead() ? QStringLiteral("its size is unknown") : reader.errorString()));
            return 1;
        }
        if (!frameSize.isValid()) {
            frameSize = size;
            const Expected<void> accepted =
                ScrollingImageStitcher::checkFirstFrameSize(size, ScrollingImageStitcher::captureMaxPixels);
            if (!accepted) {
                printFailure(streams.err, path, accepted.error().message());
                return 1;
            }
        } else if (size != frameSize) {
            printFailure(streams.err, path, Error(ScrollingCaptureError::changedSize).message());
            return 1;
        }
    }

    // Then one frame at a time.
    std::optional<ScrollingImageStitcher> stitcher;
    for (const QString &path : framePaths) {
        QImageReader reader(path);
        reader.setAutoTransform(false); // the size in the header is the size decoded
        const QImage frame = reader.read();
        if (frame.isNull()) {
            printFailure(streams.err, path,
                         QStringLiteral("cannot read the image (%1)").arg(reader.errorString()));
            return 1;
        }
        if (frame.size() != frameSize) {
            printFailure(streams.err, path, Error(ScrollingCaptureError::changedSize).message());
            return 1;
        }
        if (!stitcher) {
            auto created = ScrollingImageStitcher::create(frame, ScrollingImageStitcher::captureMaxPixels);
            if (!created) {
                printFailure(streams.err, path, created.error().message());
                return 1;
            }
            stitcher.emplace(std::move(*created));
            report << path << ": +" << stitcher->height() << " rows (" << stitcher->height()
                   << " in total)\n";
            continue;
        }
        const auto appended = stitcher->append(frame);
        if (!appended) {
            printFailure(streams.err, path, appended.error().message());
            return 1;
        }
        report << path << ": +" << appended->addedRows << " rows (" << appended->pixelHeight
               << " in total)\n";
    }

    const auto image = stitcher->makeImage();
    if (!image) {
        printFailure(streams.err, outputPath, image.error().message());
        return 1;
    }
    const auto data = encodeImage(*image, *format);
    if (!data) {
        printFailure(streams.err, outputPath, data.error().message());
        return 1;
    }
    if (const Expected<void> written = writeOutputFile(outputPath, *data); !written) {
        printFailure(streams.err, outputPath, written.error().message());
        return 1;
    }
    report << "Wrote " << outputPath << " (" << image->width() << " x " << image->height() << " pixels)\n";
    report.flush();
    return 0;
}

} // namespace lumisnap
