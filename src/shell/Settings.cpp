#include "shell/Settings.h"

#include "shell/AppPaths.h"
#include "shell/Secrets.h"

#include <QDir>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace Settings {

namespace {

const QString& S = kSection;

// Records the stored text, the decoded text and whether decoding failed, which writeSecret() later
// compares with the current field. An unreadable secret yields an empty text and a log line naming
// the key, not the value.
QString readSecret(const IniFile& ini, const QString& key, QStringList& log, KeptSecret& kept) {
    kept.stored = ini.readString(S, key, {});
    const Secrets::Unprotected u = Secrets::unprotect(kept.stored);
    kept.unreadable = !u.ok;
    kept.plain = u.text;
    if (!u.notice.isEmpty())
        log.append(u.notice);
    if (!u.ok)
        log.append(u"Не удалось прочитать защищённое значение "_s + key + u": "_s + u.reason);
    return u.text;
}

void writeSecret(IniFile& ini, const QString& key, const QString& plain, const KeptSecret& kept,
                 QStringList& log) {
    // The field is empty only because the value could not be read, so the stored form is put back;
    // it may still be readable for another user or once the key returns.
    if (kept.unreadable && plain.isEmpty()) {
        ini.write(S, key, kept.stored);
        return;
    }
    // An unchanged secret keeps its stored form, which avoids encrypting it again on each save. A
    // non-empty value in the legacy form fails the isProtected() test and goes on to be protected,
    // so the first successful save converts it.
    if (!kept.unreadable && plain == kept.plain &&
        (plain.isEmpty() || Secrets::isProtected(kept.stored))) {
        ini.write(S, key, kept.stored);
        return;
    }
    QString error;
    const QString stored = Secrets::protect(plain, &error);
    // A secret the user has cleared also gives an empty result, but that is no failure: it skips
    // this branch and is written as empty.
    if (!plain.isEmpty() && stored.isEmpty()) {
        // Never fall back to clear text: the old stored value stays.
        log.append(u"Не удалось защитить значение "_s + key + u": "_s + error);
        return;
    }
    ini.write(S, key, stored);
}

void writeHeaders(IniFile& ini, const NameValueList& headers) {
    // Erasing first removes headers that are absent from the new list.
    ini.eraseSection(kComboHeadersSection);
    for (const NameValueList::Item& h : headers.items())
        ini.write(kComboHeadersSection, h.name, h.value);
}

// Brings hand-edited numbers into range: for Period, limited to 1..1000, a stored 0 becomes 1 and
// 5000 becomes 1000.
int readRanged(const IniFile& ini, const QString& key, int def, int lo, int hi) {
    return std::clamp(ini.readInteger(S, key, def), lo, hi);
}

} // namespace

