#pragma once

#include "KordonixDB/Contacts.h"
#include "KordonixDB/RunLookups.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace KordonixDB {
class Connection;
}

// What the rows of a run look up about employees, read once when the run starts and kept
// current as the run writes: employees by personnel number, the keys in force and stored,
// and the schedule and access-level links. Owned by the run (ImportContext).
struct EmployeeLookups {
    struct StoredKey {
        QString comment, start, end;
    };

    bool loaded = false;
    QHash<QString, QList<KordonixDB::EmployeeEntry>> employeesByNumber;
    QHash<QString, KordonixDB::KeyHolder> keyHolders; // key number = holder in force
    QHash<QString, QString> keyOfSlot;                // "employee id|slot" = key number
    QHash<QString, StoredKey> storedKeys;             // AcsKeys by key number
    bool schedulesKnown = false, levelsKnown = false; // the link tables could be read
    QSet<QString> scheduleLinks, levelLinks;          // KordonixDB::LinkPair

    // Phones and e-mails by employee id, additional field kinds and values by
    // "employee id|field id": read only for a run whose columns need them.
    bool extrasLoaded = false;
    QHash<QString, QList<KordonixDB::ContactRow>> phones, emails;
    QHash<QString, int> fieldKinds;
    QHash<QString, QString> fieldValues;

    // Reads everything; database errors pass to the caller.
    void load(KordonixDB::Connection& c, bool schedules, bool levels);
    void loadExtras(KordonixDB::Connection& c, bool phones, bool emails, bool fields);

    void noteKey(const QString& number, const QString& employeeId, int slot,
                 const StoredKey& stored);
    QString keyOf(const QString& employeeId, int slot) const;
};
