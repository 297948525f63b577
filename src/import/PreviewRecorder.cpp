#include "import/PreviewRecorder.h"

#include "import/ImportContext.h"

#include <QScopeGuard>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace {

struct RoutineAction {
    const char16_t* routine;
    const char16_t* action;
};

// clang-format off
constexpr RoutineAction kActions[] = {
    {u"InsertEmployee", u"создание сотрудника"},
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

// The fields an UPDATE of EMPLOYEE sets, in the operator's words.
QString employeeUpdate(const QString& text) {
    QStringList parts;
    if (text.contains(u"LastName"_s))
        parts << u"ФИО"_s;
    if (text.contains(u"SET Comment"_s))
        parts << u"комментарий"_s;
    if (text.contains(u"SET EmployeePositionID"_s))
        parts << u"должность"_s;
    if (text.contains(u"SET EmployeeGroupID"_s))
        parts << u"группа"_s;
    if (text.contains(u"SET PinCode"_s))
        parts << u"PIN"_s;
    return u"синхронизация: "_s + (parts.isEmpty() ? u"данные"_s : parts.join(u", "_s));
}

} // namespace

void PreviewRecorder::beginRow(int row) {
    m_rows.append(Row{row, {}, {}, {}, {}, {}, {}});
    m_inRow = true;
    m_baseStationCreate = false;
}

void PreviewRecorder::endRow(const ImportContext& ctx, const ImportCounters& before) {
    if (!m_inRow)
        return;
    Row& r = m_rows.last();
    r.outcome = outcomeOf(ctx, before);
    r.reason = ctx.rowRefusal;
    const auto done = qScopeGuard([this] { m_inRow = false; });
    const QString tab = ctx.tabColumn() ? ctx.record.TabNumber.trimmed() : QString();
    if (tab.isEmpty())
        return;
    if (const auto earlier = m_createdTabNumbers.constFind(tab);
        earlier != m_createdTabNumbers.cend()) {
        // Only recorded, never written: the run finds that employee here instead.
        inexact(u"сотрудник с табельным номером "_s + tab + u" создается строкой "_s +
                QString::number(*earlier) + u": при переносе эта строка найдет его"_s);
    } else if (r.outcome == kCreated) {
        m_createdTabNumbers.insert(tab, r.row);
    }
}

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

QString PreviewRecorder::actionOf(const KordonixDB::RecordedWrite& w) {
    if (w.affected <= 0)
        return {};
    if (w.routine == u"UpdateEmployee"_s)
        return employeeUpdate(w.text);
    for (const RoutineAction& a : kActions)
        if (w.routine == QStringView(a.routine))
            return QString::fromUtf16(a.action);
    return w.routine;
}

void PreviewRecorder::recorded(const KordonixDB::RecordedWrite& write) {
    Row& r = current();
    r.statements.append(write.text);
    const QString action = actionOf(write);
    if (action.isEmpty())
        return;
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
    if (!r.inexact.contains(why))
        r.inexact += r.inexact.isEmpty() ? why : u"; "_s + why;
}

QMap<QString, int> PreviewRecorder::counts() const {
    QMap<QString, int> out;
    for (const Row& r : m_rows)
        ++out[r.outcome];
    return out;
}
