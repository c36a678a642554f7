#pragma once

#include <QIcon>

namespace lumisnap {

// The application icon (data/icons/lumisnap.svg).
QIcon applicationIcon();

} // namespace lumisnap
