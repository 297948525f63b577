#include "journal/JournalRecorder.h"

#include "KordonixDB/Connection.h"
#include "KordonixDB/Statement.h"
#include "service/Envelope.h"
#include "service/ServiceError.h"

#include <QLockFile>

using namespace Qt::Literals::StringLiterals;

namespace Journal {

Recorder::Recorder(Store& store, qint64 run, KordonixDB::Connection& db)
    : m_store(store), m_run(run), m_db(db) {
    const QString path = store.intakePath(run);
    m_lock = new QLockFile(path + u".lock"_s);
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_problem = u"файл блокировки "_s + path + u".lock не создан"_s;
        return;
    }
    if (!m_intake.open(path)) {
        m_problem = m_intake.errorText();
        return;
    }
    m_folder = std::make_unique<Folder>(store.path(), run);
    m_intake.setTap([this](const QByteArray& bytes) { m_folder->feed(bytes); });
}

Recorder::~Recorder() {
    end();
    delete m_lock;
}

namespace {

// An update that writes back what the row holds changes nothing: not recorded.
bool changesNothing(const KordonixDB::CapturedChange& c) {
    if (c.kind != KordonixDB::CapturedChange::Kind::Update || !c.complete)
        return false;
    for (const auto& [column, value] : c.after)
        if (!sameValue(valueOf(c.before, column), value))
            return false;
    return true;
}

} // namespace

void Recorder::intended(QList<KordonixDB::CapturedChange>& changes) {
    for (KordonixDB::CapturedChange& c : changes) {
        if (changesNothing(c)) {
            c.seq = 0;
            continue;
        }
        c.seq = ++m_seq;
        m_intake.change(c.seq, ChangeKind(int(c.kind)), c.table, c.routine, c.employee, c.key,
                        c.before, c.after, c.complete);
    }
    m_intake.flush();
}

void Recorder::insertIntended(KordonixDB::CapturedChange& change,
                              const KordonixDB::InsertStatement& insert) {
    auto it = m_insertShapes.constFind(insert.text);
    if (it == m_insertShapes.constEnd()) {
        it = m_insertShapes.insert(insert.text, quint32(m_insertShapes.size() + 1));
        m_intake.insertShape(*it, insert.shape.table, insert.columns, insert.shape.values);
    }
    change.seq = ++m_seq;
    m_intake.insert(change.seq, *it, change.routine, insert.params);
    m_intake.flush();
}

void Recorder::settled(const QList<KordonixDB::CapturedChange>& changes, bool made) {
    for (const KordonixDB::CapturedChange& c : changes) {
        if (c.seq == 0)
            continue;
        if (!made)
            m_intake.notMade(c.seq);
        else if (m_depth > 0)
            m_inTransaction.append(c.seq);
        else
            m_intake.made(c.seq);
    }
    if (!made)
        m_intake.flush();
}

void Recorder::transactionBegun() {
    ++m_depth;
}

void Recorder::transactionEnded(bool committed) {
    if (m_depth > 0 && --m_depth > 0)
        return;
    for (const qint64 seq : std::as_const(m_inTransaction)) {
        if (committed)
            m_intake.made(seq);
        else
            m_intake.notMade(seq);
    }
    m_inTransaction.clear();
    m_intake.flush();
}

ServiceCall readServiceCall(const QString& operation, const QByteArray& body) {
    ServiceCall call;
    std::shared_ptr<XmlDocument> doc;
    try {
        doc = XmlDocument::parse(body);
    } catch (const ServiceError&) {
        return call;
    }
    const XmlElement op = doc->root().child(operation);
    for (const XmlElement& e : op.children()) {
        const QString name = e.localName();
        if (name.compare(u"employeeID"_s, Qt::CaseInsensitive) == 0 || name == u"id"_s)
            call.employees.append(e.text());
        else if (name == u"ids"_s || name == u"employeesIDs"_s)
            for (const XmlElement& id : e.children())
                call.employees.append(id.text());
        else if (name == u"groupId"_s)
            call.after.append({u"EmployeeGroupID"_s, e.text()});
        else if (name == u"isLocked"_s)
            call.after.append({u"IsLocked"_s, e.text() == u"true"_s ? 1 : 0});
        else if (name == u"isUseParentAccessLevel"_s)
            call.after.append({u"IsAccessLevelsInherited"_s, e.text() == u"true"_s ? 1 : 0});
    }
    return call;
}

