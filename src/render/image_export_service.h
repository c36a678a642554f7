#pragma once

#include "core/capture_types.h"
#include "core/error.h"
#include "render/background_composer.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace lumisnap {

class CaptureItem;

// Turns captures into PNG bytes and files: renders an item when its annotations or background
// changed, saves new files under never-overwriting names, and writes the file offered when a
// capture is dragged into another application. Holds no mutable state; every operation is
// synchronous and runs on the caller's (the main) thread.
class ImageExportService {
public:
    // `outputDirectory`: the folder that receives saved files; without one, the user's Downloads
    // folder. `dragFolderParent`: where the private folder for drag files is made; without one,
    // the user's runtime folder (else the temporary folder).
    explicit ImageExportService(std::optional<QUrl> outputDirectory = std::nullopt,
                                std::optional<QString> dragFolderParent = std::nullopt);

    // The folder that receives saved files.
    QUrl outputDirectoryURL() const;

    // "Lumisnap yyyy-MM-dd at HH.mm.ss.png", in the user's locale and local time zone.
    static QString fileName(const QDateTime &date);

    // Writes `image` as a new PNG file into the output folder (created when missing) and returns
    // its URL. Never replaces a file: a taken name moves on to "….2.png", "….3.png", …. The image
    // is encoded before anything is written, and a failed write leaves no file behind.
    Expected<QUrl> save(const QImage &image, const QDateTime &createdAt) const;

    // Renders the item if needed and returns a PNG file of its current image to drag, reusing the
    // item's file while it exists. The file ("Lumisnap-<ID>.png", mode 0600) lives in a private
    // per-user folder (mode 0700) and is written atomically.
    Expected<QUrl> temporaryDragFile(CaptureItem &item) const;

    // Brings the item's image up to date with its annotations and background. On failure the item
    // keeps its image and still needs a render.
    Expected<void> renderIfNeeded(CaptureItem &item) const;

    // The drawing operations, as the service offers them (see annotation_renderer.h and
    // background_composer.h).
    Expected<QImage> renderAnnotations(const QImage &base, const QList<Annotation> &annotations) const;
    Expected<BackgroundLayout> backgroundLayout(const QImage &image) const;
    Expected<QImage> composeBackground(const QImage &image, const std::optional<BackgroundLayout> &layout,
                                       CaptureBackgroundStyle style) const;

    // The private folder that holds drag files, created (mode 0700) when missing. Fails when the
    // path exists but is not a directory of ours (e.g. a symlink or another user's folder).
    Expected<QString> dragFolder() const;

private:
    std::optional<QUrl> m_outputDirectory;
    std::optional<QString> m_dragFolderParent;
};

} // namespace lumisnap
