#pragma once

// A workspace with scripted ports on a fresh sample sandbox, and a table builder: the
// shared set-up of the import command's tests.
#include "shell/AppPaths.h"
#include "support/SandboxDatabase.h"
#include "support/ScriptedPorts.h"
#include "support/TempFolder.h"
#include "workspace/Workspace.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

struct ImportFixture : ::testing::Test {
    TempFolder dir;
    ScriptedPorts ports;
    SandboxDatabase sandbox{SandboxDriver::Sqlite};
    Workspace ws;

    // Catalogue entries the sample sandbox offers beyond the fixed ones.
    int photo1 = -1, photo2 = -1, noteField = -1, dismissalField = -1;

    void SetUp() override {
        AppPaths::setExecutableDir(dir.path());
        configure(ws);
    }

    // Ports, an open sandbox connection and the selectors and catalogue entries of the
    // tests; also for a second workspace on the same sandbox or on another one.
    void configure(Workspace& w, const SandboxDatabase* on = nullptr) {
        using namespace Qt::Literals::StringLiterals;
        w.setPorts(&ports.pump, &ports.progress, &ports.dialogs, &ports.window);
        ASSERT_TRUE(w.db.open((on ? *on : sandbox).connectionString()));
        w.options.ParentGr.add(u"-- Не назначенна --"_s, u"0"_s);
        w.options.ParentGr.add(u"-- Создать новую --"_s, u"1"_s);
        w.options.ParentGr.current = 0;
        for (Selector* s : {&w.options.DateFormat, &w.options.key1Format, &w.options.key2Format}) {
            s->add(u"0"_s, u"0"_s);
            s->current = 0;
        }
        for (int m = 0; m <= 6; ++m)
            w.options.ConditionalFotoRules.add(QString::number(m), QString::number(m));
        w.options.ConditionalFotoRules.selectValue(u"1"_s);
        photo1 = w.catalogue.add(u"Фото сотрудника"_s);
        w.state.PhotoContentIndex.add(QString::number(photo1), u"1"_s);
        photo2 = w.catalogue.add(u"Фото документа"_s);
        w.state.PhotoContentIndex.add(QString::number(photo2), u"2"_s);
        noteField = w.catalogue.add(u"Примечание"_s);
        w.state.AddFieldIndex.add(QString::number(noteField),
                                  u"{30000000-0000-0000-0000-000000000002}"_s);
        dismissalField = w.catalogue.add(u"Дата увольнения"_s);
        w.state.AddFieldIndex.add(QString::number(dismissalField),
                                  u"{30000000-0000-0000-0000-000000000001}"_s);
    }
    void TearDown() override { AppPaths::setExecutableDir({}); }

    void photoMode(const QString& mode) { ws.options.ConditionalFotoRules.selectValue(mode); }

    // Row 0 maps each column to `mapping`; the rows below hold `rows`.
    void table(const QList<int>& mapping, const QList<QStringList>& rows) {
        fill(ws, mapping, rows);
    }
    static void fill(Workspace& w, const QList<int>& mapping, const QList<QStringList>& rows) {
        w.table.resize(int(mapping.size()), int(rows.size()) + 1);
        for (int c = 0; c < mapping.size(); ++c)
            w.table.setCell(c, 0, w.catalogue.text(mapping[c]));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                w.table.setCell(c, r + 1, rows[r][c]);
    }
    // Every row of the query, its columns joined by "|" ("NULL" for NULL), sorted.
    static QStringList sortedRows(SandboxDatabase& db, const QString& sql) {
        using namespace Qt::Literals::StringLiterals;
        QSqlQuery q(db.connection().database());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        QStringList rows;
        while (q.next()) {
            QStringList columns;
            for (int c = 0; c < q.record().count(); ++c)
                columns << (q.isNull(c) ? u"NULL"_s : q.value(c).toString());
            rows << columns.join(u'|');
        }
        rows.sort();
        return rows;
    }
    bool logged(const QString& line) const { return ws.log.contains(line); }
};
