#pragma once

#include <QString>

namespace lumivex {

// The delivered store and background picture are built into the program.
// Writes those that are missing into the data folder; returns false with a
// message when a file cannot be written.
bool installDeliveredFiles(const QString& dataFolder, QString* error);
bool deliveredStorePresent(const QString& dataFolder);

}  // namespace lumivex
