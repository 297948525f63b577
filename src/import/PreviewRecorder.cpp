#include "import/PreviewRecorder.h"

#include "import/ImportContext.h"

#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace {

// In kActions the first field must equal the whole routine name; in kTableActions it is compared
// with the start of the statement text.
struct RoutineAction {
    const char16_t* routine;
    const char16_t* action;
};

// clang-format off
constexpr RoutineAction kActions[] = {
    {u"InsertEmployee", u"создание сотрудника"},
    {u"InsertEmployeeIfNumberAbsent", u"создание сотрудника"},
    {u"InsertKeyAndAssignment", u"назначение ключа"},
    {u"InsertEmployeeGroupIfAbsent", u"создание группы"},
    {u"AssignKeyDirect", u"назначение ключа"},
    {u"UpdateKeyPeriod", u"срок действия ключа"},
    {u"InsertEmployeeWorkSchedule", u"график работы сотрудника"},
    {u"InsertEmployeeAccessLevel", u"уровень доступа сотрудника"},
    {u"InsertEmployeeGroup", u"создание группы"},
    {u"EnsureGroupPath", u"создание группы"},
    {u"FindOrCreateWorkSchedule", u"создание графика работы"},
    {u"InsertAccessLevel", u"создание уровня доступа"},
    {u"FindOrCreatePosition", u"создание должности"},
    {u"SetGroupParent", u"перенос группы"},
    {u"ResetGroupInheritance", u"наследование графиков и зон группы"},
    {u"SaveAdditionalFieldValue", u"доп. поле"},
    {u"SavePhone", u"телефон"},
    {u"SaveEmail", u"e-mail"},
    {u"SavePhotoFromStream", u"фото"},
    {u"SavePhotoFromFile", u"фото"},
    {u"SavePhotoBase64", u"фото"},
    {u"FindOrCreateVehicle", u"создание машины"},
    {u"LinkVehicleToEmployee", u"привязка машины"},
    {u"WriteDbVariable", u"дата следующей очистки привязок"},
    {u"ClearVehicleLinks", u"очистка привязок машин"},
};
// clang-format on

// Routines that write several tables: what they write is named by the table inserted into.
// clang-format off
constexpr RoutineAction kTableActions[] = {
    {u"INSERT INTO EmployeePosition", u"создание должности"},
    {u"INSERT INTO WorkSchedules", u"создание графика работы"},
    {u"INSERT INTO AcsAccessLevel", u"создание уровня доступа"},
    {u"INSERT INTO EmployeeWorkSchedule", u"график работы сотрудника"},
    {u"INSERT INTO EmployeeAcsAccessLevel", u"уровень доступа сотрудника"},
};
// clang-format on

// The fields an UPDATE of EMPLOYEE sets, in the operator's words: one column per statement
// ("SET Comment = …") or the changed columns together ("SET LastName = …, Comment = …").
QString employeeUpdate(const QString& text) {
    // The condition is cut off so that a column named only after WHERE is not reported as changed.
    const QString sets = text.section(u" WHERE "_s, 0, 0);
    // The text before the name and the space after it keep longer column names from matching. "SET
    // LastName = …, Comment = … WHERE …" finds Comment after the comma and gives "синхронизация:
    // ФИО, комментарий".
    const auto setsColumn = [&](const QString& column) {
        return sets.contains(u"SET "_s + column + u' ') || sets.contains(u", "_s + column + u' ');
    };
    QStringList parts;
    if (sets.contains(u"LastName"_s))
        parts << u"ФИО"_s;
    if (setsColumn(u"Comment"_s))
        parts << u"комментарий"_s;
    if (setsColumn(u"EmployeePositionID"_s))
        parts << u"должность"_s;
    if (setsColumn(u"EmployeeGroupID"_s))
        parts << u"группа"_s;
    if (setsColumn(u"PinCode"_s))
        parts << u"PIN"_s;
    return u"синхронизация: "_s + (parts.isEmpty() ? u"данные"_s : parts.join(u", "_s));
}

} // namespace

void PreviewRecorder::beginRow(int row) {
    Row r;
    r.row = row;
    m_rows.append(r);
    m_inRow = true;
    m_baseStationCreate = false;
}

