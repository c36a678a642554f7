#include "render/image_export_service.h"

#include "core/capture_item.h"
#include "core/image_operations.h"
#include "core/logging.h"
#include "core/output_file.h"
#include "render/annotation_renderer.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>

#include <QCoreApplication>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace lumisnap {

namespace {

QString systemErrorText(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

Error fileError(const QString &action, const QString &path, const QString &reason)
{
    return Error::system(QCoreApplication::translate("lumisnap::ImageExportService", "%1 “%2”: %3")
                             .arg(action, QDir::toNativeSeparators(path), reason));
}

// Creates `path` and its missing parents; an existing folder is fine.
Expected<void> makeFolder(const QString &path)
{
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(path).toStdString(), error);
    if (!error && !QFileInfo(path).isDir())
        error = std::make_error_code(std::errc::not_a_directory);
    if (error == std::errc::file_exists) {
        // A symbolic link to nothing stands where a folder should be made: say so.
        for (QFileInfo step(path); !step.isRoot() && step.filePath() != step.path();
             step = QFileInfo(step.path())) {
            if (step.isSymLink() && !step.exists())
                return fileError(
                    QCoreApplication::translate("lumisnap::ImageExportService",
                                                "Could not create the folder"),
                    path,
                    QCoreApplication::translate("lumisnap::ImageExportService",
                                                "“%1” is a symbolic link to “%2”, which does not exist")
                        .arg(QDir::toNativeSeparators(step.filePath()), step.symLinkTarget()));
        }
    }
    if (error)
        return fileError(
            QCoreApplication::translate("lumisnap::ImageExportService", "Could not create the folder"), path,
            QString::fromStdString(error.message()));
    return {};
}

QString privateFolderName()
{
    return QStringLiteral("lumisnap-%1").arg(::getuid());
}

} // namespace

ImageExportService::ImageExportService(std::optional<QUrl> outputDirectory,
                                       std::optional<QString> dragFolderParent)
    : m_outputDirectory(std::move(outputDirectory)), m_dragFolderParent(std::move(dragFolderParent))
{
}

QUrl ImageExportService::outputDirectoryURL() const
{
    if (m_outputDirectory)
        return *m_outputDirectory;
    const QStringList downloads = QStandardPaths::standardLocations(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && !downloads.first().isEmpty())
        return QUrl::fromLocalFile(downloads.first());
    return QUrl::fromLocalFile(QDir::home().filePath(QStringLiteral("Downloads")));
}

QString ImageExportService::fileName(const QDateTime &date)
{
    return QStringLiteral("Lumisnap ") %
           QLocale::system().toString(date.toLocalTime(), QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss")) %
           QStringLiteral(".png");
}

Expected<QUrl> ImageExportService::save(const QImage &image, const QDateTime &createdAt) const
{
    // Encoded first, so that an image that cannot be encoded leaves no trace on disk.
    const Expected<QByteArray> data = pngData(image);
    if (!data)
        return data.error();

    const QString folder = outputDirectoryURL().toLocalFile();
    if (auto made = makeFolder(folder); !made)
        return made.error();

    const QString base = QDir(folder).filePath(fileName(createdAt));
    const QString stem = base.chopped(4); // without ".png"
    for (int n = 1;; ++n) {
        const QString candidate = n == 1 ? base : stem % QLatin1Char('.') % QString::number(n) % ".png";
        const Expected<bool> written = writeNewFile(candidate, *data);
        if (!written) {
            qCDebug(logStore).noquote() << "could not save" << candidate << ":" << written.error().message();
            return fileError(QCoreApplication::translate("lumisnap::ImageExportService", "Could not save"),
                             candidate, written.error().message());
        }
        if (*written) {
            qCDebug(logStore).noquote() << "saved" << candidate << "(" << data->size() << "bytes )";
            return QUrl::fromLocalFile(candidate);
        }
        qCDebug(logStore).noquote() << candidate << "exists; trying the next name";
    }
}

Expected<QString> ImageExportService::dragFolder() const
{
    QString parent = m_dragFolderParent.value_or(QString());
    if (parent.isEmpty())
        parent = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (parent.isEmpty())
        parent = QDir::tempPath();
    const QString folder = QDir(parent).filePath(privateFolderName());
    const QByteArray native = QFile::encodeName(folder);

    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return fileError(
            QCoreApplication::translate("lumisnap::ImageExportService", "Could not create the folder"),
            folder, systemErrorText(errno));
    // The name may have been there already: accept only a real directory (not a symlink) of ours,
    // and make it private again if its mode was widened.
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0)
        return fileError(
            QCoreApplication::translate("lumisnap::ImageExportService", "Could not use the folder"), folder,
            systemErrorText(errno));
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return fileError(
            QCoreApplication::translate("lumisnap::ImageExportService", "Could not use the folder"), folder,
            QCoreApplication::translate("lumisnap::ImageExportService",
                                        "it is not a private folder of this user"));
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return fileError(
            QCoreApplication::translate("lumisnap::ImageExportService", "Could not use the folder"), folder,
            systemErrorText(errno));
    return folder;
}

Expected<QUrl> ImageExportService::temporaryDragFile(CaptureItem &item) const
{
    if (auto rendered = renderIfNeeded(item); !rendered)
        return rendered.error();
    if (item.temporaryDragURL && QFileInfo::exists(item.temporaryDragURL->toLocalFile()))
        return *item.temporaryDragURL;

    const Expected<QString> folder = dragFolder();
    if (!folder)
        return folder.error();
    const QString path =
        QDir(*folder).filePath(QStringLiteral("Lumisnap-") %
                               item.id.toString(QUuid::WithoutBraces).toUpper() % QStringLiteral(".png"));

    const Expected<QByteArray> data = pngData(item.image());
    if (!data)
        return data.error();

    if (const Expected<void> written = writeOutputFile(path, *data, 0600); !written)
        return fileError(QCoreApplication::translate("lumisnap::ImageExportService", "Could not write"), path,
                         written.error().message());

    item.temporaryDragURL = QUrl::fromLocalFile(path);
    return *item.temporaryDragURL;
}

Expected<void> ImageExportService::renderIfNeeded(CaptureItem &item) const
{
    if (!item.needsRender)
        return {};
    Expected<QImage> rendered = renderAnnotations(item.baseImage, item.annotations());
    if (!rendered)
        return rendered.error();
    QImage result = std::move(rendered).value();
    if (item.usesGradientBackground()) {
        // The frame is measured on the base image, so that marks never move it.
        const Expected<BackgroundLayout> layout = backgroundLayout(item.baseImage);
        if (!layout)
            return layout.error();
        Expected<QImage> composed = composeBackground(result, *layout, item.backgroundStyle());
        if (!composed)
            return composed.error();
        result = std::move(composed).value();
    }
    // Assigning the image marks the item unsaved and discards its drag file.
    item.setImage(result);
    item.needsRender = false;
    return {};
}

Expected<QImage> ImageExportService::renderAnnotations(const QImage &base,
                                                       const QList<Annotation> &annotations) const
{
    return lumisnap::renderAnnotations(base, annotations);
}

Expected<BackgroundLayout> ImageExportService::backgroundLayout(const QImage &image) const
{
    return lumisnap::backgroundLayout(image);
}

Expected<QImage> ImageExportService::composeBackground(const QImage &image,
                                                       const std::optional<BackgroundLayout> &layout,
                                                       CaptureBackgroundStyle style) const
{
    return lumisnap::composeBackground(image, layout, style);
}

} // namespace lumisnap
