#pragma once

#include "import/RunAnswers.h"

namespace KordonixDB {
class Connection;
}

// The answers of RunAnswers as the per-row queries of the database layer's routines give
// them, written out here on their own (the employee by personnel number, the assignment
// rows and the row of a key, the employee's key in a slot, a link), so that a fault of the
// run's lookups cannot hide in a shared reading of them. The notes of the run's writes are
// ignored: every answer is read when asked.
class PerRowAnswers final : public RunAnswers {
public:
    explicit PerRowAnswers(KordonixDB::Connection& c) : m_c(c) {}

    QList<KordonixDB::EmployeeEntry> employeesWithNumber(const QString& number) const override;
    QList<KordonixDB::KeyAssignmentRow> assignmentsOfKey(const QString& number) const override;
    std::optional<KordonixDB::StoredKeyRow> storedKey(const QString& number) const override;
    QString keyOf(const QString& employeeId, int slot) const override;
    std::optional<bool> hasLink(Link kind, const QString& employeeId,
                                const QString& targetId) const override;

    void employeesRead(const QString&, const QList<KordonixDB::EmployeeEntry>&) override {}
    void employeeCreated(const QString&, const KordonixDB::EmployeeEntry&) override {}
    void employeeUpdated(const QString&, const KordonixDB::EmployeeEntry&) override {}
    void keyWritten(const KordonixDB::KeyWritten&) override {}
    void keyPeriodSet(const QString&, const QString&, const QString&) override {}
    void linkAdded(Link, const QString&, const QString&) override {}

private:
    KordonixDB::Connection& m_c;
};