RowValues employeeState(KordonixDB::Connection& db, const QString& employee) {
    KordonixDB::Statement st(db);
    st.sql(u"SELECT EmployeeGroupID, IsLocked, IsAccessLevelsInherited FROM EMPLOYEE "
           "WHERE _id = :Id"_s)
        .guid(u"Id"_s, employee);
    return st.open() > 0 ? st.rowAt(0) : RowValues();
}

RowValues Recorder::serviceBefore(const QString& operation, const QString& employee) {
    RowValues before;
    if (!m_db.isOpen() || employee.isEmpty())
        return before;
    try {
        before = employeeState(m_db, employee);
        KordonixDB::Statement st(m_db);
        if (operation == u"AddAccessLevelsToEmployeeWithPeriod"_s) {
            st.sql(u"SELECT AcsAccessLevelId, ExpirationDateTime FROM EmployeeAcsAccessLevel "
                   "WHERE EmployeeId = :Id"_s)
                .guid(u"Id"_s, employee);
            for (int r = 0, n = st.open(); r < n; ++r)
                before += st.rowAt(r);
        }
    } catch (const KordonixDB::DatabaseError&) {
        before.clear(); // recorded without: not undoable
    }
    return before;
}

qint64 Recorder::calling(const QString& operation, const QByteArray& body) {
    const ServiceCall call = readServiceCall(operation, body);
    QStringList employees = call.employees;
    if (employees.isEmpty())
        employees.append(QString()); // a creation: the answer names the employee
    const qint64 id = m_seq + 1;
    QList<qint64>& seqs = m_callSeqs[id];
    for (const QString& e : employees) {
        Change c;
        c.seq = ++m_seq;
        c.kind = ChangeKind::Service;
        c.table = operation;
        c.employee = e.isEmpty() ? QString() : KordonixDB::bracedId(e);
        c.before = serviceBefore(operation, e);
        c.after = call.after;
        c.complete = !c.before.isEmpty();
        if (seqs.isEmpty())
            c.sent = body; // once per call
        seqs.append(c.seq);
        m_intake.change(c);
    }
    m_intake.flush();
    return id;
}

void Recorder::answered(qint64 call, const QByteArray& answer, const QString& failure,
                        bool unknown) {
    for (const qint64 seq : m_callSeqs.take(call))
        m_intake.answered(seq, answer, failure, unknown);
}

bool Recorder::end() {
    if (m_ended || !m_intake.isOpen())
        return m_problem.isEmpty();
    m_ended = true;
    m_intake.close(); // its last bytes reach the folder too
    const bool folded = m_folder && m_folder->finish();
    if (!folded) {
        m_problem = m_folder ? m_folder->problem() : m_store.errorText();
        return false; // the intake stays for the next open to fold
    }
    // The employees no stored EMPLOYEE row named: their number and name from the database.
    QSet<QString> named;
    for (const Person& p : m_folder->people())
        named.insert(p.employee);
    QList<Person> people;
    if (m_db.isOpen()) {
        KordonixDB::Statement st(m_db);
        for (const QString& e : m_folder->employees()) {
            if (named.contains(e))
                continue;
            try {
                st.sql(u"SELECT TableNumber, LastName, FirstName, SecondName FROM EMPLOYEE "
                       "WHERE _id = :Id"_s)
                    .guid(u"Id"_s, e);
                if (st.open() > 0)
                    people.append(personOf(e, st.rowAt(0)));
            } catch (const KordonixDB::DatabaseError&) {
                break;
            }
        }
    }
    QList<Change> none;
    if (!people.isEmpty() && !m_store.addChanges(m_run, none, people))
        m_problem = m_store.errorText();
    QFile::remove(m_store.intakePath(m_run));
    m_lock->unlock();
    return true;
}

} // namespace Journal
