#include "shell/Settings.h"

#include "commands/OptionListsRebuild.h"
#include "shell/CodePage.h"
#include "shell/IniFile.h"
#include "shell/LegacyScramble.h"
#include "shell/Secrets.h"
#include "source/OptionLists.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Goes through the code page because fromBytes expects the bytes of a file on disk, Cyrillic text
// included.
IniFile ini(const QString& text) {
    return IniFile::fromBytes(CodePage::encode(text));
}

// The workspace after loading, together with the messages loadset returned.
struct Loaded {
    Workspace ws;
    QStringList log;
};

// loadset, then the option lists select the stored entries, as at window creation.
void load(Loaded& l, const IniFile& file) {
    // Must come before the rebuild, which needs the stored values to choose the entries.
    // keptSecrets is filled here and has to be the same object when saving, or unreadable secrets
    // could not be written back.
    l.log = Settings::loadset(file, l.ws.options, l.ws.state, l.ws.keptSecrets);
    rebuildOptionLists(l.ws);
}

// Takes the file by value, so the caller's copy stays as loaded. With the default empty file the
// result holds only what saveset writes. The position in mapping is the column number used as the
// key.
QByteArray save(Workspace& ws, IniFile file = {}, const QList<int>& mapping = {}) {
    Settings::saveset(file, ws.options, ws.state, mapping, ws.keptSecrets);
    return file.toBytes();
}

} // namespace

TEST(Settings, NoFileGivesEveryDefault) {
    Loaded l;
    load(l, IniFile{});
    const Options& o = l.ws.options;
    const AppState& s = l.ws.state;
    EXPECT_TRUE(o.ConectionStringKX.isEmpty());
    // Both folders fall back to the current directory in the platform's own separators, not to an
    // empty path.
    EXPECT_EQ(s.FileDir, QDir::toNativeSeparators(QDir::currentPath()));
    EXPECT_EQ(s.FotoDir, QDir::toNativeSeparators(QDir::currentPath()));
    EXPECT_TRUE(s.FilePath.isEmpty() && s.stored.ParentGr.isEmpty() && s.LastUpdate.isEmpty());
    EXPECT_FALSE(s.LvkMode || s.LockControl || s.DeleteDataFile);
    EXPECT_FALSE(o.BlockEmp); // radio "удалять" selected
    EXPECT_EQ(o.ServerURL, u"127.0.0.1"_s);
    EXPECT_EQ(o.Login, u"admin"_s);
    EXPECT_TRUE(o.Pass.isEmpty());
    EXPECT_FALSE(o.ReasignKey || o.ReasignFoto || o.DeleteEmpAuto || o.AddAuto ||
                 o.DotCreateEmpErrTab || o.SyncEmpPos || o.SyncEmpCom || o.SyncEmpGenData ||
                 o.SyncEmpGroup || o.NotShowBlockForm || o.KeyFromApi || o.LastFind ||
                 o.PeriodFind);
    // The only search flag that is on by default, so a file that lacks the key must not read as
    // false.
    EXPECT_TRUE(o.DateFind);
    EXPECT_EQ(o.Period, 30);
    EXPECT_EQ(o.MaskFileFoto, u"_small.jpg"_s);
    EXPECT_EQ(o.TelName, u"Телефон"_s);
    EXPECT_EQ(o.HeadrLine, 0);
    EXPECT_EQ(o.key1Format.text(), u"Не задан"_s);
    EXPECT_EQ(o.key2Format.text(), u"Не задан"_s);
    EXPECT_EQ(o.DateFormat.text(), u"dd.mm.yyyy"_s);
    EXPECT_EQ(o.ConditionalFotoRules.text(), u"Фото в ячейке"_s);
    EXPECT_EQ(o.SaveFotoFormat.text(), u"ФИО"_s);
    EXPECT_TRUE(s.ComboInd.isEmpty());
    // A missing file is a normal start and leaves no message.
    EXPECT_TRUE(l.log.isEmpty());
}

