#include "source/WorkingTable.h"

#include <QtGlobal>

#include <algorithm>

QStringView WorkingTable::Row::view(std::size_t index) const {
    const quint32 begin = index == 0 ? 0 : cells[index - 1].end;
    return QStringView(text.data() + begin, qsizetype(cells[index].end - begin));
}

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
        for (auto& r : m_rows) {
            auto firstOut = std::lower_bound(
                r.cells.begin(), r.cells.end(), quint32(columns),
                [](const CellSpan& c, quint32 col) { return c.column < col; });
            if (firstOut != r.cells.end()) {
                const quint32 keep = firstOut == r.cells.begin() ? 0 : std::prev(firstOut)->end;
                r.cells.erase(firstOut, r.cells.end());
                r.text.resize(keep);
            }
        }
        std::erase_if(m_pictures,
                      [columns](const auto& p) { return int(p.first & 0xffffffffu) >= columns; });
    }
    m_columnCount = columns;
}

void WorkingTable::resize(int columns, int rows) {
    setColumnCount(columns);
    setRowCount(rows);
}

QString WorkingTable::cell(int column, int row) const { return cellView(column, row).toString(); }

QStringView WorkingTable::cellView(int column, int row) const {
    if (row < 0 || row >= int(m_rows.size()) || column < 0)
        return {};
    const Row& r = m_rows[row];
    auto it = std::lower_bound(r.cells.begin(), r.cells.end(), quint32(column),
                               [](const CellSpan& c, quint32 col) { return c.column < col; });
    if (it == r.cells.end() || it->column != quint32(column))
        return {};
    return r.view(std::size_t(it - r.cells.begin()));
}

void WorkingTable::setCell(int column, int row, QString text) {
    Q_ASSERT(inside(column, row));
    if (!inside(column, row))
        return;
    if (int(m_rows.size()) <= row) {
        if (text.isEmpty())
            return;
        m_rows.resize(row + 1);
    }
    Row& r = m_rows[row];
    auto it = std::lower_bound(r.cells.begin(), r.cells.end(), quint32(column),
                               [](const CellSpan& c, quint32 col) { return c.column < col; });
    const std::size_t index = std::size_t(it - r.cells.begin());
    const quint32 begin = index == 0 ? 0 : r.cells[index - 1].end;
    const bool present = it != r.cells.end() && it->column == quint32(column);
    const quint32 oldEnd = present ? it->end : begin;
    const auto* src = reinterpret_cast<const char16_t*>(text.utf16());
    const qint64 delta = qint64(text.size()) - qint64(oldEnd - begin);

    r.text.erase(r.text.begin() + begin, r.text.begin() + oldEnd);
    r.text.insert(r.text.begin() + begin, src, src + text.size());
    if (present) {
        if (text.isEmpty())
            it = r.cells.erase(it);
        else
            (it++)->end = quint32(begin + text.size());
    } else if (!text.isEmpty()) {
        it = r.cells.insert(it, CellSpan{quint32(column), quint32(begin + text.size())});
        ++it;
    }
    for (; it != r.cells.end(); ++it)
        it->end = quint32(qint64(it->end) + delta);
}

void WorkingTable::setRow(int row, QStringView text, std::span<const CellSpan> cells) {
    Q_ASSERT(row >= 0 && row < m_rowCount);
    if (row < 0 || row >= m_rowCount)
        return;
    if (int(m_rows.size()) <= row) {
        if (cells.empty())
            return;
        m_rows.resize(row + 1);
    }
    Row& r = m_rows[row];
    r.cells.clear();
    r.text.clear();
    // Empty cells take no storage; count first so that both buffers are exact.
    std::size_t kept = 0, keptChars = 0;
    quint32 begin = 0;
    for (const CellSpan& c : cells) {
        if (c.end > begin && c.column < quint32(m_columnCount)) {
            ++kept;
            keptChars += c.end - begin;
        }
        begin = c.end;
    }
    r.cells.shrink_to_fit();
    r.text.shrink_to_fit();
    r.cells.reserve(kept);
    r.text.reserve(keptChars);
    begin = 0;
    const auto* src = reinterpret_cast<const char16_t*>(text.utf16());
    for (const CellSpan& c : cells) {
        Q_ASSERT(c.end >= begin && c.end <= quint32(text.size()));
        Q_ASSERT(c.column < quint32(m_columnCount));
        if (c.end > begin && c.column < quint32(m_columnCount)) {
            r.text.insert(r.text.end(), src + begin, src + c.end);
            r.cells.push_back(CellSpan{c.column, quint32(r.text.size())});
        }
        begin = c.end;
    }
}

const CellPicture* WorkingTable::picture(int column, int row) const {
    auto it = m_pictures.find(key(column, row));
    return it == m_pictures.end() ? nullptr : &it->second;
}

void WorkingTable::setPicture(int column, int row, CellPicture picture) {
    if (!inside(column, row))
        return;
    m_pictures[key(column, row)] = std::move(picture);
}

void WorkingTable::clearCells() {
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_pictures.clear();
}

void WorkingTable::insertRow(int row) {
    row = std::clamp(row, 0, m_rowCount);
    ++m_rowCount;
    if (row < int(m_rows.size()))
        m_rows.insert(m_rows.begin() + row, Row{});
    if (!m_pictures.empty()) {
        std::unordered_map<quint64, CellPicture> moved;
        for (auto& [k, p] : m_pictures) {
            int r = int(k >> 32), c = int(k & 0xffffffffu);
            moved.emplace(key(c, r >= row ? r + 1 : r), std::move(p));
        }
        m_pictures.swap(moved);
    }
}

void WorkingTable::removeLeading(int columns, int rows) {
    columns = std::clamp(columns, 0, m_columnCount);
    rows = std::clamp(rows, 0, m_rowCount);
    if (columns == 0 && rows == 0)
        return;
    m_rows.erase(m_rows.begin(), m_rows.begin() + std::min<std::size_t>(rows, m_rows.size()));
    if (columns > 0) {
        for (Row& r : m_rows) {
            auto firstKept = std::lower_bound(
                r.cells.begin(), r.cells.end(), quint32(columns),
                [](const CellSpan& c, quint32 col) { return c.column < col; });
            const quint32 dropped = firstKept == r.cells.begin() ? 0 : std::prev(firstKept)->end;
            r.cells.erase(r.cells.begin(), firstKept);
            r.text.erase(r.text.begin(), r.text.begin() + dropped);
            for (CellSpan& c : r.cells) {
                c.column -= quint32(columns);
                c.end -= dropped;
            }
        }
    }
    std::unordered_map<quint64, CellPicture> moved;
    for (auto& [k, p] : m_pictures) {
        int r = int(k >> 32), c = int(k & 0xffffffffu);
        if (r >= rows && c >= columns)
            moved.emplace(key(c - columns, r - rows), std::move(p));
    }
    m_pictures.swap(moved);
    m_rowCount -= rows;
    m_columnCount -= columns;
}
