#pragma once

#include "KordonixDB/Contacts.h"
#include "KordonixDB/RunLookups.h"
#include "KordonixDB/TextMatch.h"
#include "KordonixDB/Vehicles.h"
#include "import/RunAnswers.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace KordonixDB {
class Connection;
}

// What the rows of a run look up, read once when the run starts and kept current as the
// run writes. Owned by the run (ImportContext).
//
// Employees, keys and links answer RunAnswers; they hold these invariants as long as every
// write of the run is noted (the notes of RunAnswers) and no other writer changes them:
// - `employeesByNumber[n]` is every live employee whose stored TableNumber is n;
// - `keyRows[k]` is every AcsKey2EmployeeAssignment row of key k, in force or not, and
//   `slotRows["employee|slot"]` every row in force of that employee and slot, in the order
//   of KordonixDB::AssignedEarlier, the same rows: an assignment deleted is gone from both;
// - `storedKeys[k]` is the AcsKeys row of k, as stored;
// - a link pair is in `scheduleLinks` / `levelLinks` exactly when its row exists (while
//   the table could be read: `schedulesKnown`, `levelsKnown`).
// Another writer's employees and keys are found by the single writes, which check the
// database themselves (InsertEmployeeIfNumberAbsent, InsertKeyAndAssignment).
struct EmployeeLookups final : RunAnswers {
    bool loaded = false;
    // The database's comparison of texts (the connection's, taken by every load): phone
    // and e-mail rows match by it, and phonesByNumber is keyed by its key.
    KordonixDB::TextMatch match;
    QHash<QString, QList<KordonixDB::EmployeeEntry>> employeesByNumber;
    QHash<QString, QList<KordonixDB::KeyAssignmentRow>> keyRows;
    QHash<QString, QList<KordonixDB::KeyAssignmentRow>> slotRows;
    QHash<QString, KordonixDB::StoredKeyRow> storedKeys;
    bool schedulesKnown = false, levelsKnown = false; // the link tables could be read
    QSet<QString> scheduleLinks, levelLinks;          // KordonixDB::LinkPair

    // Phones and e-mails by employee id, additional field kinds and values by
    // "employee id|field id": read only for a run whose columns need them.
    bool extrasLoaded = false;
    QHash<QString, QList<KordonixDB::ContactRow>> phones, emails;
    QHash<QString, int> fieldKinds;
    QHash<QString, QString> fieldValues;

    // Photo rows by KordonixDB::PhotoSlot: read only for a run with photo columns.
    bool photosLoaded = false;
    QHash<QString, QStringList> photoSlots;

    // A vehicle run: live vehicles by registration number and by name (braced ids), the
    // pairs "employee id|vehicle id" linked (KordonixDB::LinkPair).
    bool vehiclesLoaded = false;
    KordonixDB::KnownVehicles vehicles;
    QSet<QString> vehicleLinks;

    // A base-station run: live employee ids, the PIN codes held by any employee, and the
    // phone rows by the key of their number (the rows of `phones`, in the order read).
    bool baseStationLoaded = false;
    QSet<QString> liveEmployees, pins;
    QHash<QString, QList<KordonixDB::ContactRow>> phonesByNumber;

    // Reads everything; database errors pass to the caller.
    // `compared`: the employees with what synchronisation compares, else their ids only.
    void load(KordonixDB::Connection& c, bool schedules, bool levels, bool compared = true);
    void loadExtras(KordonixDB::Connection& c, bool phones, bool emails, bool fields);
    void loadPhotos(KordonixDB::Connection& c);
    // Vehicles and their links; employees by number too when `employees`.
    void loadVehicles(KordonixDB::Connection& c, bool employees);
    // Employees, PIN codes, keys in force and phone rows.
    void loadBaseStation(KordonixDB::Connection& c);

    // A phone row the run wrote (or read): kept in `phones` and `phonesByNumber`.
    void notePhone(const KordonixDB::ContactRow& row);
    // A row of `phones` that the run wrote: found by its number from now on.
    void notePhoneNumber(const KordonixDB::ContactRow& row);
    // Whether the stored row holds the number, and the country and city codes where given.
    bool phoneMatches(const KordonixDB::ContactRow& row, const QString& countryCode,
                      const QString& cityCode, const QString& number) const;
    // The first phone row of a live employee with the number, and the country and city
    // codes where given: the employee's braced id, or empty.
    QString employeeByPhone(const QString& countryCode, const QString& cityCode,
                            const QString& number) const;

    // A key number in force with anyone (the base-station draw), and a key the service
    // assigned in force.
    bool keyInForce(const QString& number) const;
    void noteKeyInForce(const QString& number, const QString& employeeId, int slot);

    QList<KordonixDB::EmployeeEntry> employeesWithNumber(const QString& number) const override;
    QList<KordonixDB::KeyAssignmentRow> assignmentsOfKey(const QString& number) const override;
    std::optional<KordonixDB::StoredKeyRow> storedKey(const QString& number) const override;
    QString keyOf(const QString& employeeId, int slot) const override;
    std::optional<bool> hasLink(Link kind, const QString& employeeId,
                                const QString& targetId) const override;
    void employeesRead(const QString& number,
                       const QList<KordonixDB::EmployeeEntry>& live) override;
    void employeeCreated(const QString& number, const KordonixDB::EmployeeEntry& e) override;
    void employeeUpdated(const QString& number, const KordonixDB::EmployeeEntry& e) override;
    void keyWritten(const KordonixDB::KeyWritten& w) override;
    void keyPeriodSet(const QString& number, const QString& start, const QString& end) override;
    void linkAdded(Link kind, const QString& employeeId, const QString& targetId) override;

private:
    void addKeyRow(const KordonixDB::KeyAssignmentRow& row);
};