TEST(Settings, StoredSelectorValuesAndTheirFallbacks) {
    struct Case {
        // The photo rules key begins with the Cyrillic letter U+0421. It is written as an escape
        // because it looks the same as a Latin C, which would make a different key.
        const char16_t* file;
        const char16_t* key1;
        // For the photo mode, a missing key and an unusable value differ: without a file the
        // default is "Фото в ячейке", while "x" gives the second entry.
        const char16_t* photoMode;
        const char16_t* naming;
    } cases[] = {
        {u"key1Format=12\r\n\u0421onditionalFotoRules=5\r\nSaveFotoFormat=5", u"HEX00",
         u"Строка Base64", u"ФИО [Таб.]"},
        // No entry matches: first entry, except the photo mode, which takes its second.
        {u"key1Format=99\r\n\u0421onditionalFotoRules=x\r\nSaveFotoFormat=-1", u"Не задан",
         u"Полный путь к файлу фото", u"ФИО"},
    };
    for (const Case& c : cases) {
        Loaded l;
        load(l, ini(u"[settings]\r\n"_s + QString::fromUtf16(c.file)));
        EXPECT_EQ(l.ws.options.key1Format.text(), QString::fromUtf16(c.key1));
        EXPECT_EQ(l.ws.options.ConditionalFotoRules.text(), QString::fromUtf16(c.photoMode));
        EXPECT_EQ(l.ws.options.SaveFotoFormat.text(), QString::fromUtf16(c.naming));
    }
}

TEST(Settings, BooleanEdgeCases) {
    Loaded l;
    load(l, ini(u"[settings]\r\nDateFind=0\r\nLastFind=0\r\nPeriodFind=0\r\nReasignKey=2\r\n"
                u"SyncEmpPos=да\r\nBlockEmp=1\r\n"_s));
    // All three search flags may be off at once; loading does not turn one back on, not even
    // DateFind with its default of true.
    EXPECT_FALSE(l.ws.options.DateFind || l.ws.options.LastFind || l.ws.options.PeriodFind);
    // Any integer other than 0 should count as set, here 2.
    EXPECT_TRUE(l.ws.options.ReasignKey);
    EXPECT_FALSE(l.ws.options.SyncEmpPos) << "not an integer: the default";
    EXPECT_TRUE(l.ws.options.BlockEmp);
}

// A ranged key keeps a value at either end; one past an end is taken as that end.
TEST(Settings, RangedKeysAtBothEndsAndOnePast) {
    const struct {
        const char16_t* key;
        int lowest, highest;
        int (*read)(const Workspace&);
    } keys[] = {
        {u"HeadrLine", 0, 4, [](const Workspace& w) { return w.options.HeadrLine; }},
        {u"Period", 1, 1000, [](const Workspace& w) { return w.options.Period; }},
        {u"RunLockWait", 0, 3600, [](const Workspace& w) { return w.state.RunLockWait; }},
        {u"MaxRunSeconds", 1, 604800, [](const Workspace& w) { return w.state.MaxRunSeconds; }},
    };
    for (const auto& k : keys) {
        const std::pair<int, int> cases[] = {
            {k.lowest - 1, k.lowest},       {k.lowest, k.lowest},   {k.lowest + 1, k.lowest + 1},
            {k.highest - 1, k.highest - 1}, {k.highest, k.highest}, {k.highest + 1, k.highest}};
        for (const auto& [stored, read] : cases) {
            Loaded l;
            load(l, ini(u"[settings]\r\n"_s + QString::fromUtf16(k.key) + u'=' +
                        QString::number(stored)));
            EXPECT_EQ(k.read(l.ws), read)
                << QString::fromUtf16(k.key).toStdString() << '=' << stored;
        }
    }
}

