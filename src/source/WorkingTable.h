#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>
#include <unordered_map>
#include <vector>

// A picture anchored in a cell: the original image bytes as stored in the file.
struct CellPicture {
    QByteArray bytes;
    QString format; // "png", "jpeg", "bmp", ... (lower case)
    QSize size;     // decoded size in pixels, when known
};

// The grid of text cells a data file is read into, addressed (column, row) from (0, 0).
// Readers grow the counts before writing; cells outside the counts read as empty.
// Row storage is lazy: a row holds only as many cells as were written into it.
class WorkingTable {
public:
    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }

    void setRowCount(int rows);
    void setColumnCount(int columns);
    void resize(int columns, int rows);

    QString cell(int column, int row) const;
    // Writes a cell inside the counts; a write outside is ignored (and asserted in debug).
    void setCell(int column, int row, QString text);

    const CellPicture* picture(int column, int row) const;
    void setPicture(int column, int row, CellPicture picture);
    bool hasPictures() const { return !m_pictures.empty(); }

    // Empties every cell and picture; the counts stay.
    void clearCells();
    // Inserts an empty row before `row` (0 inserts on top); the rows below move down.
    void insertRow(int row);

private:
    static quint64 key(int column, int row) {
        return (quint64(quint32(row)) << 32) | quint32(column);
    }

    int m_rowCount = 0;
    int m_columnCount = 0;
    std::vector<std::vector<QString>> m_rows;
    std::unordered_map<quint64, CellPicture> m_pictures;
};
