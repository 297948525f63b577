#include "import/BaseStation.h"

#include "KordonixDB/Contacts.h"
#include "KordonixDB/Conversions.h"
#include "KordonixDB/Employees.h"
#include "KordonixDB/Utilities.h"
#include "import/BaseStationCalls.h"
#include "import/ImportContext.h"
#include "import/PendingNotes.h"
#include "import/RowErrors.h"
#include "import/RowExtras.h"
#include "service/SecurityHeader.h"
#include "service/ServiceError.h"
#include "workspace/Workspace.h"

#include <QRandomGenerator>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;
namespace DB = KordonixDB;

namespace BaseStation {

namespace {

std::function<int(int)>& randomSource() {
    static std::function<int(int)> s;
    return s;
}

int uniform(int count) {
    return randomSource() ? randomSource()(count) : int(QRandomGenerator::global()->bounded(count));
}

// Draws until `taken` says no; a database that calls every value taken is an error of
// the row rather than an endless loop.
template <class Taken> int draw(int lowest, int highest, Taken taken) {
    for (int attempt = 0; attempt < 100000; ++attempt) {
        const int v = lowest + uniform(highest - lowest + 1);
        if (!taken(v))
            return v;
    }
    throw NoFreeValueError(u"no free generated value"_s);
}

} // namespace

void setRandomSource(std::function<int(int)> source) {
    randomSource() = std::move(source);
}

int drawPin(const EmployeeLookups& lookups) {
    return draw(kPinLowest, kPinHighest,
                [&lookups](int pin) { return lookups.pins.contains(QString::number(pin)); });
}

int drawKeyNumber(const EmployeeLookups& lookups) {
    return draw(kKeyLowest, kKeyHighest,
                [&lookups](int key) { return lookups.keyInForce(QString::number(key)); });
}

namespace {

// A key date from the row: its date at midnight, in UTC or local time; none when the
// text is empty or does not parse.
std::optional<QDateTime> rowDate(const QString& text, const QString& format, Qt::TimeSpec spec) {
    QDate d;
    if (text.isEmpty() || !DB::TryParseDateByFormat(text, format, d))
        return std::nullopt;
    return QDateTime(d, QTime(0, 0), spec);
}

std::optional<QDateTime> wireDate(const DataContract& c, const QString& member) {
    const std::optional<QString> v = c.value(member);
    if (!v)
        return std::nullopt;
    QDateTime t = QDateTime::fromString(v->trimmed(), Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(v->trimmed(), Qt::ISODate);
    return t;
}

void copyMember(DataContract& to, const DataContract& from, const QString& member) {
    if (from.hasValue(member))
        to.set(member, from.text(member));
    else if (from.presence(member) == Presence::Nil)
        to.setNil(member);
}

void setDate(DataContract& data, const QString& member, const std::optional<QDateTime>& t) {
    if (t)
        data.set(member, serviceDateTime(*t));
    else
        data.setNil(member);
}

QString positionId(const DataContract& employee) {
    const DataContract* position = employee.nested(u"Position"_s);
    return position ? position->text(u"ID"_s) : QString();
}

// The row's comment follows the employee's on a line of its own, once: a comment that
// already ends with that line is kept as it is, so repeated runs of one file change nothing.
QString withRowComment(const QString& current, const QString& row) {
    if (current.isEmpty())
        return row;
    if (row.isEmpty())
        return current;
    const QString kept = RowReader::trim(current);
    if (kept == row || kept.endsWith(u'\n' + row))
        return current;
    return current + u'\n' + row;
}

// The existing-employee path; a ServiceError of any call ends it.
void correctExisting(ImportContext& ctx, RowState& row, const QString& id) {
    Workspace& ws = ctx.ws;
    const DB::TUserData& u = ctx.record;
    bool changed = false;

    const std::unique_ptr<AcsEmployeeFull> current = network(ws).GetAcsEmployee(id);
    if (!current)
        throw ServiceError(u"no employee "_s + id);
    const QString currentId = current->text(u"ID"_s);

    AcsEmployeeSaveData data;
    copyMember(data, *current, u"PINCode"_s);
    data.set(u"LastName"_s, u.LASTNAME);
    data.set(u"FirstName"_s, u.FIRSTNAME);
    data.set(u"SecondName"_s, u.MIDDLENAME);
    const QString oldComment = current->text(u"Comment"_s);
    const QString comment = withRowComment(oldComment, RowReader::trim(u.EmpComment));
    data.set(u"Comment"_s, comment);
    if (!u.PositionId.isEmpty())
        data.set(u"EmployeePositionID"_s, u.PositionId);

    // A row without a position leaves the position out of the comparison: it sends none.
    const bool same =
        !DB::XSStringDiffers(u.LASTNAME, current->value(u"LastName"_s)) &&
        !DB::XSStringDiffers(u.FIRSTNAME, current->value(u"FirstName"_s)) &&
        !DB::XSStringDiffers(u.MIDDLENAME, current->value(u"SecondName"_s)) &&
        comment == oldComment &&
        (u.PositionId.isEmpty() || !DB::TextDiffers(u.PositionId, positionId(*current)));
    if (!same) {
        configuration(ws).SaveAcsEmployee(currentId, &data);
        changed = true;
    }

    if (DB::TextDiffers(u.Groupid, current->text(u"EmployeeGroupID"_s))) {
        ctx.employeeIds = QStringList{currentId};
        configuration(ws).MoveEmployeesToGroup(u.Groupid, ctx.employeeIds);
        changed = true;
    }

    const auto keys = network(ws).GetAcsKeysForEmployee(id);
    const AcsKeyInfo* slot1 = nullptr;
    if (keys) {
        for (const auto& k : *keys) {
            if (k && k->text(u"IndexNumber"_s).trimmed() == u"1"_s) {
                slot1 = static_cast<const AcsKeyInfo*>(k.get());
                break;
            }
        }
    }
    if (slot1) {
        AcsKeySaveData key;
        for (const QString& m : {u"Description"_s, u"StartDate"_s, u"EndDate"_s, u"KeyNumber"_s})
            copyMember(key, *slot1, m);
        std::optional<QDateTime> start = wireDate(*slot1, u"StartDate"_s);
        std::optional<QDateTime> end = wireDate(*slot1, u"EndDate"_s);
        const std::optional<QDateTime> oldStart = start, oldEnd = end;
        if (u.KeyStartInd >= 0) {
            start = rowDate(u.KeyStart, u.DateFormat, Qt::UTC);
            setDate(key, u"StartDate"_s, start);
        }
        if (u.KeyEndInd >= 0) {
            end = rowDate(u.KeyEnd, u.DateFormat, Qt::UTC);
            setDate(key, u"EndDate"_s, end);
        }
        if (DB::XSDateTimeDiffers(start, oldStart) || DB::XSDateTimeDiffers(end, oldEnd)) {
            configuration(ws).ForceAssignAcsKeyForEmployee(currentId, 1, &key, false);
            changed = true;
        }
    }
    if (changed)
        ++row.report.counted.synchronised;
}

// The service got no answer through: the file is not done, so the next run retries it.
void serviceUnreachable(RowState& row) {
    row.report.critical = true;
}

// AddAcsEmployee gave no id: the service may have created the employee all the same.
// The PIN code was drawn as one that nobody held, so an employee holding it now is the
// one just created. Its braced id, or empty when there is none.
QString createdDespiteNoAnswer(ImportContext& ctx, RowState& row, const QString& pin) {
    DB::TListUserData found;
    if (DB::SelectEmployees(ctx.ws.db, {}, {}, {}, {}, pin, found) != 1)
        return {};
    row.report.log(u"Нет ответа сервера KX на создание сотрудника "_s + ctx.fullName() +
                   u", сотрудник найден в БД по PIN-коду "_s + pin);
    // The service took the call: the key assignment that follows is tried.
    ctx.ws.service.clearOutage();
    return found.first().Sid;
}

StepOutcome createNew(ImportContext& ctx, RowState& row, const QString& phoneCell) {
    Workspace& ws = ctx.ws;
    const DB::TUserData& u = ctx.record;

    AcsEmployeeSaveData data;
    data.set(u"LastName"_s, u.LASTNAME);
    data.set(u"FirstName"_s, u.FIRSTNAME);
    data.set(u"SecondName"_s, u.MIDDLENAME);
    data.set(u"Comment"_s, u.EmpComment);
    if (!u.PositionId.isEmpty())
        data.set(u"EmployeePositionID"_s, u.PositionId);
    const QString pin = QString::number(drawPin(ctx.lookups));
    ctx.lookups.pins.insert(pin); // taken from now on, whatever the service answers
    data.set(u"PINCode"_s, pin);

    // The outcome is known only from an answer with the new id. Anything else (no answer,
    // a time-out, a reply cut short or unreadable, a refusal of a request the service may
    // have taken once already) is settled by reading: the PIN code finds the person.
    // A service found unreachable earlier in the run is not called again: nothing to note.
    if (ws.service.unreachable()) {
        serviceUnreachable(row);
        return StepOutcome::refused(u"Ошибка создания сотрудника "_s + ctx.fullName() +
                                    u" , проверьте подключение к серверу KX"_s);
    }
    // Kept until the row's phone and key are done: a kill at any moment leaves the next
    // run a note to settle instead of a person to create again.
    PendingNotes::Note note;
    note.pin = pin;
    note.phone = phoneCell;
    note.fullName = ctx.fullName();
    note.dataFile = ws.state.FilePath;
    note.row = ctx.row;
    QString noteError;
    if (!ctx.preview && !PendingNotes::write(note, &noteError)) {
        serviceUnreachable(row);
        return StepOutcome::refused(u"Запись о создании сотрудника "_s + ctx.fullName() +
                                    u" не сохранена ("_s + noteError + u"), сотрудник не создан"_s);
    }

    QString id;
    bool answered = false; // a well-formed answer or a fault: not a lost line
    try {
        if (const auto created = configuration(ws).AddAcsEmployee(u.Groupid, &data))
            id = created->text(u"ID"_s);
        answered = true;
    } catch (const ServiceFaultError&) {
        answered = true;
    } catch (const ServiceError&) {
        // no answer, or none that reads
    }
    if (id.isEmpty())
        id = createdDespiteNoAnswer(ctx, row, pin);
    if (id.isEmpty()) {
        // The service may still hold a creation the run cannot see: the file is not done,
        // and the note stays for the next run to settle.
        if (!answered)
            serviceUnreachable(row);
        else
            PendingNotes::remove(note);
        return StepOutcome::refused(u"Ошибка создания сотрудника "_s + ctx.fullName() +
                                    u" , проверьте подключение к серверу KX"_s);
    }

    ctx.lookups.liveEmployees.insert(DB::bracedId(id));
    const StepOutcome phone = RowExtras::savePhone(ctx, id, phoneCell, true);
    if (phone.endsRow)
        return phone;

    AcsKeySaveData key;
    const int keyNumber = drawKeyNumber(ctx.lookups);
    ctx.lookups.noteKeyInForce(QString::number(keyNumber), id, 1);
    key.setInt(u"KeyNumber"_s, keyNumber);
    if (const auto start = rowDate(u.KeyStart, u.DateFormat, Qt::LocalTime))
        key.set(u"StartDate"_s, serviceDateTime(*start));
    if (const auto end = rowDate(u.KeyEnd, u.DateFormat, Qt::LocalTime))
        key.set(u"EndDate"_s, serviceDateTime(*end));
    StepOutcome outcome = StepOutcome::done();
    try {
        configuration(ws).ForceAssignAcsKeyForEmployee(id, 1, &key, false);
        PendingNotes::remove(note);
    } catch (const ServiceTransportError&) {
        row.report.log(u"Ошибка присвоения ключа для сотрудника "_s + ctx.fullName());
        serviceUnreachable(row);
        // The next run assigns this key, if the person still has none.
        note.kind = PendingNotes::Note::Kind::Key;
        note.employeeId = DB::bracedId(id);
        note.keyNumber = QString::number(keyNumber);
        note.start = key.text(u"StartDate"_s);
        note.end = key.text(u"EndDate"_s);
        if (!ctx.preview)
            PendingNotes::write(note);
    } catch (const ServiceError&) {
        PendingNotes::remove(note);
        outcome =
            StepOutcome::refused(u"Ошибка присвоения ключа для сотрудника "_s + ctx.fullName());
    }
    ++row.report.counted.created;
    return outcome;
}

} // namespace

StepOutcome employeeByPhone(ImportContext& ctx, RowState& row) {
    const DB::TUserData& u = ctx.record;
    if (u.PhoneInd < 0)
        return StepOutcome::nothing();
    const QString phoneCell = ctx.cells[FieldCatalogue::Phone];
    if (phoneCell.isEmpty())
        return StepOutcome::nothing();

    const QString phone = DB::NormalizePhone(phoneCell);
    const DB::TPhoneNumber parts = DB::SplitPhone(phone);
    if (parts.Number.isEmpty()) {
        // Looked up by nothing, the row would create the same employee on every run.
        ++row.report.errorRows;
        return StepOutcome::refused(u"Телефон \""_s + phoneCell +
                                    u"\" не распознан, сотрудник не создан: "_s +
                                    ctx.fullName().simplified());
    }
    const QString found =
        ctx.lookups.employeeByPhone(parts.CountryCode, parts.CityCode, parts.Number);
    if (found.isEmpty())
        return createNew(ctx, row, phoneCell);

    row.report.log(u"Номер "_s + phone +
                   u" уже есть в БД, сотрудник не созданн, корректировка данных"_s);
    try {
        correctExisting(ctx, row, found);
    } catch (const ServiceTransportError&) {
        row.report.log(u"Ошибка изменения данных сотрудника "_s + ctx.fullName());
        serviceUnreachable(row);
    } catch (const ServiceError&) {
        return StepOutcome::refused(u"Ошибка изменения данных сотрудника "_s + ctx.fullName());
    }
    return StepOutcome::done();
}

} // namespace BaseStation