TEST(Settings, SaveThenLoadGivesTheSameValuesForEveryKey) {
    Workspace a;
    rebuildOptionLists(a);
    Options& o = a.options;
    AppState& s = a.state;
    o.ConectionStringKX = u"Provider=SQLOLEDB;Data Source=srv;Password=p@ss"_s;
    s.FileDir = u"/data/списки/"_s;
    s.FilePath = u"/data/списки/staff.xls"_s;
    s.FotoDir = u"/data/фото/"_s;
    s.LastUpdate = u"20.12.2026 5:30:00"_s;
    s.LvkMode = false;
    s.WorkAutoGroup = u"{6F9619FF-8B86-D011-B42D-00CF4FC964FF}"_s;
    s.DeleteDataFile = true;
    s.DatabaseConnected = true;
    o.BlockEmp = true;
    o.ServerURL = u"acs.example:8443"_s;
    o.Login = u"operator"_s;
    o.Pass = u"секрет"_s;
    o.ReasignKey = o.ReasignFoto = o.DeleteEmpAuto = o.AddAuto = o.DotCreateEmpErrTab = true;
    o.SyncEmpPos = o.SyncEmpCom = o.SyncEmpGenData = o.SyncEmpGroup = true;
    o.NotShowBlockForm = o.KeyFromApi = true;
    o.DateFind = false;
    o.LastFind = false;
    o.PeriodFind = true;
    o.Period = 45;
    o.MaskFileFoto = u".jpg"_s;
    o.TelName = u"Мобильный"_s;
    o.HeadrLine = 2;
    o.key1Format.current = 9;
    o.key2Format.current = 14;
    o.DateFormat.current = 3;
    o.ConditionalFotoRules.current = 4;
    o.SaveFotoFormat.current = 2;
    o.ParentGr.add(u"Офис"_s, u"{11111111-2222-3333-4444-555555555555}"_s);
    o.ParentGr.current = 2;
    o.FieldTermination.add(u"Дата увольнения"_s, u"{AAAAAAAA-2222-3333-4444-555555555555}"_s);
    o.FieldTermination.current = 0;
    s.MappingChanged = true;
    s.WindowPlacements = {{u"TForm1"_s, u"-1900,40,1200,700,max"_s},
                          {u"TForm2"_s, u"100,50,1000,600"_s}};

    const QByteArray bytes = save(a, {}, {9, 1, -1, 0});

    Loaded b;
    load(b, IniFile::fromBytes(bytes));
    const Options& p = b.ws.options;
    const AppState& t = b.ws.state;
    EXPECT_EQ(p.ConectionStringKX, o.ConectionStringKX);
    EXPECT_EQ(t.FileDir, s.FileDir);
    EXPECT_EQ(t.WindowPlacements, s.WindowPlacements);
    EXPECT_EQ(t.FilePath, s.FilePath);
    EXPECT_EQ(t.FotoDir, s.FotoDir);
    EXPECT_EQ(t.LastUpdate, s.LastUpdate);
    EXPECT_EQ(t.WorkAutoGroup, s.WorkAutoGroup);
    EXPECT_EQ(t.DeleteDataFile, s.DeleteDataFile);
    EXPECT_EQ(t.stored.ParentGr, u"{11111111-2222-3333-4444-555555555555}"_s);
    EXPECT_EQ(t.stored.FieldTermination, u"{AAAAAAAA-2222-3333-4444-555555555555}"_s);
    EXPECT_EQ(p.BlockEmp, o.BlockEmp);
    EXPECT_EQ(p.ServerURL, o.ServerURL);
    EXPECT_EQ(p.Login, o.Login);
    EXPECT_EQ(p.Pass, o.Pass);
    for (auto m :
         {&Options::ReasignKey, &Options::ReasignFoto, &Options::DeleteEmpAuto, &Options::AddAuto,
          &Options::DotCreateEmpErrTab, &Options::SyncEmpPos, &Options::SyncEmpCom,
          &Options::SyncEmpGenData, &Options::SyncEmpGroup, &Options::NotShowBlockForm,
          &Options::KeyFromApi, &Options::DateFind, &Options::LastFind, &Options::PeriodFind})
        EXPECT_EQ(p.*m, o.*m);
    EXPECT_EQ(p.Period, 45);
    EXPECT_EQ(p.MaskFileFoto, o.MaskFileFoto);
    EXPECT_EQ(p.TelName, o.TelName);
    EXPECT_EQ(p.HeadrLine, 2);
    EXPECT_EQ(p.key1Format.current, 9);
    EXPECT_EQ(p.key2Format.current, 14);
    EXPECT_EQ(p.DateFormat.current, 3);
    EXPECT_EQ(p.ConditionalFotoRules.current, 4);
    EXPECT_EQ(p.SaveFotoFormat.current, 2);
    EXPECT_EQ(t.ComboInd.valueOr(u"0"_s), u"9"_s);
    EXPECT_EQ(t.ComboInd.valueOr(u"2"_s), u"-1"_s);
    EXPECT_EQ(t.ComboInd.valueOr(u"3"_s), u"0"_s);
    // Written from the last column down.
    EXPECT_EQ(t.ComboInd.items().first().name, u"3"_s);

    const QString text = CodePage::decode(bytes);
    EXPECT_FALSE(text.contains(u"p@ss"_s));
    EXPECT_FALSE(text.contains(u"секрет"_s));
    EXPECT_TRUE(text.contains(u"\u0421onditionalFotoRules=4"_s));
}

