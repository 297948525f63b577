#pragma once

#include <QList>
#include <QString>

// An option selector's state: entries with a display text and a value string, and the
// selected position (-1: nothing selected). The settings store the selected value.
struct SelectorEntry {
    QString text;
    QString value;
};

struct Selector {
    QList<SelectorEntry> entries;
    int current = -1;

    // Value of the selected entry; empty when nothing is selected.
    QString value() const;
    QString text() const;
    // "Not below "0" in ordinal comparison": in practice, an entry is selected.
    bool hasSelection() const;
    // Selects the first entry whose value equals `value`; returns whether one matched.
    bool selectValue(const QString& value);
    // Selects the first entry whose value is the id `id` in any form (Ids::same).
    bool selectId(const QString& id);
    void clear() {
        entries.clear();
        current = -1;
    }
    void add(const QString& text, const QString& value) { entries.append({text, value}); }
};
