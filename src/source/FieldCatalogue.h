#pragma once

#include <QString>
#include <QStringList>

// The ordered list of target fields a column can be mapped to. Entries 0..33 are fixed;
// photo contents and text additional fields follow when a database is connected.
class FieldCatalogue {
public:
    static constexpr int kFixedCount = 34;
    static constexpr int kNotSet = 0; // "Не задано"

    // Fixed entry indexes, as the mapping row and the settings store them.
    enum Fixed {
        LastName = 1,
        FirstName,
        MiddleName,
        FullName,
        Address,
        Position,
        GroupPath,
        Comment,
        TabNumber,
        Key1,
        Key1Start,
        Key1End,
        SiteCode1,
        Key1Comment,
        Key2,
        Key2Start,
        Key2End,
        SiteCode2,
        Key2Comment,
        Phone,
        Email,
        LockFlag,
        WorkSchedule,
        AccessLevel,
        EmployeeId,
        VehicleName,
        VehicleNumber,
        VehicleBrand,
        VehicleColor,
        VehicleComment,
        DeleteByDate,
        SapGroupId,
        SapParentGroupId
    };

    FieldCatalogue();

    static const QStringList& fixedEntries();

    // Back to the fixed entries only.
    void reset();
    // Appends an entry; returns its index.
    int add(const QString& text);

    int count() const { return int(m_entries.size()); }
    const QStringList& entries() const { return m_entries; }
    QString text(int index) const;
    // First entry with this text, ignoring letter case; -1 when none.
    int indexOf(const QString& text) const;

private:
    QStringList m_entries;
};