TEST(Settings, LegacyScrambledSecretsAreRead) {
    const QString file = u"[settings]\r\nPass="_s + LegacyScramble::encode(u"старый пароль"_s) +
                         u"\r\nConectionStringKX="_s +
                         LegacyScramble::encode(u"Provider=SQLOLEDB;Data Source=x"_s) + u"\r\n"_s;
    Loaded l;
    load(l, IniFile::fromBytes(CodePage::encode(file)));
    EXPECT_EQ(l.ws.options.Pass, u"старый пароль"_s);
    EXPECT_EQ(l.ws.options.ConectionStringKX, u"Provider=SQLOLEDB;Data Source=x"_s);
    // Saved again in the protected form.
    const QString saved = CodePage::decode(save(l.ws, IniFile::fromBytes(CodePage::encode(file))));
    // A scrambled value is rewritten although Pass was not edited, unlike a value that is already
    // protected and keeps its text.
    EXPECT_TRUE(saved.contains(u"Pass="_s + QString::fromUtf16(Secrets::kSodiumPrefix)));
}

TEST(Settings, UnreadableSecretIsLoggedWithoutItsValueAndKeptOnSave) {
    // The prefix makes it count as protected, so it is not tried as scrambled text, but the body
    // does not open with the key in use.
    const QString foreign = QString::fromUtf16(Secrets::kSodiumPrefix) +
                            u"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"_s;
    const QString file = u"[settings]\r\nPass="_s + foreign + u"\r\n"_s;
    Loaded l;
    load(l, ini(file));
    EXPECT_TRUE(l.ws.options.Pass.isEmpty());
    // One message for the one unreadable key. It names the key so that the user knows what to
    // enter again.
    ASSERT_EQ(l.log.size(), 1);
    EXPECT_TRUE(l.log[0].contains(u"Pass"_s));
    EXPECT_FALSE(l.log[0].contains(foreign));
    // Pass is empty in memory, yet saving must not replace the stored text with that emptiness:
    // the secret may open again once its key is back.
    EXPECT_TRUE(CodePage::decode(save(l.ws, ini(file))).contains(u"Pass="_s + foreign));
    // A newly entered value ends the keeping, and the unreadable text gives way to it.
    l.ws.options.Pass = u"новый"_s;
    EXPECT_FALSE(CodePage::decode(save(l.ws, ini(file))).contains(foreign));
}

TEST(Settings, UnchangedSecretsKeepTheirStoredTextAndEditedOnesAreProtectedAnew) {
    // protect gives a different text on each call, so finding this same text after a save proves
    // that it was carried over.
    const QString pass = Secrets::protect(u"пароль"_s);
    const QString conn = Secrets::protect(u"Provider=SQLite;Data Source=a.db"_s);
    const QString file =
        u"[settings]\r\nPass="_s + pass + u"\r\nConectionStringKX="_s + conn + u"\r\n"_s;
    Loaded l;
    load(l, ini(file));
    const QString once = CodePage::decode(save(l.ws, ini(file)));
    EXPECT_TRUE(once.contains(u"Pass="_s + pass)) << "an unchanged secret is not encrypted anew";
    EXPECT_TRUE(once.contains(u"ConectionStringKX="_s + conn));

    l.ws.options.Pass = u"другой"_s;
    // This secret was readable, so emptying it is a change by the user and is written. An
    // unreadable one that loads as empty is kept instead.
    l.ws.options.ConectionStringKX.clear();
    Loaded back;
    load(back, IniFile::fromBytes(save(l.ws, ini(file))));
    EXPECT_EQ(back.ws.options.Pass, u"другой"_s);
    EXPECT_TRUE(back.ws.options.ConectionStringKX.isEmpty()) << "an emptied secret is emptied";
}

