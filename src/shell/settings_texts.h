#pragma once

#include <QString>

#include <chrono>

namespace lumisnap {

// What the settings window writes, from the values it shows.

// The autosave delay as a whole number of seconds: "30 seconds".
QString autosaveDelayText(std::chrono::milliseconds delay);
// A folder as the user reads it: the home folder written as "~" ("~/Downloads").
QString folderText(const QString &folder, const QString &home);
// The Screen Recording status line: "Allowed" or "Needs access".
QString screenAccessText(bool allowed);

} // namespace lumisnap
