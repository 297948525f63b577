/*
 * Fills a sandbox database with the rows that group tests need and registers such tests for both
 * drivers. Each writer makes a new id and passes its values to run(), which binds them to one
 * prepared insert. A returned id is braced and can be handed straight to the next call as parent,
 * group, position or employee; unbraced() strips it again before it reaches a table. Rows are
 * therefore written from the top down, a parent before its children.
 */
#pragma once

#include "KordonixDB/Dialect.h"
#include "support/SandboxDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <gtest/gtest.h>

// Runs each TEST_P of the suite once per driver, with the driver's name as the suffix of the test
// name. The suite must take SandboxDriver as its parameter.
#define KX_ANALYSIS_DRIVERS(Suite)                                                                 \
    INSTANTIATE_TEST_SUITE_P(Drivers, Suite,                                                       \
                             ::testing::Values(SandboxDriver::Sqlite, SandboxDriver::Odbc),        \
                             [](const auto& info) { return std::string(driverName(info.param)); })

// An employee row of the fixture.
struct FixturePerson {
    // The defaults let a test name just what it is about, as in {.locked = true}. Designated
    // initializers must follow the order of declaration.
    QString last = QStringLiteral("Иванов"), first = QStringLiteral("Иван"),
            second = QStringLiteral("Иванович");
    QString positionId = {};
    bool removed = false, locked = false;
};

// Groups, employees, vehicles and photos written straight into a sandbox, ids returned
// braced as the routines hand them on.
class GroupFixture {
public:
    explicit GroupFixture(KordonixDB::Connection& c) : m_c(c) {}

    // An empty parent is stored as NULL, which makes the group a root. sapParent only decides
    // whether ParentIntID holds a number or NULL.
    QString group(const QString& name, const QString& parent = {}, bool removed = false,
                  bool sapParent = false) {
        const QString id = KordonixDB::newUnbracedId();
        run(u"INSERT INTO EmployeeGroup (_id, ParentID, Name, IsRemoved, ParentIntID) "
            u"VALUES (?, ?, ?, ?, ?)",
            {id, unbraced(parent), name, removed ? 1 : 0,
             sapParent ? QVariant(7) : QVariant(QMetaType::fromType<int>())});
        return KordonixDB::bracedId(id);
    }

    QString employee(const QString& group, const FixturePerson& p = {}) {
        const QString id = KordonixDB::newUnbracedId();
        run(u"INSERT INTO EMPLOYEE (_id, LastName, FirstName, SecondName, EmployeeGroupID, "
            u"EmployeePositionID, IsRemoved, IsLocked) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {id, p.last, p.first, p.second, unbraced(group), unbraced(p.positionId),
             p.removed ? 1 : 0, p.locked ? 1 : 0});
        return KordonixDB::bracedId(id);
    }

    void vehicle(const QString& group, bool removed = false, bool locked = false) {
        run(u"INSERT INTO Vehicle (_id, Name, GroupID, IsRemoved, Islocked) "
            u"VALUES (?, 'A001AA', ?, ?, ?)",
            {KordonixDB::newUnbracedId(), unbraced(group), removed ? 1 : 0, locked ? 1 : 0});
    }

    QString position(const QString& name) {
        const QString id = KordonixDB::newUnbracedId();
        run(u"INSERT INTO EmployeePosition (_id, Name) VALUES (?, ?)", {id, name});
        return KordonixDB::bracedId(id);
    }

    void photo(const QString& employee, const QByteArray& bytes, int number = 1) {
        run(u"INSERT INTO EmployeePhoto (_id, EmployeeID, PhotoNumber, Photo) "
            u"VALUES (?, ?, ?, ?)",
            {KordonixDB::newUnbracedId(), unbraced(employee), number, bytes});
    }

private:
    // An empty id becomes a typed NULL, not an empty string, so the column reads as not set. Other
    // ids lose their braces and are put in upper case.
    static QVariant unbraced(const QString& id) {
        return id.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                            : QVariant(KordonixDB::unbracedId(id).toUpper());
    }
    // Values are bound by position, so their order must match the question marks. The ASSERT
    // macros need a void function and leave only this one: after a failed insert the test is
    // marked as failed, but the calling writer still returns its id.
    void run(const char16_t* sql, const QVariantList& values) {
        QSqlQuery q(m_c.database());
        ASSERT_TRUE(q.prepare(QString::fromUtf16(sql))) << q.lastError().text().toStdString();
        for (const QVariant& v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }

    // Held by reference: the connection must outlive the fixture.
    KordonixDB::Connection& m_c;
};
