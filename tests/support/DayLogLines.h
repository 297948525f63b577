#pragma once

#include <QString>
#include <QStringList>

// The lines of today's log file in `dir` (windows-1251, CR LF), empty when there is none.
QStringList dayLogLines(const QString& dir);
// The file ends with `lines`, in order.
bool dayLogEndsWith(const QString& dir, const QStringList& lines);
