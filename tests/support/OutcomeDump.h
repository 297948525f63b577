#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// What an unattended import left, as text that two builds' runs of the same case can be
// compared by: every table of a sandbox file with every column, rows sorted, the ids and
// stamps the run drew replaced by what they stand for; and the log without its times and
// folder. For differential runs (KX_E2E_DUMP, scripts/differential-import).
namespace OutcomeDump {

// The ids and stamps a sandbox file holds before the run: they stay as they are.
QSet<QString> valuesBefore(const QString& sandboxFile);

QString tables(const QString& sandboxFile, const QSet<QString>& before);
QString log(const QStringList& lines, const QString& folder);

} // namespace OutcomeDump
