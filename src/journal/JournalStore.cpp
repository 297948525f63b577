#include "journal/JournalStore.h"

#include "KordonixDB/SqliteLibrary.h"
#include "journal/JournalIntake.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace Journal {

const QString Store::kCutShort = u"прерван, не завершён"_s;

namespace {

QAtomicInt g_serial;

const char16_t* const kSchema[] = {
    uR"(CREATE TABLE IF NOT EXISTS runs (id INTEGER PRIMARY KEY, started TEXT, ended TEXT,
        source TEXT, data_file TEXT, data_time TEXT, computer TEXT, user_name TEXT,
        database TEXT, counts TEXT, outcome TEXT, undoes INTEGER, changes INTEGER DEFAULT 0))",
    uR"(CREATE TABLE IF NOT EXISTS changes (id INTEGER PRIMARY KEY, run INTEGER NOT NULL,
        seq INTEGER, kind INTEGER, tbl TEXT, routine TEXT, employee TEXT, key BLOB,
        before BLOB, after BLOB, complete INTEGER, state INTEGER, sent BLOB, answer BLOB))",
    uR"(CREATE UNIQUE INDEX IF NOT EXISTS changes_run ON changes (run, seq))",
    uR"(CREATE INDEX IF NOT EXISTS changes_employee ON changes (employee))",
    uR"(CREATE TABLE IF NOT EXISTS people (employee TEXT NOT NULL, number TEXT, name TEXT,
        UNIQUE (employee, number, name)))",
    uR"(CREATE INDEX IF NOT EXISTS people_number ON people (number))",
};

const QString kRunColumns =
    u"id, started, ended, source, data_file, data_time, computer, user_name, database, "
    "counts, outcome, undoes, changes"_s;
const QString kChangeColumns = u"id, run, seq, kind, tbl, routine, employee, key, before, "
                               "after, complete, state, sent, answer"_s;

QString stamp(const QDateTime& t) {
    return t.isValid() ? t.toString(Qt::ISODateWithMs) : QString();
}

QDateTime fromStamp(const QString& s) {
    return s.isEmpty() ? QDateTime() : QDateTime::fromString(s, Qt::ISODateWithMs);
}

Run runOf(const QSqlQuery& q) {
    Run r;
    r.id = q.value(0).toLongLong();
    r.started = fromStamp(q.value(1).toString());
    r.ended = fromStamp(q.value(2).toString());
    r.source = q.value(3).toString();
    r.dataFile = q.value(4).toString();
    r.dataTime = fromStamp(q.value(5).toString());
    r.computer = q.value(6).toString();
    r.user = q.value(7).toString();
    r.database = q.value(8).toString();
    r.counts = q.value(9).toString();
    r.outcome = q.value(10).toString();
    r.undoes = q.value(11).toLongLong();
    r.changes = q.value(12).toLongLong();
    return r;
}

Change changeOf(const QSqlQuery& q) {
    Change c;
    c.id = q.value(0).toLongLong();
    c.run = q.value(1).toLongLong();
    c.seq = q.value(2).toLongLong();
    c.kind = ChangeKind(q.value(3).toInt());
    c.table = q.value(4).toString();
    c.routine = q.value(5).toString();
    c.employee = q.value(6).toString();
    c.key = decode(q.value(7).toByteArray());
    c.before = decode(q.value(8).toByteArray());
    c.after = decode(q.value(9).toByteArray());
    c.complete = q.value(10).toBool();
    c.state = ChangeState(q.value(11).toInt());
    c.sent = q.value(12).toByteArray();
    c.answer = q.value(13).toByteArray();
    return c;
}

} // namespace

Person personOf(const QString& employee, const RowValues& row) {
    return {employee, valueOf(row, u"TableNumber"_s).toString(),
            QStringList{valueOf(row, u"LastName"_s).toString(),
                        valueOf(row, u"FirstName"_s).toString(),
                        valueOf(row, u"SecondName"_s).toString()}
                .join(u' ')
                .simplified()};
}

Store::Store() : m_name(u"kximport-journal-%1"_s.arg(g_serial.fetchAndAddRelaxed(1))) {
    KordonixDB::prepareSqliteLibrary();
}

