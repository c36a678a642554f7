#pragma once

#include "core/error.h"

#include <QByteArray>
#include <QString>

namespace lumisnap {

// Replaces the file at `path` with `data`, completely or not at all: the bytes go to a side
// file that is moved into place only once whole. Fails with the system's error text.
Expected<void> writeFileAtomically(const QString &path, const QByteArray &data);

} // namespace lumisnap
