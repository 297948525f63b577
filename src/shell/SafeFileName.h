#pragma once

#include <QString>

// A text made usable as one file name inside a chosen folder: path separators, control
// characters and the characters Windows does not allow in file names become "_", and a
// name that a device or the folder links would take ("CON.jpg", "..") gets a leading "_".
// Nothing built from it can name a file outside the folder.
QString safeFileName(const QString& name);
