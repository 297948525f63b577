#include "shell/IniFile.h"

#include "support/OrdinaryUser.h"
#include "support/TempFolder.h"
#include "support/Windows1251.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(IniFile, NamesCompareWithoutCaseAndValuesAreTrimmedAndUnquoted) {
    // "C:\Списки\" and the Cyrillic С of "Сonditional" as windows-1251 bytes.
    const IniFile ini =
        IniFile::fromBytes("[Settings]\r\nfiledir = C:\\\xD1\xEF\xE8\xF1\xEA\xE8\\ \r\n"
                           "Login=\"admin\"\r\n\xD1onditionalFotoRules=3\r\n"
                           "[comboind]\r\n0=9\r\n1=-1\r\n");
    EXPECT_EQ(ini.readString(u"settings"_s, u"FileDir"_s, {}), u"C:\\Списки\\"_s);
    EXPECT_EQ(ini.readString(u"SETTINGS"_s, u"login"_s, {}), u"admin"_s);
    // Cyrillic first letter: found in either letter case, not with a Latin C.
    EXPECT_EQ(ini.readString(u"settings"_s, u"\u0441onditionalfotorules"_s, {}), u"3"_s);
    EXPECT_FALSE(ini.read(u"settings"_s, u"ConditionalFotoRules"_s).has_value());
    EXPECT_EQ(ini.sectionLines(u"ComboInd"_s), (QStringList{u"0=9"_s, u"1=-1"_s}));
}

TEST(IniFile, IntegerAndBooleanRules) {
    const IniFile ini =
        IniFile::fromBytes("[s]\r\na=1\r\nb=0\r\nc=7\r\nd=yes\r\ne=\r\nf=$10\r\ng= 12 \r\n");
    struct Case {
        const char16_t* key;
        bool def;
        bool expected;
    } cases[] = {{u"a", false, true},     {u"b", true, false},  {u"c", false, true},
                 {u"d", true, true},      {u"d", false, false}, {u"e", true, true},
                 {u"missing", true, true}};
    for (const Case& c : cases)
        EXPECT_EQ(ini.readBool(u"s"_s, QString::fromUtf16(c.key), c.def), c.expected)
            << QString::fromUtf16(c.key).toStdString();
    EXPECT_EQ(ini.readInteger(u"s"_s, u"f"_s, 0), 16);
    EXPECT_EQ(ini.readInteger(u"s"_s, u"g"_s, 0), 12);
    EXPECT_EQ(ini.readInteger(u"s"_s, u"d"_s, 5), 5);
}

TEST(IniFile, WritingKeepsOtherLinesAndRoundTripsTheCodePage) {
    const QByteArray original = Windows1251::encode(
        u"; prepared by hand\r\n[settings]\r\nTelName=Телефон\r\nCustom=x\r\n\r\n[other]\r\nk=v\r\n"_s);
    IniFile ini = IniFile::fromBytes(original);
    ini.write(u"settings"_s, u"telname"_s, u"Мобильный"_s);
    ini.write(u"settings"_s, u"Login"_s, u"admin"_s);
    ini.write(u"ComboInd"_s, u"0"_s, u"1"_s);
    EXPECT_TRUE(ini.toBytes().contains("TelName=\xCC\xEE\xE1\xE8\xEB\xFC\xED\xFB\xE9\r\n"))
        << "Мобильный in windows-1251";
    const QString text = Windows1251::decode(ini.toBytes());
    EXPECT_EQ(text, u"; prepared by hand\r\n[settings]\r\nTelName=Мобильный\r\nCustom=x\r\n"
                    u"Login=admin\r\n\r\n[other]\r\nk=v\r\n[ComboInd]\r\n0=1\r\n"_s);
    EXPECT_EQ(IniFile::fromBytes(ini.toBytes()).toBytes(), ini.toBytes());
}

TEST(IniFile, EraseSectionRemovesItsKeysOnly) {
    IniFile ini = IniFile::fromBytes("[settings]\r\na=1\r\n[ComboInd]\r\n0=3\r\n1=4\r\n");
    ini.eraseSection(u"comboind"_s);
    EXPECT_FALSE(ini.hasSection(u"ComboInd"_s));
    EXPECT_EQ(ini.readString(u"settings"_s, u"a"_s, {}), u"1"_s);
}

TEST(IniFile, FailedSaveLeavesTheOldFileWhole) {
    TempFolder dir;
    const QString path = dir.write(u"s.ini"_s, "[settings]\r\na=1\r\n");
    IniFile ini = IniFile::load(path);
    ini.write(u"settings"_s, u"a"_s, u"2"_s);
    // A folder in place of the target makes the rename fail.
    QString error;
    EXPECT_FALSE(ini.save(dir.path(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(dir.read(u"s.ini"_s), QByteArray("[settings]\r\na=1\r\n"));
    EXPECT_TRUE(ini.save(path));
    EXPECT_EQ(dir.read(u"s.ini"_s), QByteArray("[settings]\r\na=2\r\n"));
}

// POSIX permissions and users; on Windows folder rights are access control lists.
#ifndef Q_OS_WIN
// An administrator may leave only the settings file writable for the scheduler's user.
TEST(IniFile, ReadOnlyFolderWithAWritableFileIsWrittenInPlace) {
    TempFolder dir;
    const QString path = dir.write(u"s.ini"_s, "[settings]\r\na=1\r\n");
    const QString alone = dir.file(u"missing.ini"_s);
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ReadOther | QFile::WriteOther));
    const auto folderRights = QFile::permissions(dir.path());
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner |
                                                      QFile::ReadOther | QFile::ExeOther));
    IniFile ini = IniFile::load(path);
    ini.write(u"settings"_s, u"a"_s, u"2"_s);
    QString error;
    bool saved = false, savedAlone = true;
    {
        AsOrdinaryUser user;
        saved = ini.save(path, &error);
        // Neither a temporary file nor the file itself can be made: reported.
        savedAlone = ini.save(alone);
    }
    QFile::setPermissions(dir.path(), folderRights);
    EXPECT_TRUE(saved) << error.toStdString();
    EXPECT_EQ(dir.read(u"s.ini"_s), QByteArray("[settings]\r\na=2\r\n"));
    EXPECT_FALSE(savedAlone);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"s.ini"_s})
        << "no temporary file is left behind";
}
#endif
