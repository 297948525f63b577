#pragma once

#include "source/WorkingTable.h"

#include <QString>
#include <QStringList>
#include <ostream>
#include <vector>

// A table as rows of cell texts, for comparing a read table with the expected one.
using Rows = std::vector<QStringList>;

inline Rows rowsOf(const WorkingTable& t) {
    Rows rows;
    for (int r = 0; r < t.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < t.columnCount(); ++c)
            row << t.cell(c, r);
        rows.push_back(row);
    }
    return rows;
}

inline void PrintTo(const QStringList& row, std::ostream* os) {
    *os << '[';
    for (const QString& s : row)
        *os << '"' << s.toStdString() << "\" ";
    *os << ']';
}