QStringList loadset(const IniFile& ini, Options& o, AppState& st, KeptSecrets& kept) {
    QStringList log;
    kept = {};
    o.ConectionStringKX = readSecret(ini, u"ConectionStringKX"_s, log, kept.connection);
    // Relative paths and the defaults follow the executable in the system folder (a
    // scheduled task without a start folder); see AppPaths::resolveSettingsPath.
    st.FileDir =
        AppPaths::resolveSettingsPath(ini.readString(S, u"FileDir"_s, AppPaths::defaultFolder()));
    st.FilePath = AppPaths::resolveSettingsPath(ini.readString(S, u"FilePath"_s, {}));
    st.stored.ParentGr = ini.readString(S, u"ParentGr"_s, {});
    st.FotoDir =
        AppPaths::resolveSettingsPath(ini.readString(S, u"FotoDir"_s, AppPaths::defaultFolder()));
    st.LastUpdate = ini.readString(S, u"LastUpdate"_s, {});
    st.LvkMode = ini.readBool(S, u"AutoLoadLvk"_s, false);
    st.LockControl = ini.readBool(S, u"LockControl"_s, false);
    o.BlockEmp = ini.readBool(S, u"BlockEmp"_s, false);
    o.ServerURL = ini.readString(S, u"ServerURL"_s, u"127.0.0.1"_s);
    o.Login = ini.readString(S, u"Login"_s, u"admin"_s);
    o.Pass = readSecret(ini, u"Pass"_s, log, kept.pass);
    st.WorkAutoGroup = ini.readString(S, u"WorkAutoGroup"_s, {});
    o.ReasignKey = ini.readBool(S, u"ReasignKey"_s, false);
    o.ReasignFoto = ini.readBool(S, u"ReasignFoto"_s, false);
    o.DeleteEmpAuto = ini.readBool(S, u"DeleteEmpAuto"_s, false);
    o.AddAuto = ini.readBool(S, u"AddAuto"_s, false);
    o.DotCreateEmpErrTab = ini.readBool(S, u"DotCreateEmpErrTab"_s, false);
    o.SyncEmpPos = ini.readBool(S, u"SyncEmpPos"_s, false);
    o.SyncEmpCom = ini.readBool(S, u"SyncEmpCom"_s, false);
    o.SyncEmpGenData = ini.readBool(S, u"SyncEmpGenData"_s, false);
    o.SyncEmpGroup = ini.readBool(S, u"SyncEmpGroup"_s, false);
    o.NotShowBlockForm = ini.readBool(S, u"NotShowBlockForm"_s, false);
    o.KeyFromApi = ini.readBool(S, u"KeyFromApi"_s, false);
    o.DateFind = ini.readBool(S, u"DateFind"_s, true);
    o.LastFind = ini.readBool(S, u"LastFind"_s, false);
    o.PeriodFind = ini.readBool(S, u"PeriodFind"_s, false);
    o.Period = readRanged(ini, u"Period"_s, 30, 1, 1000);
    o.MaskFileFoto = ini.readString(S, u"MaskFileFoto"_s, u"_small.jpg"_s);
    o.TelName = ini.readString(S, u"TelName"_s, u"Телефон"_s);
    st.stored.FieldTermination = ini.readString(S, u"FieldTermination"_s, {});
    st.stored.ConditionalFotoRules = ini.readString(S, kConditionalFotoRulesKey, u"0"_s);
    st.stored.key1Format = ini.readString(S, u"key1Format"_s, u"0"_s);
    st.stored.key2Format = ini.readString(S, u"key2Format"_s, u"0"_s);
    st.stored.DateFormat = ini.readString(S, u"DateFormat"_s, u"0"_s);
    st.stored.SaveFotoFormat = ini.readString(S, u"SaveFotoFormat"_s, u"0"_s);
    o.HeadrLine = readRanged(ini, u"HeadrLine"_s, 0, 0, 4);
    st.DeleteDataFile = ini.readBool(S, u"DeleteDataFile"_s, false);
    st.RunLockWait = readRanged(ini, u"RunLockWait"_s, 60, 0, 3600);
    st.JournalDays = readRanged(ini, u"JournalDays"_s, 90, 1, 36500);
    // Never written by the program: set by hand or with kxsettings (1 s to a week).
    st.MaxRunSeconds = readRanged(ini, u"MaxRunSeconds"_s, 43200, 1, 604800);

    st.ComboInd.clear();
    for (const QString& line : ini.sectionLines(kComboSection))
        st.ComboInd.addLine(line);
    st.ComboHeaders.clear();
    st.ComboHeadersLearned = false;
    st.WindowPlacements.clear();
    for (const QString& line : ini.sectionLines(kWindowsSection)) {
        const qsizetype eq = line.indexOf(u'=');
        st.WindowPlacements.insert(line.left(eq), line.mid(eq + 1));
    }
    for (const QString& line : ini.sectionLines(kComboHeadersSection))
        st.ComboHeaders.addLine(line);
    return log;
}