void PreviewRecorder::endRow(const ImportContext& ctx, const ImportCounters& before) {
    if (!m_inRow)
        return;
    Row& r = m_rows.last();
    r.outcome = outcomeOf(ctx, before);
    r.reason = ctx.rowRefusal;
    r.number = RowReader::trim(ctx.cells[FieldCatalogue::TabNumber]);
    r.name = RowReader::readNames(ctx.cells, ctx.record).joined();
    m_inRow = false;
}

// The order of the tests is the priority. A refusal wins even if something was already created;
// with created going from 4 to 5 the row is a creation, even if synchronised rose as well.
QString PreviewRecorder::outcomeOf(const ImportContext& ctx, const ImportCounters& before) {
    const ImportCounters& n = ctx.counters;
    if (!ctx.rowRefusal.isEmpty())
        return kFailed;
    if (n.created > before.created)
        return kCreated;
    if (n.synchronised > before.synchronised)
        return kSynchronised;
    if (n.vehiclesCreated > before.vehiclesCreated || n.vehiclesLinked > before.vehiclesLinked)
        return kVehicle;
    if (!ctx.record.Sid.isEmpty())
        return kRecognised;
    return kNothing;
}

// Tests run from the specific to the general: employee updates are described by their columns,
// then the routine name is looked up, then the table inserted into. A routine found in neither
// table is shown under its own name, so a new one still appears in the preview.
QString PreviewRecorder::actionOf(const KordonixDB::RecordedWrite& w) {
    if (w.affected <= 0)
        return {};
    if (w.routine == u"UpdateEmployee"_s || w.routine == u"UpdateEmployeeColumns"_s)
        return employeeUpdate(w.text);
    for (const RoutineAction& a : kActions)
        if (w.routine == QStringView(a.routine))
            return QString::fromUtf16(a.action);
    for (const RoutineAction& a : kTableActions)
        if (w.text.startsWith(QStringView(a.routine)))
            return QString::fromUtf16(a.action);
    return w.routine;
}

void PreviewRecorder::recorded(const KordonixDB::RecordedWrite& write) {
    Row& r = current();
    // The statement is kept even when it affects nothing and so adds no action.
    r.statements.append(write.text);
    const QString action = actionOf(write);
    if (action.isEmpty())
        return;
    // Only neighbouring repeats are merged: A, A, B, A becomes A, B, A.
    if (r.actions.isEmpty() || r.actions.last() != action)
        r.actions.append(action);
}

QString PreviewRecorder::serviceCall(const QString& operation) {
    if (operation == u"AddAcsEmployee"_s) {
        note(u"создание сотрудника через сервис"_s);
        m_baseStationCreate = true;
        inexact(u"PIN и номер ключа выбираются случайно при переносе"_s);
        return u"<ID>"_s + QUuid::createUuid().toString(QUuid::WithBraces).toUpper() + u"</ID>"_s;
    }
    if (operation == u"ForceAssignAcsKeyForEmployee"_s)
        note(u"назначение ключа через сервис"_s);
    else if (operation == u"SaveAcsEmployee"_s)
        note(u"изменение данных сотрудника через сервис"_s);
    else if (operation == u"MoveEmployeesToGroup"_s)
        note(u"перемещение в группу через сервис"_s);
    else
        note(operation);
    // After AddAcsEmployee the row already carries its own reason for being inexact, so later
    // calls in that row do not add the general one.
    if (!m_baseStationCreate)
        inexact(u"ответ сервиса при переносе может отличаться"_s);
    return {};
}

void PreviewRecorder::note(const QString& action) {
    current().actions.append(action);
}

void PreviewRecorder::message(const QString& line) {
    current().messages.append(line);
}

void PreviewRecorder::inexact(const QString& why) {
    Row& r = current();
    // Each reason is kept once, because rows often make several service calls with the same one;
    // different reasons are joined with "; ".
    if (!r.inexact.contains(why))
        r.inexact += r.inexact.isEmpty() ? why : u"; "_s + why;
}

QMap<QString, int> PreviewRecorder::counts() const {
    QMap<QString, int> out;
    for (const Row& r : m_rows)
        ++out[r.outcome];
    return out;
}
