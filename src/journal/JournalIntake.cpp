#include "journal/JournalIntake.h"

#include "KordonixDB/Dialect.h"

#include <QDataStream>
#include <QIODevice>
#include <algorithm>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace Journal {

void expand(Change& c) {
    if (!c.keyBlob.isEmpty())
        c.key = decode(c.keyBlob);
    if (!c.beforeBlob.isEmpty())
        c.before = decode(c.beforeBlob);
    if (!c.afterBlob.isEmpty())
        c.after = decode(c.afterBlob);
}

namespace {

enum Record : char {
    kChange = 'C',
    kInsertShape = 'P',
    kInsert = 'I',
    kService = 'S',
    kMade = 'M',
    kNotMade = 'N',
    kAnswered = 'A',
};

QDataStream& stream(QDataStream& s) {
    s.setVersion(QDataStream::Qt_6_0);
    return s;
}

// A record's size (big-endian, as put() writes it) filled in once the record is written.
void patchSize(QByteArray& buffer, qsizetype at) {
    const quint32 size = quint32(buffer.size() - at - 4);
    for (int i = 0; i < 4; ++i)
        buffer[at + i] = char(quint8(size >> (8 * (3 - i))));
}

// A row's stored form with a fixed four-byte length ahead of it, filled in once written.
void putRow(QByteArray& out, const RowValues& row) {
    const qsizetype at = out.size();
    out.append(4, '\0');
    encodeInto(out, row);
    const quint32 size = quint32(out.size() - at - 4);
    for (int i = 0; i < 4; ++i)
        out[at + i] = char(quint8(size >> (8 * i)));
}

bool takeRow(Reader& r, QByteArray& out) {
    if (r.end - r.p < 4)
        return false;
    quint32 size = 0;
    for (int i = 0; i < 4; ++i)
        size |= quint32(quint8(r.p[i])) << (8 * i);
    r.p += 4;
    if (size > quint32(r.end - r.p))
        return false;
    out = QByteArray(r.p, qsizetype(size));
    r.p += size;
    return true;
}

// The values stay in their stored form, but for the rows of EMPLOYEE (their numbers and
// names are the journal's people) and service operations.
bool readChange(const QByteArray& record, Change& c) {
    Reader r{record.constData(), record.constData() + record.size()};
    quint64 seq = 0;
    quint8 kind = 0, complete = 0;
    if (!r.count(seq) || !r.byte(kind) || !r.text(c.table) || !r.text(c.routine) ||
        !r.text(c.employee) || !takeRow(r, c.keyBlob) || !takeRow(r, c.beforeBlob) ||
        !takeRow(r, c.afterBlob) || !r.byte(complete) || !r.bytes(c.sent))
        return false;
    c.seq = qint64(seq);
    c.kind = ChangeKind(kind);
    c.complete = complete != 0;
    if (c.kind == ChangeKind::Service || c.table.compare(u"EMPLOYEE"_s, Qt::CaseInsensitive) == 0)
        expand(c);
    c.state = ChangeState::Unconfirmed;
    return true;
}

// The id a creation's answer gives (its ID element), braced; empty when none.
QString createdEmployee(const QByteArray& answer) {
    qsizetype at = answer.indexOf(":ID>");
    if (at < 0)
        at = answer.indexOf("<ID>");
    if (at < 0)
        return {};
    const qsizetype from = answer.indexOf('>', at) + 1;
    const qsizetype to = answer.indexOf('<', from);
    if (to <= from)
        return {};
    const QString id = QString::fromUtf8(answer.mid(from, to - from)).trimmed();
    return id.isEmpty() ? QString() : KordonixDB::bracedId(id);
}

} // namespace

IntakeWriter::~IntakeWriter() {
    close();
}

namespace {

constexpr qint64 kFirstMapping = 4 * 1024 * 1024;

} // namespace

bool IntakeWriter::open(const QString& path) {
    close();
    m_file.setFileName(path);
    m_failed = false;
    m_used = 0;
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return false;
    if (!remap(kFirstMapping)) {
        m_file.close();
        return false;
    }
    return true;
}

// The file mapped at `capacity` bytes: zeros past what is written, which a reader takes
// for the end.
bool IntakeWriter::remap(qint64 capacity) {
    if (m_map)
        m_file.unmap(m_map);
    m_map = nullptr;
    if (!m_file.resize(capacity))
        return false;
    m_map = m_file.map(0, capacity);
    m_capacity = m_map ? capacity : 0;
    return m_map != nullptr;
}

void IntakeWriter::close() {
    if (!m_file.isOpen())
        return;
    flush();
    if (m_map)
        m_file.unmap(m_map);
    m_map = nullptr;
    m_file.resize(m_used); // what was written, without the zeros past it
    m_file.close();
}

