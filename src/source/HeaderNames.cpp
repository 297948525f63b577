/*
 * Recognises fixed catalogue entries by the header texts that exported tables commonly carry. A
 * lookup brings the header to a normalized form and searches an index built once from the
 * catalogue's own texts and the table of common names. normalized is also the comparison rule
 * ColumnHeaders uses, so changing it affects how saved mappings follow their columns.
 */
#include "source/HeaderNames.h"

#include "source/FieldCatalogue.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace HeaderNames {

namespace {

// Several headers may lead to one entry; a new synonym needs only a new row in the table.
struct CommonName {
    const char16_t* header;
    FieldCatalogue::Fixed entry;
};

using F = FieldCatalogue;

// clang-format off
constexpr CommonName kCommonNames[] = {
    {u"Фамилия",                F::LastName},
    {u"Имя",                    F::FirstName},
    {u"Отчество",               F::MiddleName},
    {u"ФИО",                    F::FullName},
    {u"Ф.И.О.",                 F::FullName},
    {u"Ф. И. О.",               F::FullName},
    {u"Сотрудник",              F::FullName},
    {u"Адрес",                  F::Address},
    {u"Адрес проживания",       F::Address},
    {u"Должность",              F::Position},
    {u"Подразделение",          F::GroupPath},
    {u"Отдел",                  F::GroupPath},
    {u"Группа",                 F::GroupPath},
    {u"Комментарий",            F::Comment},
    {u"Примечание",             F::Comment},
    {u"Табельный номер",        F::TabNumber},
    {u"Табельный №",            F::TabNumber},
    {u"Таб. №",                 F::TabNumber},
    {u"Таб.№",                  F::TabNumber},
    {u"Таб. номер",             F::TabNumber},
    {u"Таб.номер",              F::TabNumber},
    {u"Табель",                 F::TabNumber},
    {u"Номер карты",            F::Key1},
    {u"Карта",                  F::Key1},
    {u"Пропуск",                F::Key1},
    {u"Номер пропуска",         F::Key1},
    {u"Дата начала",            F::Key1Start},
    {u"Дата окончания",         F::Key1End},
    {u"Телефон",                F::Phone},
    {u"Номер телефона",         F::Phone},
    {u"E-mail",                 F::Email},
    {u"Email",                  F::Email},
    {u"Эл. почта",              F::Email},
    {u"Электронная почта",      F::Email},
    {u"График",                 F::WorkSchedule},
    {u"График работы",          F::WorkSchedule},
    {u"Уровень доступа",        F::AccessLevel},
};
// clang-format on

QHash<QString, int> buildIndex() {
    QHash<QString, int> index;
    // The catalogue's own texts first: they win over a common name of the same text.
    const QStringList& fixed = FieldCatalogue::fixedEntries();
    // Starts at 1, so a column headed "Не задано" is not taken for a target.
    for (int e = 1; e < FieldCatalogue::kFixedCount && e < fixed.size(); ++e)
        index.insert(normalized(fixed[e]), e);
    for (const CommonName& n : kCommonNames) {
        const QString key = normalized(QString::fromUtf16(n.header));
        // insert would replace an existing value, hence the check: "Email" is already present from
        // the catalogue, while "E-mail" is new and gets added.
        if (!index.contains(key))
            index.insert(key, n.entry);
    }
    return index;
}

} // namespace

// Only the outer blanks go; inner blanks and dots count, which is why "Ф.И.О." and "Ф. И. О." have
// separate rows. Lower-casing comes first so that a capital "Ё" is replaced too.
QString normalized(const QString& header) {
    QString t = header.trimmed().toLower();
    t.replace(u'ё', u'е');
    return t;
}

int fixedEntryFor(const QString& header) {
    static const QHash<QString, int> index = buildIndex();
    const QString key = normalized(header);
    // 0 stands for "no entry" and cannot clash with a match, because the index holds values from 1
    // up.
    return key.isEmpty() ? 0 : index.value(key, 0);
}

} // namespace HeaderNames
