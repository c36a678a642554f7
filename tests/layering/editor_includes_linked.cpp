// Compiled as lumisnap_editor sees its includes: the headers of every library it links, directly
// or through others, are found.
#include "app/capture_store.h"
#include "capture/screen_capture_service.h"
#include "core/platform.h"
#include "editor/annotation_editor_model.h"
#include "render/annotation_renderer.h"