void IntakeWriter::put(char type, const QByteArray& payload) {
    const quint32 size = quint32(payload.size() + 1); // big-endian
    for (int i = 0; i < 4; ++i)
        m_buffer += char(quint8(size >> (8 * (3 - i))));
    m_buffer += type;
    m_buffer += payload;
}

void IntakeWriter::change(const Change& c) {
    change(c.seq, c.kind, c.table, c.routine, c.employee, c.key, c.before, c.after, c.complete,
           c.sent);
}

void IntakeWriter::change(qint64 seq, ChangeKind kind, const QString& table, const QString& routine,
                          const QString& employee, const RowValues& key, const RowValues& before,
                          const RowValues& after, bool complete, const QByteArray& sent) {
    // Straight into the buffer: one change of every statement passes here.
    const qsizetype at = m_buffer.size();
    m_buffer.append(4, '\0');
    m_buffer += char(kind == ChangeKind::Service ? kService : kChange);
    putCount(m_buffer, quint64(seq));
    m_buffer += char(kind);
    putText(m_buffer, table);
    putText(m_buffer, routine);
    putText(m_buffer, employee);
    putRow(m_buffer, key);
    putRow(m_buffer, before);
    putRow(m_buffer, after);
    m_buffer += char(complete ? 1 : 0);
    putBytes(m_buffer, sent.constData(), sent.size());
    patchSize(m_buffer, at);
}

void IntakeWriter::insertShape(quint32 shape, const QString& table, const QStringList& columns,
                               const QStringList& expressions) {
    const qsizetype at = m_buffer.size();
    m_buffer.append(4, '\0');
    m_buffer += char(kInsertShape);
    putCount(m_buffer, shape);
    putText(m_buffer, table);
    for (const QStringList* list : {&columns, &expressions}) {
        putCount(m_buffer, quint64(list->size()));
        for (const QString& t : *list)
            putText(m_buffer, t);
    }
    patchSize(m_buffer, at);
}

void IntakeWriter::insert(qint64 seq, quint32 shape, const QString& routine,
                          const RowValues& params) {
    const qsizetype at = m_buffer.size();
    m_buffer.append(4, '\0');
    m_buffer += char(kInsert);
    putCount(m_buffer, quint64(seq));
    putCount(m_buffer, shape);
    putText(m_buffer, routine);
    encodeInto(m_buffer, params);
    patchSize(m_buffer, at);
}

void IntakeWriter::made(qint64 seq) {
    m_made.append(seq);
}

void IntakeWriter::notMade(qint64 seq) {
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    stream(out) << seq;
    put(kNotMade, payload);
}

void IntakeWriter::answered(qint64 seq, const QByteArray& answer, const QString& failure,
                            bool unknown) {
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    stream(out) << seq << answer << failure << unknown;
    put(kAnswered, payload);
    flush();
}

bool IntakeWriter::flush() {
    if (!m_made.isEmpty()) {
        // With what follows: the confirmations reach the file with the next change.
        QByteArray payload;
        putCount(payload, quint64(m_made.size()));
        for (const qint64 seq : std::as_const(m_made))
            putCount(payload, quint64(seq));
        m_made.resize(0);
        put(kMade, payload);
    }
    if (m_buffer.isEmpty() || !m_file.isOpen())
        return !m_failed;
    // Into the mapped file: the operating system holds it from here, a kill of the program
    // loses nothing, and no system call is made per statement.
    const qint64 size = m_buffer.size();
    if (m_used + size > m_capacity && !remap(std::max(m_capacity * 2, m_used + size))) {
        m_failed = true;
    } else if (m_map) {
        std::memcpy(m_map + m_used, m_buffer.constData(), size_t(size));
        m_used += size;
    }
    if (m_tap)
        m_tap(m_buffer);
    m_buffer.resize(0); // its room kept for the next statement
    return !m_failed;
}

void IntakeReader::feed(const QByteArray& bytes) {
    m_tail += bytes;
    qsizetype at = 0;
    while (!m_damaged && at + 5 <= m_tail.size()) {
        QDataStream head(QByteArray::fromRawData(m_tail.constData() + at, 4));
        quint32 size = 0;
        stream(head) >> size;
        if (size == 0)
            break; // the zeros past the last write of a file still mapped (a kill)
        if (at + 4 + qsizetype(size) > m_tail.size())
            break; // the rest of the record is still to come, or a kill cut it short
        const char type = m_tail[at + 4];
        const QByteArray record = QByteArray::fromRawData(m_tail.constData() + at + 5, size - 1);
        at += 4 + size;
        read(type, record);
    }
    m_tail.remove(0, at);
}

