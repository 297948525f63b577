#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringView>
#include <cstdlib>
#include <memory>
#include <span>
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
//
// Storage is compact because personnel lists run to millions of cells: a row keeps the
// text of its non-empty cells in one UTF-16 run plus one (column, end) pair per cell.
// Rows handed over whole (setRow) live in large shared blocks; a row edited cell by cell
// moves to buffers of its own. Rows that were never written take no cell storage at all.
class WorkingTable {
public:
    // One cell of a row handed over whole: its text is text[previous end, end).
    struct CellSpan {
        quint32 column;
        quint32 end;
    };

    int rowCount() const { return m_rowCount; }
    int columnCount() const { return m_columnCount; }

    void setRowCount(int rows);
    void setColumnCount(int columns);
    void resize(int columns, int rows);

    QString cell(int column, int row) const;
    // The cell's text without a copy; valid until the table next changes.
    QStringView cellView(int column, int row) const {
        // Rows without empty cells hold column c at index c.
        if (row >= 0 && std::size_t(row) < m_rows.size() && column >= 0) {
            const Row& r = m_rows[std::size_t(row)];
            if (quint32(column) < r.count && r.cells[column].column == quint32(column))
                return r.view(std::size_t(column));
        }
        return searchedCellView(column, row);
    }
    // Writes a cell inside the counts; a write outside is ignored (and asserted in debug).
    void setCell(int column, int row, QString text);
    // Replaces a whole row at once, the fast path of the readers: `cells` in increasing
    // column order, all inside the column count, their texts consecutive in `text`.
    void setRow(int row, QStringView text, std::span<const CellSpan> cells);
    // Room for the text of the next setRow, at least `chars` long and valid until that
    // call: a row built there is taken over without a copy.
    char16_t* rowBuffer(std::size_t chars);

    const CellPicture* picture(int column, int row) const;
    void setPicture(int column, int row, CellPicture picture);
    bool hasPictures() const { return !m_pictures.empty(); }
    // Calls f(column, row, picture) for every cell that holds a picture, in no set order.
    template <class F> void forEachPicture(F&& f) const {
        for (const auto& [k, p] : m_pictures)
            f(int(k & 0xffffffffu), int(k >> 32), p);
    }

    // Empties every cell and picture; the counts stay.
    void clearCells();
    // Inserts an empty row before `row` (0 inserts on top); the rows below move down.
    void insertRow(int row);
    // One past the rightmost column that holds a non-empty cell in any row: the columns the
    // file had, where the column count may be wider (0 for an empty table).
    int usedColumnCount() const;
    // Drops the first `columns` columns and `rows` rows; the rest moves up and left.
    void removeLeading(int columns, int rows);

private:
    struct OwnRow {
        std::vector<char16_t> text;
        std::vector<CellSpan> cells;
    };
    struct Row {
        char16_t* text = nullptr;
        CellSpan* cells = nullptr; // non-empty cells only, by column
        quint32 count = 0;
        std::unique_ptr<OwnRow> own; // set once the row was edited cell by cell
        QStringView view(std::size_t index) const {
            const quint32 begin = index == 0 ? 0 : cells[index - 1].end;
            return QStringView(text + begin, qsizetype(cells[index].end - begin));
        }
    };
    // Append-only storage for whole rows.
    class Blocks {
    public:
        void* take(std::size_t bytes, std::size_t align);
        char16_t* tail(std::size_t chars);
        void clear() {
            m_blocks.clear();
            m_used = m_size = 0;
        }

    private:
        struct Free {
            void operator()(std::byte* p) const;
        };
        using Block = std::unique_ptr<std::byte, Free>;
        void grow(std::size_t bytes);
        std::vector<Block> m_blocks;
        std::size_t m_used = 0, m_size = 0;
    };
    OwnRow& own(Row& r);
    QStringView searchedCellView(int column, int row) const;

    static quint64 key(int column, int row) {
        return (quint64(quint32(row)) << 32) | quint32(column);
    }
    bool inside(int column, int row) const {
        return column >= 0 && column < m_columnCount && row >= 0 && row < m_rowCount;
    }

    int m_rowCount = 0;
    int m_columnCount = 0;
    std::vector<Row> m_rows; // only up to the last row written
    Blocks m_blocks;
    std::unordered_map<quint64, CellPicture> m_pictures;
};