QStringList saveset(IniFile& ini, const Options& o, const AppState& st,
                    const QList<int>& mappingByColumn, const KeptSecrets& kept) {
    QStringList log;
    if (!st.AutoMode) {
        if (!st.FileDir.isEmpty())
            ini.write(S, u"FileDir"_s, st.FileDir);
        if (!st.FilePath.isEmpty())
            ini.write(S, u"FilePath"_s, st.FilePath);
        if (!st.FotoDir.isEmpty())
            ini.write(S, u"FotoDir"_s, st.FotoDir);

        const std::pair<QString, const Selector*> selectors[] = {
            {kConditionalFotoRulesKey, &o.ConditionalFotoRules},
            {u"key1Format"_s, &o.key1Format},
            {u"key2Format"_s, &o.key2Format},
            {u"DateFormat"_s, &o.DateFormat},
            {u"SaveFotoFormat"_s, &o.SaveFotoFormat},
        };
        for (const auto& [key, sel] : selectors)
            if (sel->hasSelection())
                ini.write(S, key, sel->value());

        const std::pair<QString, bool> flags[] = {
            {u"ReasignKey"_s, o.ReasignKey},
            {u"ReasignFoto"_s, o.ReasignFoto},
            {u"DotCreateEmpErrTab"_s, o.DotCreateEmpErrTab},
            {u"SyncEmpPos"_s, o.SyncEmpPos},
            {u"SyncEmpCom"_s, o.SyncEmpCom},
            {u"SyncEmpGenData"_s, o.SyncEmpGenData},
            {u"SyncEmpGroup"_s, o.SyncEmpGroup},
            {u"NotShowBlockForm"_s, o.NotShowBlockForm},
            {u"KeyFromApi"_s, o.KeyFromApi},
            {u"DateFind"_s, o.DateFind},
            {u"LastFind"_s, o.LastFind},
            {u"PeriodFind"_s, o.PeriodFind},
        };
        for (const auto& [key, value] : flags)
            ini.writeBool(S, key, value);

        ini.write(S, u"Period"_s, QString::number(o.Period));
        ini.writeBool(S, u"DeleteEmpAuto"_s, o.DeleteEmpAuto);
        ini.writeBool(S, u"AddAuto"_s, o.AddAuto);
        ini.write(S, u"MaskFileFoto"_s, o.MaskFileFoto);
        ini.write(S, u"HeadrLine"_s, QString::number(o.HeadrLine));
        ini.write(S, u"TelName"_s, o.TelName);
        ini.writeBool(S, u"BlockEmp"_s, o.BlockEmp);
        ini.write(S, u"WorkAutoGroup"_s, st.WorkAutoGroup);
        ini.write(S, u"ServerURL"_s, o.ServerURL);
        ini.write(S, u"Login"_s, o.Login);
        writeSecret(ini, u"Pass"_s, o.Pass, kept.pass, log);
        writeSecret(ini, u"ConectionStringKX"_s, o.ConectionStringKX, kept.connection, log);
        ini.writeBool(S, u"DeleteDataFile"_s, st.DeleteDataFile);

        if (st.DatabaseConnected) {
            if (o.ParentGr.hasSelection())
                ini.write(S, u"ParentGr"_s, o.ParentGr.value());
            if (o.FieldTermination.hasSelection())
                ini.write(S, u"FieldTermination"_s, o.FieldTermination.value());
            if (st.MappingChanged) {
                ini.eraseSection(kComboSection);
                for (int c = int(mappingByColumn.size()) - 1; c >= 0; --c)
                    ini.write(kComboSection, QString::number(c),
                              QString::number(mappingByColumn[c]));
                writeHeaders(ini, st.ComboHeaders);
            }
        }
        for (auto it = st.WindowPlacements.cbegin(); it != st.WindowPlacements.cend(); ++it)
            ini.write(kWindowsSection, it.key(), it.value());
    }
    // An unattended run keeps the operator's settings, except the root group it created:
    // without it every later run would create another one.
    if (st.AutoMode && st.DatabaseConnected && st.RootGroupCreated && o.ParentGr.hasSelection())
        ini.write(S, u"ParentGr"_s, o.ParentGr.value());
    // Headers learned for a mapping stored without them; never over stored ones.
    const bool mappingWritten = !st.AutoMode && st.DatabaseConnected && st.MappingChanged;
    if (st.DatabaseConnected && st.ComboHeadersLearned && !mappingWritten &&
        ini.sectionLines(kComboHeadersSection).isEmpty())
        writeHeaders(ini, st.ComboHeaders);
    if (st.DatabaseConnected && !st.LastUpdate.isEmpty())
        ini.write(S, u"LastUpdate"_s, st.LastUpdate);
    return log;
}

} // namespace Settings