void IntakeReader::opened(Change c) {
    if (m_notMade.remove(c.seq))
        return;
    // One form for every id, whichever way the database or the service spelt it.
    if (!c.employee.isEmpty())
        c.employee = KordonixDB::bracedId(c.employee);
    const qint64 seq = c.seq;
    m_open.insert(seq, std::move(c));
    if (m_madeEarly.remove(seq))
        settle(seq, ChangeState::Made);
}

void IntakeReader::settle(qint64 seq, ChangeState state) {
    const auto it = m_open.find(seq);
    if (it == m_open.end())
        return;
    it->state = state;
    m_settled.append(std::move(*it));
    m_open.erase(it);
}

void IntakeReader::read(char type, const QByteArray& record) {
    QDataStream in(record); // the two records written with it
    stream(in);
    switch (type) {
    case kChange:
    case kService: {
        Change c;
        if (!readChange(record, c)) {
            m_damaged = true;
            return;
        }
        opened(std::move(c));
        return;
    }
    case kInsertShape: {
        Reader r{record.constData(), record.constData() + record.size()};
        quint64 id = 0;
        Shape shape;
        if (!r.count(id) || !r.text(shape.table)) {
            m_damaged = true;
            return;
        }
        for (QStringList* list : {&shape.columns, &shape.expressions}) {
            quint64 n = 0;
            if (!r.count(n) || n > quint64(record.size())) {
                m_damaged = true;
                return;
            }
            for (quint64 i = 0; i < n; ++i) {
                QString t;
                if (!r.text(t)) {
                    m_damaged = true;
                    return;
                }
                list->append(t);
            }
        }
        m_shapes.insert(quint32(id), shape);
        return;
    }
    case kInsert: {
        Reader r{record.constData(), record.constData() + record.size()};
        quint64 seq = 0, id = 0;
        Change c;
        if (!r.count(seq) || !r.count(id) || !r.text(c.routine) ||
            !m_shapes.contains(quint32(id))) {
            m_damaged = true;
            return;
        }
        const Shape& shape = m_shapes[quint32(id)];
        const RowValues params = decode(QByteArray::fromRawData(r.p, r.end - r.p));
        c.seq = qint64(seq);
        c.kind = ChangeKind::Insert;
        c.table = shape.table;
        c.after = KordonixDB::insertedValues(shape.columns, shape.expressions, params, c.complete);
        c.employee = KordonixDB::employeeOf(c.table, {}, c.after);
        c.afterBlob = encode(c.after);
        c.state = ChangeState::Unconfirmed;
        opened(std::move(c));
        return;
    }
    case kMade: {
        Reader r{record.constData(), record.constData() + record.size()};
        quint64 n = 0;
        QList<qint64> seqs;
        if (r.count(n) && n <= quint64(record.size()))
            for (quint64 i = 0, seq = 0; i < n && r.count(seq); ++i)
                seqs.append(qint64(seq));
        for (const qint64 s : seqs) {
            if (m_open.contains(s))
                settle(s, ChangeState::Made);
            else
                m_madeEarly.insert(s);
        }
        return;
    }
    case kNotMade: {
        qint64 s = 0;
        in >> s;
        if (!m_open.remove(s))
            m_notMade.insert(s);
        return;
    }
    case kAnswered: {
        qint64 s = 0;
        QByteArray answer;
        QString failure;
        bool unknown = false;
        in >> s >> answer >> failure >> unknown;
        if (const auto it = m_open.find(s); it != m_open.end()) {
            it->answer = failure.isEmpty() ? answer : failure.toUtf8();
            if (failure.isEmpty() && it->employee.isEmpty())
                it->employee = createdEmployee(answer);
            settle(s, !failure.isEmpty()
                          ? (unknown ? ChangeState::Unconfirmed : ChangeState::Failed)
                          : ChangeState::Made);
        }
        return;
    }
    default:
        m_damaged = true;
        return;
    }
}

QList<Change> IntakeReader::takeSettled() {
    QList<Change> settled;
    settled.swap(m_settled);
    return settled;
}

QList<Change> IntakeReader::takeRest() {
    QList<Change> rest = takeSettled();
    for (Change& c : m_open)
        rest.append(std::move(c));
    m_open.clear();
    std::sort(rest.begin(), rest.end(),
              [](const Change& a, const Change& b) { return a.seq < b.seq; });
    return rest;
}

QList<Change> readIntake(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    IntakeReader reader;
    reader.feed(f.readAll());
    return reader.takeRest();
}

} // namespace Journal
