#include "core/logging.h"

namespace lumisnap {

// Debug messages are off unless QT_LOGGING_RULES turns them on; warnings are on.
Q_LOGGING_CATEGORY(logCapture, "lumisnap.capture", QtWarningMsg)
Q_LOGGING_CATEGORY(logX11, "lumisnap.x11", QtWarningMsg)
Q_LOGGING_CATEGORY(logPortal, "lumisnap.portal", QtWarningMsg)
Q_LOGGING_CATEGORY(logScrolling, "lumisnap.scrolling", QtWarningMsg)
Q_LOGGING_CATEGORY(logStore, "lumisnap.store", QtWarningMsg)

} // namespace lumisnap