TEST(Settings, MappingIsRewrittenOnlyWhenChangedAndConnected) {
    const QString file = u"[settings]\r\n[ComboInd]\r\n0=5\r\n1=6\r\n2=7\r\n"_s;
    struct Case {
        bool connected;
        bool changed;
        bool rewritten;
    } cases[] = {
        {false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
    for (const Case& c : cases) {
        Loaded l;
        load(l, ini(file));
        l.ws.state.DatabaseConnected = c.connected;
        l.ws.state.MappingChanged = c.changed;
        Loaded back;
        // The new mapping has two columns against three in the file. If it is written, the section
        // is replaced and not merged, so key 2 disappears; otherwise all three old lines stay.
        load(back, IniFile::fromBytes(save(l.ws, ini(file), {1, 2})));
        const NameValueList& m = back.ws.state.ComboInd;
        if (c.rewritten) {
            EXPECT_EQ(m.count(), 2);
            EXPECT_EQ(m.valueOr(u"0"_s), u"1"_s);
            EXPECT_FALSE(m.hasName(u"2"_s));
        } else {
            EXPECT_EQ(m.count(), 3);
            EXPECT_EQ(m.valueOr(u"2"_s), u"7"_s);
        }
    }
}

TEST(Settings, UnattendedRunWritesOnlyLastUpdateAndOnlyWhenConnected) {
    const QString file = u"[settings]\r\nLogin=op\r\nTelName=Тел\r\nFilePath=/x.csv\r\n"_s;
    Loaded l;
    load(l, ini(file));
    l.ws.state.AutoMode = true;
    l.ws.options.Login = u"changed"_s;
    l.ws.state.WindowPlacements.insert(u"TForm1"_s, u"10,20,800,600"_s);
    l.ws.state.LastUpdate = u"20.12.2026 6:00:00"_s;
    EXPECT_EQ(save(l.ws, ini(file)), ini(file).toBytes()) << "not connected: nothing written";
    l.ws.state.DatabaseConnected = true;
    EXPECT_EQ(
        CodePage::decode(save(l.ws, ini(file))),
        u"[settings]\r\nLogin=op\r\nTelName=Тел\r\nFilePath=/x.csv\r\nLastUpdate=20.12.2026 6:00:00\r\n"_s);

    // The root group the run created for "-- Создать новую --" is stored as well.
    l.ws.state.RootGroupCreated = true;
    l.ws.options.ParentGr.add(u"Импорт 20.12.2026 6:00:00"_s, u"{0A0B}"_s);
    l.ws.options.ParentGr.selectValue(u"{0A0B}"_s);
    EXPECT_EQ(CodePage::decode(save(l.ws, ini(file))),
              u"[settings]\r\nLogin=op\r\nTelName=Тел\r\nFilePath=/x.csv\r\nParentGr={0A0B}\r\n"
              u"LastUpdate=20.12.2026 6:00:00\r\n"_s);
}

TEST(Settings, ConnectionDependentKeysAreKeptWhileNotConnected) {
    const QString file = u"[settings]\r\nParentGr={AB}\r\nFieldTermination={CD}\r\n"_s;
    Loaded l;
    // Loading alone leaves no connection and no selectable entries for these ids. Writing the
    // empty selection would lose them, so the old lines must remain.
    load(l, ini(file));
    const QString text = CodePage::decode(save(l.ws, ini(file)));
    EXPECT_TRUE(text.contains(u"ParentGr={AB}"_s));
    EXPECT_TRUE(text.contains(u"FieldTermination={CD}"_s));
}

TEST(Settings, RootGroupFixedEntriesSelectAndClearTheStoredValue) {
    // The stored numbers 1 and 0 are not ids but stand for the two fixed entries. Once such an
    // entry is selected, stored is emptied, as nothing is left to look up.
    for (const auto& [stored, text] : {std::pair{u"1"_s, u"-- Создать новую --"_s},
                                       std::pair{u"0"_s, u"-- Не назначенна --"_s}}) {
        Loaded l;
        load(l, ini(u"[settings]\r\nParentGr="_s + stored + u"\r\n"_s));
        EXPECT_EQ(l.ws.options.ParentGr.text(), text);
        EXPECT_TRUE(l.ws.state.stored.ParentGr.isEmpty());
    }
    Loaded missing;
    load(missing, ini(u"[settings]\r\nParentGr={gone}\r\n"_s));
    // An id without an entry selects nothing, not the first entry, and stays in stored so that it
    // is not lost.
    EXPECT_EQ(missing.ws.options.ParentGr.current, -1);
    EXPECT_EQ(missing.ws.state.stored.ParentGr, u"{gone}"_s);
}

TEST(Settings, HeadersGoWithTheMappingAndLearnedOnesOnlyWhereNoneAreStored) {
    // Lines run from the last column down, the order in which saving writes them, so kept and
    // rewritten sections can be compared as text.
    const QString withHeaders =
        u"[settings]\r\n[ComboInd]\r\n1=9\r\n0=1\r\n[ComboHeaders]\r\n1=Таб\r\n0=Фамилия\r\n"_s;
    const QString without = u"[settings]\r\n[ComboInd]\r\n1=9\r\n0=1\r\n"_s;
    const struct Case {
        const char* name;
        QString file;
        // changed stands for an edited mapping and learned for headers picked up without one.
        // Learned headers are written only when connected and when the file has none, whether the
        // run is attended or not.
        bool autoMode, connected, changed, learned;
        QString headersAfter; // the section's lines after saving, joined by " "
    } cases[] = {
        {"read and kept", withHeaders, false, true, false, false, u"1=Таб 0=Фамилия"_s},
        {"rewritten with the mapping", withHeaders, false, true, true, false, u"1=Имя"_s},
        {"mapping not written while not connected", withHeaders, false, false, true, false,
         u"1=Таб 0=Фамилия"_s},
        {"learned, unattended", without, true, true, false, true, u"1=Имя"_s},
        {"learned, interactive", without, false, true, false, true, u"1=Имя"_s},
        {"learned, not connected", without, true, false, false, true, {}},
        {"learned never over stored ones", withHeaders, true, true, false, true,
         u"1=Таб 0=Фамилия"_s},
        {"unattended without learning", without, true, true, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded l;
        load(l, ini(c.file));
        // Confirms that the headers were really read before the state is changed; the other text
        // has no such section.
        if (c.file == withHeaders) {
            EXPECT_EQ(l.ws.state.ComboHeaders.valueOr(u"0"_s), u"Фамилия"_s);
        }
        l.ws.state.AutoMode = c.autoMode;
        l.ws.state.DatabaseConnected = c.connected;
        l.ws.state.MappingChanged = c.changed;
        if (c.changed || c.learned) {
            // Replaces the loaded headers with a single one for column 1, so "1=Имя" in the result
            // can only come from memory and "Фамилия" only from the file.
            l.ws.state.ComboHeaders.clear();
            l.ws.state.ComboHeaders.add(u"1"_s, u"Имя"_s);
            l.ws.state.ComboHeadersLearned = c.learned;
        }
        // The mapping is passed in every case, but its rewriting depends on the flags set above.
        // An absent section has no lines, and their empty join equals the expected {}.
        const IniFile after = IniFile::fromBytes(save(l.ws, ini(c.file), {0, 2}));
        EXPECT_EQ(after.sectionLines(Settings::kComboHeadersSection).join(u' '), c.headersAfter);
    }
}
