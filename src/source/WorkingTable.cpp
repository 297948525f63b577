#include "source/WorkingTable.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef Q_OS_WIN
#include <malloc.h>
#endif
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

constexpr std::size_t kBlockBytes = std::size_t(2) << 20;
constexpr std::size_t kMaxBlockBytes = std::size_t(32) << 20;

// Blocks are whole, aligned 2 MiB pages where the system has them: a big list then takes
// a few hundred page faults instead of tens of thousands.
std::byte* newBlock(std::size_t bytes) {
#ifdef Q_OS_WIN
    // No aligned_alloc there; large pages need a privilege that operators' accounts lack.
    auto* p = static_cast<std::byte*>(_aligned_malloc(bytes, kBlockBytes));
#else
    // aligned_alloc expects a size that is a multiple of the alignment; grow() rounds up to whole
    // kBlockBytes for this.
    auto* p = static_cast<std::byte*>(std::aligned_alloc(kBlockBytes, bytes));
#endif
    if (!p)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Only a hint: if the system refuses it, the memory works with ordinary pages, so the result
    // is not checked.
    madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return p;
}

// Binary search, so the spans must be sorted by column. With columns 0, 2, 5 a search for 3 gives
// the span of 5; past the last column it gives `end`.
template <typename It> It firstAtOrAfter(It begin, It end, quint32 column) {
    return std::lower_bound(begin, end, column, [](const WorkingTable::CellSpan& c, quint32 col) {
        return c.column < col;
    });
}

// `a` must be a power of two for the mask to work: alignUp(5, 4) is 11 & ~3 = 8.
std::size_t alignUp(std::size_t v, std::size_t a) {
    return (v + a - 1) & ~(a - 1);
}

} // namespace

void WorkingTable::Blocks::Free::operator()(std::byte* p) const {
#ifdef Q_OS_WIN
    _aligned_free(p);
#else
    std::free(p);
#endif
}

// Each block is twice the one before, up to a limit, and at least `bytes` long.
void WorkingTable::Blocks::grow(std::size_t bytes) {
    // Sizes run 2, 4, 8, 16, 32 MiB and then stay at 32. A request for 5 MiB when 4 is due gets 6.
    // Earlier blocks stay where they are because rows point into them; the unused end of the last
    // one is given up.
    const std::size_t next = m_blocks.empty() ? kBlockBytes : std::min(kMaxBlockBytes, m_size * 2);
    m_size = alignUp(std::max(next, bytes), kBlockBytes);
    m_blocks.push_back(Block(newBlock(m_size)));
    m_used = 0;
}

// Aligning the offset is enough, as each block itself starts on a 2 MiB boundary. Room is not
// given back piece by piece.
void* WorkingTable::Blocks::take(std::size_t bytes, std::size_t align) {
    std::size_t at = alignUp(m_used, align);
    if (m_blocks.empty() || at + bytes > m_size) {
        grow(bytes);
        at = 0;
    }
    m_used = at + bytes;
    return m_blocks.back().get() + at;
}

// Leaves m_used alone, so the next take() of no more than this size returns the same address.
// setRow() relies on that to adopt a row without copying it.
char16_t* WorkingTable::Blocks::tail(std::size_t chars) {
    const std::size_t bytes = chars * sizeof(char16_t);
    if (m_blocks.empty() || alignUp(m_used, alignof(char16_t)) + bytes > m_size)
        grow(bytes);
    return reinterpret_cast<char16_t*>(m_blocks.back().get() + alignUp(m_used, alignof(char16_t)));
}

// Copies the row on its first edit; later calls return the same buffers. The row's pointers still
// lead to the old place until sync() runs, so callers must call it after their change.
WorkingTable::OwnRow& WorkingTable::own(Row& r) {
    if (!r.own) {
        auto o = std::make_unique<OwnRow>();
        if (r.count > 0) {
            o->cells.assign(r.cells, r.cells + r.count);
            o->text.assign(r.text, r.text + r.cells[r.count - 1].end);
        }
        r.own = std::move(o);
    }
    return *r.own;
}

namespace {
// Points a row edited cell by cell at its own buffers again after a change.
template <typename Row> void sync(Row& r) {
    // The vectors may have moved their storage while growing, so pointers and count are all taken
    // afresh.
    r.text = r.own->text.data();
    r.cells = r.own->cells.data();
    r.count = quint32(r.own->cells.size());
}
} // namespace

