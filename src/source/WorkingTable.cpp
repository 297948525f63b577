#include "source/WorkingTable.h"

#include <QtGlobal>

#include <algorithm>

void WorkingTable::setRowCount(int rows) {
    rows = std::max(rows, 0);
    m_rowCount = rows;
    if (int(m_rows.size()) > rows) {
        m_rows.resize(rows);
        std::erase_if(m_pictures, [rows](const auto& p) { return int(p.first >> 32) >= rows; });
    }
}

void WorkingTable::setColumnCount(int columns) {
    columns = std::max(columns, 0);
    if (columns < m_columnCount) {
        for (auto& r : m_rows)
            if (int(r.size()) > columns)
                r.resize(columns);
        std::erase_if(m_pictures,
                      [columns](const auto& p) { return int(p.first & 0xffffffffu) >= columns; });
    }
    m_columnCount = columns;
}

void WorkingTable::resize(int columns, int rows) {
    setColumnCount(columns);
    setRowCount(rows);
}

QString WorkingTable::cell(int column, int row) const {
    if (row < 0 || row >= int(m_rows.size()))
        return {};
    const auto& r = m_rows[row];
    if (column < 0 || column >= int(r.size()))
        return {};
    return r[column];
}

void WorkingTable::setCell(int column, int row, QString text) {
    Q_ASSERT(column >= 0 && column < m_columnCount && row >= 0 && row < m_rowCount);
    if (column < 0 || column >= m_columnCount || row < 0 || row >= m_rowCount)
        return;
    if (int(m_rows.size()) <= row) {
        if (text.isEmpty())
            return;
        m_rows.resize(row + 1);
    }
    auto& r = m_rows[row];
    if (int(r.size()) <= column) {
        if (text.isEmpty())
            return;
        r.resize(column + 1);
    }
    r[column] = std::move(text);
}

const CellPicture* WorkingTable::picture(int column, int row) const {
    auto it = m_pictures.find(key(column, row));
    return it == m_pictures.end() ? nullptr : &it->second;
}

void WorkingTable::setPicture(int column, int row, CellPicture picture) {
    if (column < 0 || column >= m_columnCount || row < 0 || row >= m_rowCount)
        return;
    m_pictures[key(column, row)] = std::move(picture);
}

void WorkingTable::clearCells() {
    m_rows.clear();
    m_pictures.clear();
}

void WorkingTable::insertRow(int row) {
    row = std::clamp(row, 0, m_rowCount);
    ++m_rowCount;
    if (row < int(m_rows.size()))
        m_rows.insert(m_rows.begin() + row, std::vector<QString>{});
    if (!m_pictures.empty()) {
        std::unordered_map<quint64, CellPicture> moved;
        for (auto& [k, p] : m_pictures) {
            int r = int(k >> 32), c = int(k & 0xffffffffu);
            moved.emplace(key(c, r >= row ? r + 1 : r), std::move(p));
        }
        m_pictures.swap(moved);
    }
}
