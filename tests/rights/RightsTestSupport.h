#pragma once

#include "SandboxService.h"
#include "ServiceTestSupport.h"
#include "support/SandboxDatabase.h"
#include "support/ScriptedPorts.h"
#include "support/TempFolder.h"
#include "workspace/Workspace.h"

#include <gtest/gtest.h>
#include <memory>

// A workspace on a fresh sample sandbox database with the sandbox service serving that
// database on 127.0.0.1 (its CA trusted), scripted ports and the service fields filled.
struct RightsFixture : ::testing::Test {
    static inline const QString kPassword = QStringLiteral("Rights-Pw-5520");
    // Sample access levels, in name order: "Офис", "Полный доступ", "Склад".
    static inline const QString kFull = QStringLiteral("60000000-0000-0000-0000-000000000001");
    static inline const QString kOffice = QStringLiteral("60000000-0000-0000-0000-000000000002");
    static inline const QString kStore = QStringLiteral("60000000-0000-0000-0000-000000000003");
    static inline const QString kGroup = QStringLiteral("10000000-0000-0000-0000-000000000011");

    TempFolder dir;
    ScriptedPorts ports;
    SandboxDatabase sandbox{SandboxDriver::Sqlite};
    Workspace ws;
    std::unique_ptr<ServerThread> server;
    QString recordFile;

    void SetUp() override;
    void TearDown() override;

    // An employee row; `id` unbraced upper case, as the sandbox stores ids.
    void employee(const QString& id, const QString& lastName, const QString& tabNumber,
                  bool inherited = false);
    // An own access level of `employee`; empty `expires` is NULL.
    void ownLevel(const QString& employee, const QString& level, const QString& expires = {});
    // `id`'s own levels as "LEVEL=EXPIRES" in level order, ";"-separated (NULL as "-").
    QString levelsOf(const QString& id);

    // An entry of the rights list, marked, as the filling adds it.
    void entry(const QString& id, const QString& lastName);
    // Ticks the listed levels (database form) after loading the level list.
    void tick(const QStringList& levels);

    // Every request the service received, one envelope each.
    QList<QByteArray> requests() const;
    int calls(const QByteArray& operation) const;
    QString windowLog() const { return ws.rights.logLines().join(u'\n'); }
};

inline QString braced(const QString& id) {
    return u'{' + id + u'}';
}