// Growing only raises the count and allocates nothing, so readers can grow in large steps and trim
// at the end.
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
            // Spans are sorted, so the columns to drop are a tail. With spans (0,3), (2,5), (4,9)
            // and 3 columns left, two spans and 5 characters remain. A row in the shared blocks
            // just gets a smaller count.
            CellSpan* firstOut = firstAtOrAfter(r.cells, r.cells + r.count, quint32(columns));
            const quint32 kept = quint32(firstOut - r.cells);
            if (kept == r.count)
                continue;
            if (r.own) {
                r.own->cells.resize(kept);
                r.own->text.resize(kept == 0 ? 0 : r.own->cells.back().end);
                sync(r);
            } else {
                r.count = kept;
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

QString WorkingTable::cell(int column, int row) const {
    return cellView(column, row).toString();
}

// Reached when the span at index `column` is not that column's, as in rows with gaps: with columns
// 0, 2, 5 the cell of column 2 sits at index 1. A column without a span reads as empty.
QStringView WorkingTable::searchedCellView(int column, int row) const {
    if (row < 0 || row >= int(m_rows.size()) || column < 0)
        return {};
    const Row& r = m_rows[std::size_t(row)];
    const CellSpan* it = firstAtOrAfter(r.cells, r.cells + r.count, quint32(column));
    if (it == r.cells + r.count || it->column != quint32(column))
        return {};
    return r.view(std::size_t(it - r.cells));
}

int WorkingTable::usedColumnCount() const {
    int used = 0;
    for (const Row& r : m_rows)
        if (r.count > 0)
            used = std::max(used, int(r.cells[r.count - 1].column) + 1);
    return std::min(used, m_columnCount);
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
    Row& row_ = m_rows[std::size_t(row)];
    // Clearing a cell that is already empty must not cost the row a copy into its own buffers.
    if (text.isEmpty() && cellView(column, row).isEmpty())
        return;
    OwnRow& r = own(row_);
    auto it = firstAtOrAfter(r.cells.begin(), r.cells.end(), quint32(column));
    const std::size_t index = std::size_t(it - r.cells.begin());
    // A missing cell counts as an empty range at the point where its text belongs, so replacing
    // and inserting share the code below. Setting column 1 to "ab" between spans (0,3) and (2,5)
    // gives begin 3 and delta 2; the new span is (1,5) and the old (2,5) becomes (2,7).
    const quint32 begin = index == 0 ? 0 : r.cells[index - 1].end;
    const bool present = it != r.cells.end() && it->column == quint32(column);
    const quint32 oldEnd = present ? it->end : begin;
    const auto* src = reinterpret_cast<const char16_t*>(text.utf16());
    const qint64 delta = qint64(text.size()) - qint64(oldEnd - begin);

    r.text.erase(r.text.begin() + begin, r.text.begin() + oldEnd);
    r.text.insert(r.text.begin() + begin, src, src + text.size());
    // Each branch leaves `it` on the first span after the edited cell, since the loop below must
    // shift only those.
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
    sync(row_);
}

char16_t* WorkingTable::rowBuffer(std::size_t chars) {
    // Asks for at least one character so that a request for none still yields writable room.
    // Nothing is reserved: a second call before setRow() may return the same room.
    return m_blocks.tail(std::max<std::size_t>(chars, 1));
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
    Row& r = m_rows[std::size_t(row)];
    // The old content goes first, so `text` and `cells` must not point into this row's own
    // buffers. Room the row held in the blocks is not reused.
    r.own.reset();
    r.text = nullptr;
    r.cells = nullptr;
    r.count = 0;
    // Empty cells and cells beyond the column count take no storage.
    std::size_t kept = 0, keptChars = 0;
    quint32 begin = 0;
    for (const CellSpan& c : cells) {
        Q_ASSERT(c.end >= begin && c.end <= quint32(text.size()));
        Q_ASSERT(c.column < quint32(m_columnCount));
        if (c.end > begin && c.column < quint32(m_columnCount)) {
            ++kept;
            keptChars += c.end - begin;
        }
        // Advances past dropped cells too, because the next cell's text starts where this one
        // ends.
        begin = c.end;
    }
    if (kept == 0)
        return;
    if (kept == cells.size()) {
        // Every cell kept: the text moves whole (if at all) and the spans stay as they are.
        auto* dst =
            static_cast<char16_t*>(m_blocks.take(keptChars * sizeof(char16_t), alignof(char16_t)));
        const auto* src = reinterpret_cast<const char16_t*>(text.utf16());
        if (dst != src)
            std::memmove(dst, src, keptChars * sizeof(char16_t));
        auto* spans =
            static_cast<CellSpan*>(m_blocks.take(kept * sizeof(CellSpan), alignof(CellSpan)));
        std::memcpy(spans, cells.data(), kept * sizeof(CellSpan));
        r.text = dst;
        r.cells = spans;
        r.count = quint32(kept);
        return;
    }
    // The text moves to the front of the room taken for it; when it was built in the
    // room of rowBuffer() that is where it already is. Moving forward never overwrites
    // text still to be moved.
    auto* dst =
        static_cast<char16_t*>(m_blocks.take(keptChars * sizeof(char16_t), alignof(char16_t)));
    const auto* src = reinterpret_cast<const char16_t*>(text.utf16());
    std::size_t at = 0;
    begin = 0;
    for (const CellSpan& c : cells) {
        if (c.end > begin && c.column < quint32(m_columnCount)) {
            if (dst + at != src + begin)
                std::memmove(dst + at, src + begin, (c.end - begin) * sizeof(char16_t));
            at += c.end - begin;
        }
        begin = c.end;
    }
    // Only now: the spans may take the room behind the kept text.
    auto* spans = static_cast<CellSpan*>(m_blocks.take(kept * sizeof(CellSpan), alignof(CellSpan)));
    std::size_t n = 0;
    at = 0;
    begin = 0;
    // Ends are counted anew over the kept text. Spans (0,2), (1,2), (2,5) become (0,2), (2,5), as
    // column 1 is empty.
    for (const CellSpan& c : cells) {
        if (c.end > begin && c.column < quint32(m_columnCount)) {
            at += c.end - begin;
            spans[n++] = CellSpan{c.column, quint32(at)};
        }
        begin = c.end;
    }
    // Set last: if take() throws, the row stays empty rather than half filled.
    r.text = dst;
    r.cells = spans;
    r.count = quint32(kept);
}

const CellPicture* WorkingTable::picture(int column, int row) const {
    auto it = m_pictures.find(key(column, row));
    return it == m_pictures.end() ? nullptr : &it->second;
}

// A picture outside the counts is silently ignored; one already in the cell is replaced.
void WorkingTable::setPicture(int column, int row, CellPicture picture) {
    if (!inside(column, row))
        return;
    m_pictures[key(column, row)] = std::move(picture);
}

// Rows and blocks must go together, since rows point into the blocks. This is where block memory
// is released during the table's life.
void WorkingTable::clearCells() {
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_blocks.clear();
    m_pictures.clear();
}

void WorkingTable::insertRow(int row) {
    row = std::clamp(row, 0, m_rowCount);
    ++m_rowCount;
    // Past the stored rows a new empty row needs no entry; the higher count is enough. Moving a
    // Row keeps its pointers good, as its own buffers stay in place on the heap.
    if (row < int(m_rows.size()))
        m_rows.insert(m_rows.begin() + row, Row{});
    if (!m_pictures.empty()) {
        // The row is part of the key, so moved pictures need new keys. A second map keeps a
        // picture moved from row 2 to 3 from meeting the one still waiting in row 3.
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
    // Fewer rows may be stored than are to be removed.
    m_rows.erase(m_rows.begin(), m_rows.begin() + std::min<std::size_t>(rows, m_rows.size()));
    if (columns > 0) {
        for (Row& r : m_rows) {
            CellSpan* firstKept = firstAtOrAfter(r.cells, r.cells + r.count, quint32(columns));
            const quint32 skipped = quint32(firstKept - r.cells);
            // Characters that belong to the skipped columns. Removing 2 columns from spans (0,3),
            // (2,5), (4,9) skips one span and drops 3 characters, and the loop below turns the
            // rest into (0,2), (2,6).
            const quint32 dropped = skipped == 0 ? 0 : firstKept[-1].end;
            if (r.own) {
                r.own->cells.erase(r.own->cells.begin(), r.own->cells.begin() + skipped);
                r.own->text.erase(r.own->text.begin(), r.own->text.begin() + dropped);
                sync(r);
            } else {
                r.cells += skipped;
                r.count -= skipped;
                r.text += dropped;
            }
            for (quint32 i = 0; i < r.count; ++i) {
                r.cells[i].column -= quint32(columns);
                r.cells[i].end -= dropped;
            }
        }
    }
    std::unordered_map<quint64, CellPicture> moved;
    for (auto& [k, p] : m_pictures) {
        int r = int(k >> 32), c = int(k & 0xffffffffu);
        // Pictures in the removed rows or columns are left behind and go with the old map.
        if (r >= rows && c >= columns)
            moved.emplace(key(c - columns, r - rows), std::move(p));
    }
    m_pictures.swap(moved);
    m_rowCount -= rows;
    m_columnCount -= columns;
}
