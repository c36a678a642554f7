#include "shell/command_line.h"

#include "core/output_file.h"
#include "scrolling/scrolling_capture_error.h"
#include "scrolling/scrolling_image_stitcher.h"

#include <QCommandLineParser>
#include <QImageReader>

#include <QFile>

#include <QCoreApplication>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace lumisnap {

namespace {

void printStitchUsage(QTextStream &err)
{
    err << QCoreApplication::translate("lumisnap::CommandLine",
                                       "Usage: lumisnap stitch FRAME.png [FRAME.png ...] -o OUT.png")
        << '\n';
}

void printFailure(QTextStream &err, const QString &subject, const QString &message)
{
    err << "lumisnap stitch: " << subject << ": " << message << '\n';
}

QString sizeText(QSize size)
{
    return QCoreApplication::translate("lumisnap::CommandLine", "%1 x %2 pixels")
        .arg(size.width())
        .arg(size.height());
}

// The stitcher's errors in the words of this command (the stitcher's own speak to the user of
// the scrolling capture panel). `frameSize` is the failing frame's, `firstSize` the first frame's.
QString stitchFailure(const Error &error, QSize frameSize, QSize firstSize, bool firstFrame)
{
    const std::optional<ScrollingCaptureError> stitching = error.as<ScrollingCaptureError>();
    if (!stitching)
        return error.message();
    switch (*stitching) {
    case ScrollingCaptureError::invalidImage:
        return QCoreApplication::translate("lumisnap::CommandLine", "the frame is %1, too small to stitch")
            .arg(sizeText(frameSize));
    case ScrollingCaptureError::limitReached:
        if (firstFrame)
            return QCoreApplication::translate(
                       "lumisnap::CommandLine",
                       "the frame is %1, more than the %2 pixels a stitched image may have")
                .arg(sizeText(frameSize))
                .arg(ScrollingImageStitcher::captureMaxPixels);
        return QCoreApplication::translate(
                   "lumisnap::CommandLine",
                   "the stitched image would have more than %1 pixels; stitch fewer frames")
            .arg(ScrollingImageStitcher::captureMaxPixels);
    case ScrollingCaptureError::changedSize:
        return QCoreApplication::translate(
                   "lumisnap::CommandLine",
                   "the frame is %1 but the first is %2; all frames must have one size")
            .arg(sizeText(frameSize), sizeText(firstSize));
    case ScrollingCaptureError::noOverlap:
        return QCoreApplication::translate(
            "lumisnap::CommandLine",
            "does not overlap the frame before it; each frame must repeat some rows of the "
            "one before, and fixed headers or sidebars must be cut off");
    }
    return error.message();
}

// Opens a frame for reading. Only a regular file will do: each frame is read twice (its size
// first, then its pixels), and opening a named pipe with no writer would wait forever.
Expected<std::unique_ptr<QFile>> openFrame(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Error::system(
            QCoreApplication::translate("lumisnap::CommandLine", "cannot read the image (%1)")
                .arg(QString::fromLocal8Bit(std::strerror(errno))));
    struct stat info {};
    QString refusal;
    if (::fstat(fd, &info) != 0)
        refusal = QCoreApplication::translate("lumisnap::CommandLine", "cannot read the image (%1)")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
    else if (S_ISDIR(info.st_mode))
        refusal = QCoreApplication::translate("lumisnap::CommandLine", "is a folder, not an image");
    else if (S_ISFIFO(info.st_mode))
        refusal = QCoreApplication::translate("lumisnap::CommandLine",
                                              "is a pipe; frames must be image files, which are read twice");
    else if (!S_ISREG(info.st_mode))
        refusal = QCoreApplication::translate("lumisnap::CommandLine",
                                              "is not a regular file; frames must be image files");
    if (!refusal.isEmpty()) {
        ::close(fd);
        return Error::system(refusal);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>(path);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Error::system(
            QCoreApplication::translate("lumisnap::CommandLine", "cannot read the image (%1)")
                .arg(file->errorString()));
    }
    return file;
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
    const QString &outputPath = outputs.first();

    const Expected<QByteArray> format = imageFormatForPath(outputPath);
    if (!format) {
        printFailure(streams.err, outputPath, format.error().message());
        return 1;
    }
    for (const QString &path : framePaths) {
        if (isSameFile(path, outputPath)) {
            printFailure(streams.err, outputPath,
                         QCoreApplication::translate("lumisnap::CommandLine",
                                                     "is the frame %1; the output must be another file")
                             .arg(path));
            return 1;
        }
    }
    // Progress goes where the image does not.
    QTextStream &report = isStandardOutput(outputPath) ? streams.err : streams.out;

    // Every frame's size from its header first: a frame of another size, or one too large,
    // fails the command before any pixels are decoded.
    QSize frameSize;
    for (const QString &path : framePaths) {
        const Expected<std::unique_ptr<QFile>> file = openFrame(path);
        if (!file) {
            printFailure(streams.err, path, file.error().message());
            return 1;
        }
        QImageReader reader(file->get());
        const QSize size = reader.size();
        if (!size.isValid()) {
            printFailure(streams.err, path,
                         QCoreApplication::translate("lumisnap::CommandLine", "cannot read the image (%1)")
                             .arg(reader.canRead() ? QCoreApplication::translate("lumisnap::CommandLine",
                                                                                 "its size is unknown")
                                                   : reader.errorString()));
            return 1;
        }
        if (!frameSize.isValid()) {
            frameSize = size;
            const Expected<void> accepted =
                ScrollingImageStitcher::checkFirstFrameSize(size, ScrollingImageStitcher::captureMaxPixels);
            if (!accepted) {
                printFailure(streams.err, path, stitchFailure(accepted.error(), size, size, true));
                return 1;
            }
        } else if (size != frameSize) {
            printFailure(streams.err, path,
                         stitchFailure(ScrollingCaptureError::changedSize, size, frameSize, false));
            return 1;
        }
    }

    // Then one frame at a time.
    std::optional<ScrollingImageStitcher> stitcher;
    for (const QString &path : framePaths) {
        const Expected<std::unique_ptr<QFile>> file = openFrame(path);
        if (!file) {
            printFailure(streams.err, path, file.error().message());
            return 1;
        }
        QImageReader reader(file->get());
        reader.setAutoTransform(false); // the size in the header is the size decoded
        const QImage frame = reader.read();
        if (frame.isNull()) {
            printFailure(streams.err, path,
                         QCoreApplication::translate("lumisnap::CommandLine", "cannot read the image (%1)")
                             .arg(reader.errorString()));
            return 1;
        }
        if (frame.size() != frameSize) {
            printFailure(streams.err, path,
                         stitchFailure(ScrollingCaptureError::changedSize, frame.size(), frameSize, false));
            return 1;
        }
        if (!stitcher) {
            auto created = ScrollingImageStitcher::create(frame, ScrollingImageStitcher::captureMaxPixels);
            if (!created) {
                printFailure(streams.err, path, stitchFailure(created.error(), frameSize, frameSize, true));
                return 1;
            }
            stitcher.emplace(std::move(*created));
            report << path << ": +" << stitcher->height() << " rows (" << stitcher->height()
                   << " in total)\n";
            continue;
        }
        const auto appended = stitcher->append(frame);
        if (!appended) {
            printFailure(streams.err, path, stitchFailure(appended.error(), frameSize, frameSize, false));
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
