#pragma once

#include "shell/AppState.h"
#include "shell/IniFile.h"
#include "shell/Options.h"

#include <QList>
#include <QString>
#include <QStringList>

// loadset / saveset: the settings file DoziVuvaviRevav.ini, sections "settings" and
// "ComboInd". Secrets are read in any stored form and written in the protected form.
namespace Settings {

inline const QString kSection = QStringLiteral("settings");
inline const QString kComboSection = QStringLiteral("ComboInd");
// First letter is the Cyrillic capital Es (U+0421).
inline const QString kConditionalFotoRulesKey = QStringLiteral("\u0421onditionalFotoRules");

// Stored secret values that could not be read; written back unchanged unless the
// operator entered a new value, so that another user's run does not wipe them.
struct KeptSecrets {
    QString pass;
    QString connection;
};

// Reads every key into `options` and `state` (defaults for missing keys); returns the
// log lines to show (one per secret that could not be read, without its value).
QStringList loadset(const IniFile& ini, Options& options, AppState& state, KeptSecrets& kept);

// Writes every key as the rules say; `mappingByColumn` is the catalogue index shown in
// each column's mapping cell (-1 for no entry), column 0 first. Returns the lines to
// show about secrets that could not be protected.
QStringList saveset(IniFile& ini, const Options& options, const AppState& state,
                    const QList<int>& mappingByColumn, const KeptSecrets& kept);

} // namespace Settings
