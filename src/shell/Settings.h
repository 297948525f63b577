#pragma once

#include "shell/AppState.h"
#include "shell/IniFile.h"
#include "shell/Options.h"

#include <QList>
#include <QString>
#include <QStringList>

// loadset / saveset: the settings file DoziVuvaviRevav.ini, sections "settings",
// "ComboInd" and "ComboHeaders". Secrets are read in any stored form and written in the
// protected form.
namespace Settings {

inline const QString kSection = QStringLiteral("settings");
inline const QString kComboSection = QStringLiteral("ComboInd");
// The header texts of the mapped columns, keyed like ComboInd; earlier versions ignore it.
inline const QString kComboHeadersSection = QStringLiteral("ComboHeaders");
// The windows' places at their last close (WindowPlacement texts); only interactive runs
// write it.
inline const QString kWindowsSection = QStringLiteral("Windows");
// First letter is the Cyrillic capital Es (U+0421).
inline const QString kConditionalFotoRulesKey = QStringLiteral("\u0421onditionalFotoRules");

// What loadset read for one secret: the stored text and the clear text it gave.
struct KeptSecret {
    QString stored;
    QString plain;
    bool unreadable = false; // `stored` could not be read (another user's, damaged)
};

// The secrets as read. A value that could not be read is written back unchanged unless
// the operator entered a new one, so that another user's run does not wipe it; a
// protected value whose clear text did not change is written back as it was (every
// encryption takes a new nonce, so encrypting again would change the file for nothing).
struct KeptSecrets {
    KeptSecret pass;
    KeptSecret connection;
};

// Reads every key into `options` and `state` (defaults for missing keys); returns the
// log lines to show (one per secret that could not be read, without its value).
QStringList loadset(const IniFile& ini, Options& options, AppState& state, KeptSecrets& kept);

// Writes every key as the rules say; `mappingByColumn` is the catalogue index shown in
// each column's mapping cell (-1 for no entry), column 0 first. Section "ComboHeaders"
// is rewritten from `state.ComboHeaders` whenever "ComboInd" is, and written, when absent,
// after the headers were learned (also unattended). Returns the lines to show about
// secrets that could not be protected.
QStringList saveset(IniFile& ini, const Options& options, const AppState& state,
                    const QList<int>& mappingByColumn, const KeptSecrets& kept);

} // namespace Settings
