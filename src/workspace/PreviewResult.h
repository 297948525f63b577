#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One source row of a preview: what the import would do with it, or why it would fail.
struct PreviewRow {
    int row = 0;    // the source row; 0 for what the run's preparation would do
    QString number; // the personnel number as mapped, trimmed
    QString name;   // the full name as mapped: the full name's or the name columns' words
    QString outcome;
    QStringList actions;    // what would be written, in order
    QStringList statements; // the changing statements' texts, in order
    QStringList messages;   // the lines the run would log
    QString reason;         // why the row would fail
    QString inexact;        // why the prediction cannot be exact, when it cannot
};

// The last preview's result, as the preview window shows it. Filled by the preview run;
// the window only reads it.
struct PreviewResult {
    PreviewRow preparation;
    QList<PreviewRow> rows;
    QString reportPath;               // empty when the report could not be written
    std::optional<int> stoppedBefore; // the first row not previewed, when stopped

    // "Проверка без записи остановлена перед строкой N"; empty when not stopped.
    QString stopLine() const { return stopLine(stoppedBefore); }
    static QString stopLine(std::optional<int> stoppedBefore);

    struct Count {
        QString outcome;
        int rows = 0;
        bool operator==(const Count&) const = default;
    };
    // Each outcome with its number of rows, in the order the outcomes first occur.
    QList<Count> counts() const;
    // The positions in `rows` of the rows with `outcome`; every row for an empty one.
    QList<int> rowsWith(const QString& outcome) const;
};