Store::~Store() {
    close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

void Store::close() {
    if (m_db.isOpen())
        m_db.close();
}

bool Store::exec(const QString& text) {
    QSqlQuery q(m_db);
    if (q.exec(text))
        return true;
    m_error = q.lastError().text();
    return false;
}

bool Store::open(const QString& path, bool fold) {
    close();
    m_path = path;
    m_error.clear();
    if (!m_db.isValid())
        m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
    m_db.setDatabaseName(path);
    m_db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=10000"_s);
    if (!m_db.open()) {
        m_error = m_db.lastError().text();
        return false;
    }
    // A kill of the program loses nothing the operating system was handed; no forced
    // sync, as the intake files have none.
    exec(u"PRAGMA journal_mode=WAL"_s);
    exec(u"PRAGMA synchronous=OFF"_s);
    for (const char16_t* s : kSchema)
        if (!exec(QString::fromUtf16(s))) {
            close();
            return false;
        }
    if (fold)
        foldLeftovers();
    return true;
}

qint64 Store::beginRun(const Run& r) {
    QSqlQuery q(m_db);
    q.prepare(u"INSERT INTO runs (started, source, data_file, data_time, computer, user_name, "
              "database, undoes) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s);
    q.addBindValue(stamp(r.started));
    q.addBindValue(r.source);
    q.addBindValue(r.dataFile);
    q.addBindValue(stamp(r.dataTime));
    q.addBindValue(r.computer);
    q.addBindValue(r.user);
    q.addBindValue(r.database);
    q.addBindValue(r.undoes ? QVariant(r.undoes) : QVariant(QMetaType::fromType<qlonglong>()));
    if (!q.exec()) {
        m_error = q.lastError().text();
        return 0;
    }
    return q.lastInsertId().toLongLong();
}

bool Store::endRun(const Run& r) {
    QSqlQuery q(m_db);
    q.prepare(u"UPDATE runs SET ended = ?, counts = ?, outcome = ?, data_file = ?, data_time = ?, "
              "changes = (SELECT count(*) FROM changes WHERE run = ?) WHERE id = ?"_s);
    q.addBindValue(stamp(r.ended));
    q.addBindValue(r.counts);
    q.addBindValue(r.outcome);
    q.addBindValue(r.dataFile);
    q.addBindValue(stamp(r.dataTime));
    q.addBindValue(r.id);
    q.addBindValue(r.id);
    if (q.exec())
        return true;
    m_error = q.lastError().text();
    return false;
}

bool Store::addChanges(qint64 run, QList<Change>& changes, const QList<Person>& people) {
    if (!m_db.transaction()) {
        m_error = m_db.lastError().text();
        return false;
    }
    QSqlQuery q(m_db);
    q.prepare(u"INSERT OR REPLACE INTO changes (run, seq, kind, tbl, routine, employee, key, "
              u"before, after, "
              "complete, state, sent, answer) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    bool ok = true;
    for (Change& c : changes) {
        c.run = run;
        q.addBindValue(run);
        q.addBindValue(c.seq);
        q.addBindValue(int(c.kind));
        q.addBindValue(c.table);
        q.addBindValue(c.routine);
        q.addBindValue(c.employee);
        q.addBindValue(c.keyBlob.isEmpty() ? encode(c.key) : c.keyBlob);
        q.addBindValue(c.beforeBlob.isEmpty() ? encode(c.before) : c.beforeBlob);
        q.addBindValue(c.afterBlob.isEmpty() ? encode(c.after) : c.afterBlob);
        q.addBindValue(c.complete ? 1 : 0);
        q.addBindValue(int(c.state));
        q.addBindValue(c.sent);
        q.addBindValue(c.answer);
        if (!q.exec()) {
            ok = false;
            break;
        }
        c.id = q.lastInsertId().toLongLong();
    }
    QSqlQuery p(m_db);
    p.prepare(u"INSERT OR IGNORE INTO people (employee, number, name) VALUES (?, ?, ?)"_s);
    for (const Person& person : people) {
        if (!ok || person.employee.isEmpty())
            continue;
        p.addBindValue(person.employee);
        p.addBindValue(person.number);
        p.addBindValue(person.name);
        ok = p.exec();
    }
    if (!ok) {
        m_error = (q.lastError().isValid() ? q.lastError() : p.lastError()).text();
        m_db.rollback();
        return false;
    }
    if (!m_db.commit()) {
        m_error = m_db.lastError().text();
        return false;
    }
    return true;
}

bool Store::setState(qint64 change, ChangeState state) {
    QSqlQuery q(m_db);
    q.prepare(u"UPDATE changes SET state = ? WHERE id = ?"_s);
    q.addBindValue(int(state));
    q.addBindValue(change);
    return q.exec();
}

int Store::purge(int days) {
    const QString before = stamp(QDateTime::currentDateTime().addDays(-days));
    QSqlQuery q(m_db);
    q.prepare(u"SELECT id FROM runs WHERE started < ? AND ended IS NOT NULL AND ended <> ''"_s);
    q.addBindValue(before);
    if (!q.exec())
        return 0;
    QList<qint64> ids;
    while (q.next())
        ids.append(q.value(0).toLongLong());
    if (ids.isEmpty() || !m_db.transaction())
        return 0;
    for (const qint64 id : ids) {
        QSqlQuery d(m_db);
        d.prepare(u"DELETE FROM changes WHERE run = ?"_s);
        d.addBindValue(id);
        d.exec();
        d.prepare(u"DELETE FROM runs WHERE id = ?"_s);
        d.addBindValue(id);
        d.exec();
    }
    // People no change refers to any more.
    exec(u"DELETE FROM people WHERE employee NOT IN (SELECT employee FROM changes "
         "WHERE employee IS NOT NULL)"_s);
    m_db.commit();
    return int(ids.size());
}

QList<Run> Store::runs(int limit) const {
    QList<Run> list;
    QSqlQuery q(m_db);
    q.prepare(u"SELECT "_s + kRunColumns + u" FROM runs ORDER BY id DESC LIMIT ?"_s);
    q.addBindValue(limit);
    if (q.exec())
        while (q.next())
            list.append(runOf(q));
    return list;
}

std::optional<Run> Store::run(qint64 id) const {
    QSqlQuery q(m_db);
    q.prepare(u"SELECT "_s + kRunColumns + u" FROM runs WHERE id = ?"_s);
    q.addBindValue(id);
    if (q.exec() && q.next())
        return runOf(q);
    return std::nullopt;
}

QList<Change> Store::changesOfRun(qint64 run) const {
    QList<Change> list;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT "_s + kChangeColumns + u" FROM changes WHERE run = ? ORDER BY seq"_s);
    q.addBindValue(run);
    if (q.exec())
        while (q.next())
            list.append(changeOf(q));
    return list;
}

QList<Change> Store::changesOfEmployees(const QString& text, int limit) const {
    QList<Change> list;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return list;
    QSqlQuery p(m_db);
    p.setForwardOnly(true);
    // SQLite's own lower() knows only ASCII: names are matched here, in memory.
    p.prepare(u"SELECT DISTINCT employee, number, name FROM people"_s);
    QStringList ids;
    if (p.exec())
        while (p.next())
            if (p.value(1).toString() == t ||
                p.value(2).toString().contains(t, Qt::CaseInsensitive))
                ids.append(p.value(0).toString());
    ids.removeDuplicates();
    if (ids.isEmpty())
        return list;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT "_s + kChangeColumns +
              u" FROM changes WHERE employee = ? ORDER BY run DESC, seq DESC"_s);
    for (const QString& id : ids) {
        q.addBindValue(id);
        if (q.exec())
            while (q.next() && list.size() < limit)
                list.append(changeOf(q));
    }
    std::sort(list.begin(), list.end(), [](const Change& a, const Change& b) {
        return a.run != b.run ? a.run > b.run : a.seq > b.seq;
    });
    return list;
}

QList<Person> Store::people(const QStringList& employees) const {
    QList<Person> list;
    QSqlQuery q(m_db);
    q.prepare(
        u"SELECT employee, number, name FROM people WHERE employee = ? ORDER BY rowid DESC"_s);
    for (const QString& e : employees) {
        q.addBindValue(e);
        if (q.exec() && q.next())
            list.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    }
    return list;
}

qint64 Store::changeCount() const {
    QSqlQuery q(m_db);
    if (q.exec(u"SELECT count(*) FROM changes"_s) && q.next())
        return q.value(0).toLongLong();
    return 0;
}

qint64 Store::fileSize() const {
    return QFileInfo(m_path).size() + QFileInfo(m_path + u"-wal"_s).size();
}

QString Store::intakePath(qint64 run) const {
    return m_path + u".run%1"_s.arg(run);
}

bool Store::fold(qint64 run, const QString& intake, const QList<Person>& people) {
    QList<Change> changes = readIntake(intake);
    if (!addChanges(run, changes, people))
        return false;
    QFile::remove(intake);
    return true;
}

int Store::foldLeftovers() {
    const QFileInfo journal(m_path);
    const QDir dir = journal.absoluteDir();
    static const QRegularExpression part(u"\\.run(\\d+)$"_s);
    int folded = 0;
    for (const QString& name : dir.entryList({journal.fileName() + u".run*"_s}, QDir::Files)) {
        const auto m = part.match(name);
        if (!m.hasMatch())
            continue;
        const QString intake = dir.filePath(name);
        QLockFile lock(intake + u".lock"_s);
        // Stale only when its process is gone: a night's run holds it for hours.
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            continue; // its run is still going
        const qint64 id = m.captured(1).toLongLong();
        const QDateTime lastWrite = QFileInfo(intake).lastModified();
        // People: the names its employee rows carried.
        QList<Person> people;
        for (const Change& c : readIntake(intake))
            if (c.table.compare(u"EMPLOYEE"_s, Qt::CaseInsensitive) == 0)
                for (const RowValues* row : {&c.after, &c.before})
                    if (hasColumn(*row, u"TableNumber"_s) || hasColumn(*row, u"LastName"_s))
                        people.append(personOf(c.employee, *row));
        if (!fold(id, intake, people))
            continue;
        if (const std::optional<Run> r = run(id); r && !r->ended.isValid()) {
            Run cut = *r;
            cut.ended = lastWrite;
            cut.outcome = kCutShort;
            endRun(cut);
        }
        lock.unlock();
        QFile::remove(intake + u".lock"_s);
        ++folded;
    }
    return folded;
}

} // namespace Journal
