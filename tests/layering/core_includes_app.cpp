// Compiled only as lumisnap_core sees its includes: must not find the store's header.
#include "core/capture_item.h"

#include "app/capture_store.h"
