#pragma once

// The photo commands on a workspace with scripted ports and a sample sandbox (QSQLITE):
// employees, keys and photos written as fixtures, export and import folders in temporary
// folders, the log file next to a temporary executable folder.
#include "KordonixDB/Conversions.h"
#include "KordonixDB/Keys.h"
#include "KordonixDB/Photos.h"
#include "shell/AppPaths.h"
#include "shell/OperationLog.h"
#include "source/OptionLists.h"
#include "support/DayLogLines.h"
#include "support/SandboxDatabase.h"
#include "support/ScriptedPorts.h"
#include "support/TempFolder.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <gtest/gtest.h>

struct PhotoCommand : ::testing::Test {
    TempFolder exeDir;
    TempFolder folder; // the folder chosen in the dialog
    ScriptedPorts ports;
    SandboxDatabase sandbox{SandboxDriver::Sqlite};
    Workspace ws;

    void SetUp() override {
        AppPaths::setExecutableDir(exeDir.path());
        ws.setPorts(&ports.pump, &ports.progress, &ports.dialogs, &ports.window);
        ASSERT_TRUE(ws.db.open(sandbox.connectionString()));
        OptionLists::fillSaveFotoFormat(ws.options.SaveFotoFormat);
        format(QStringLiteral("0"));
        ws.options.key1Format.add(QStringLiteral("0"), QStringLiteral("0"));
        ws.options.key1Format.current = 0;
    }
    void TearDown() override { AppPaths::setExecutableDir({}); }

    void format(const QString& value) { ASSERT_TRUE(ws.options.SaveFotoFormat.selectValue(value)); }
    void chooseFolder() { ports.dialogs.folders.push_back(folder.path()); }

    // A live (or removed) employee; the id as the database reads it back, braced.
    QString employee(int n, const QString& last, const QString& first, const QString& second,
                     const QString& tab, bool removed = false) {
        const QString id = QStringLiteral("7000000%1-0000-0000-0000-000000000000").arg(n);
        sandbox.exec(
            QStringLiteral("INSERT INTO EMPLOYEE (_id, LastName, FirstName, SecondName, "
                           "TableNumber, IsRemoved) VALUES ('%1', '%2', '%3', '%4', %5, %6)")
                .arg(id, last, first, second,
                     tab.isNull() ? QStringLiteral("NULL") : u'\'' + tab + u'\'',
                     removed ? QStringLiteral("1") : QStringLiteral("0")));
        return u'{' + id + u'}';
    }
    void photo(const QString& id, int number, const QByteArray& bytes) {
        ASSERT_TRUE(KordonixDB::SavePhotoFromFile(
            ws.db, id, number, exeDir.write(QStringLiteral("fixture.jpg"), bytes), {}, true));
    }
    void key(const QString& id, const QString& number) {
        KordonixDB::AssignKeyDirect(ws.db, id, {number, {}, QStringLiteral("1"), {}, {}, {}},
                                    false);
    }
    QByteArray stored(const QString& id, int number) {
        return KordonixDB::LoadPhotoStream(ws.db, id, number);
    }
    int photoRows() { return sandbox.count(QStringLiteral("SELECT COUNT(*) FROM EmployeePhoto")); }

    // Row 0 maps each column to `mapping`; the rows below hold `rows`.
    void table(const QList<int>& mapping, const QList<QStringList>& rows) {
        ws.table.resize(int(mapping.size()), int(rows.size()) + 1);
        for (int c = 0; c < mapping.size(); ++c)
            ws.table.setCell(c, 0, ws.catalogue.text(mapping[c]));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                ws.table.setCell(c, r + 1, rows[r][c]);
    }

    QStringList exported() const {
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    bool logged(const QString& line) const { return ws.log.contains(line); }
    // Every line of the pane has reached the day's log file as it was added.
    bool logSaved() const { return dayLogEndsWith(exeDir.path(), ws.log.lines()); }
};

// `size` bytes that differ by `seed`.
inline QByteArray image(qsizetype size, char seed = 'a') {
    QByteArray b(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        b[i] = char(seed + i % 97);
    return b;
}
