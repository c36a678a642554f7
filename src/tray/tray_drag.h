#pragma once

#include <QMimeData>

#include <memory>

namespace lumisnap {

class CaptureItem;
class CaptureStore;

// What dragging a capture out of the tray hands over: its drag file as a URL (text/uri-list)
// and the file's PNG bytes (image/png) for targets that take images but not files. When the
// drag file cannot be made the store shows the error and there is nothing to drag (null).
std::unique_ptr<QMimeData> captureDragData(CaptureStore &store, CaptureItem &item);

} // namespace lumisnap
