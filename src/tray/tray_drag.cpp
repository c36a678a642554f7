#include "tray/tray_drag.h"

#include "app/capture_store.h"

#include <QFile>

namespace lumisnap {

std::unique_ptr<QMimeData> captureDragData(CaptureStore &store, CaptureItem &item)
{
    const Expected<QUrl> url = store.exportService().temporaryDragFile(item);
    if (!url) {
        store.presentError(url.error());
        return nullptr;
    }
    QFile file(url->toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    auto data = std::make_unique<QMimeData>();
    data->setUrls({*url});
    data->setData(QStringLiteral("image/png"), file.readAll());
    return data;
}

} // namespace lumisnap
