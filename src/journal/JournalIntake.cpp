#include "journal/JournalIntake.h"

#include <QDataStream>
#include <QIODevice>
#include <QMap>
#include <QSet>

namespace Journal {

namespace {

enum Record : char {
    kChange = 'C',
    kService = 'S',
    kMade = 'M',
    kNotMade = 'N',
    kAnswered = 'A',
};

QDataStream& stream(QDataStream& s) {
    s.setVersion(QDataStream::Qt_6_0);
    return s;
}

void writeChange(QDataStream& out, const Change& c) {
    out << c.seq << qint32(c.kind) << c.table << c.routine << c.employee << encode(c.key)
        << encode(c.before) << encode(c.after) << c.complete << c.sent;
}

Change readChange(QDataStream& in) {
    Change c;
    qint32 kind = 0;
    QByteArray key, before, after;
    in >> c.seq >> kind >> c.table >> c.routine >> c.employee >> key >> before >> after >>
        c.complete >> c.sent;
    c.kind = ChangeKind(kind);
    c.key = decode(key);
    c.before = decode(before);
    c.after = decode(after);
    c.state = ChangeState::Unconfirmed;
    return c;
}

} // namespace

IntakeWriter::~IntakeWriter() {
    close();
}

bool IntakeWriter::open(const QString& path) {
    close();
    m_file.setFileName(path);
    m_failed = false;
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
}

void IntakeWriter::close() {
    if (!m_file.isOpen())
        return;
    flush();
    m_file.close();
}

void IntakeWriter::put(char type, const QByteArray& payload) {
    QByteArray head;
    QDataStream out(&head, QIODevice::WriteOnly);
    stream(out) << quint32(payload.size() + 1);
    m_buffer += head;
    m_buffer += type;
    m_buffer += payload;
}

void IntakeWriter::change(const Change& c) {
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    writeChange(stream(out), c);
    put(c.kind == ChangeKind::Service ? kService : kChange, payload);
}

void IntakeWriter::service(const Change& c) {
    change(c);
    flush();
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
        // Ahead of what follows: the confirmations reach the file before the next change.
        QByteArray payload;
        QDataStream out(&payload, QIODevice::WriteOnly);
        stream(out) << m_made;
        m_made.clear();
        QByteArray rest;
        rest.swap(m_buffer);
        put(kMade, payload);
        m_buffer += rest;
    }
    if (m_buffer.isEmpty() || !m_file.isOpen())
        return !m_failed;
    if (m_file.write(m_buffer) != m_buffer.size())
        m_failed = true;
    m_buffer.clear();
    return !m_failed;
}

QList<Change> readIntake(const QString& path) {
    QFile f(path);
    QList<Change> changes;
    if (!f.open(QIODevice::ReadOnly))
        return changes;
    const QByteArray all = f.readAll();
    QMap<qint64, qsizetype> bySeq;
    QSet<qint64> made, notMade;
    qsizetype at = 0;
    bool damaged = false; // a record that does not read: what follows is not trusted
    while (!damaged && at + 5 <= all.size()) {
        QDataStream head(all.mid(at, 4));
        quint32 size = 0;
        stream(head) >> size;
        if (size == 0 || at + 4 + qsizetype(size) > all.size())
            break; // the last write, cut short by a kill
        const char type = all[at + 4];
        QDataStream in(all.mid(at + 5, size - 1));
        stream(in);
        at += 4 + size;
        switch (type) {
        case kChange:
        case kService: {
            Change c = readChange(in);
            if (in.status() != QDataStream::Ok) {
                damaged = true;
                break;
            }
            bySeq.insert(c.seq, changes.size());
            changes.append(std::move(c));
            break;
        }
        case kMade: {
            QList<qint64> seqs;
            in >> seqs;
            for (qint64 s : seqs)
                made.insert(s);
            break;
        }
        case kNotMade: {
            qint64 s = 0;
            in >> s;
            notMade.insert(s);
            break;
        }
        case kAnswered: {
            qint64 s = 0;
            QByteArray answer;
            QString failure;
            bool unknown = false;
            in >> s >> answer >> failure >> unknown;
            if (const auto it = bySeq.constFind(s); it != bySeq.constEnd()) {
                Change& c = changes[*it];
                c.answer = failure.isEmpty() ? answer : failure.toUtf8();
                c.state = !failure.isEmpty()
                              ? (unknown ? ChangeState::Unconfirmed : ChangeState::Failed)
                              : ChangeState::Made;
            }
            break;
        }
        default:
            damaged = true;
            break;
        }
    }
    QList<Change> kept;
    for (Change& c : changes) {
        if (notMade.contains(c.seq))
            continue;
        if (made.contains(c.seq))
            c.state = ChangeState::Made;
        kept.append(std::move(c));
    }
    return kept;
}

} // namespace Journal
