/*
 * Holds the list of target fields, where an entry's position is the index that the mapping and the
 * settings store. Construction and reset start from the shared fixed list, and add appends after
 * it, so fixed indexes stay the same whatever is added.
 */
#include "source/FieldCatalogue.h"

FieldCatalogue::FieldCatalogue() {
    reset();
}

const QStringList& FieldCatalogue::fixedEntries() {
    // Built once on the first call; the returned reference stays valid for the rest of the
    // program.
    static const QStringList entries = [] {
        QStringList l;
        // The order must match the Fixed enum and the length kFixedCount: "Табельный номер" stands
        // at 9, as TabNumber does. A text inserted in the middle would shift the meaning of stored
        // indexes.
        for (const char16_t* t : {u"Не задано",
                                  u"Фамилия",
                                  u"Имя",
                                  u"Отчество",
                                  u"ФИО",
                                  u"Адрес прожив.",
                                  u"Должность",
                                  u"Группа\\Путь",
                                  u"Комментарий",
                                  u"Табельный номер",
                                  u"Ключ 1",
                                  u"Начало 1",
                                  u"Конец 1",
                                  u"SiteCod 1",
                                  u"Комментарий 1",
                                  u"Ключ 2",
                                  u"Начало 2",
                                  u"Конец 2",
                                  u"SiteCod 2",
                                  u"Комментарий 2",
                                  u"Номер тел.",
                                  u"Email",
                                  u"Признак блокировки",
                                  u"Рабочий график",
                                  u"Уровень доступа сотр.",
                                  u"Id сотрудника",
                                  u"Авто имя",
                                  u"Авто гос. номер",
                                  u"Авто марка",
                                  u"Авто цвет",
                                  u"Авто коментарий",
                                  u"Удаление по дате",
                                  u"ID группы SAP",
                                  u"ID родительской группы SAP"})
            l.append(QString::fromUtf16(t));
        return l;
    }();
    return entries;
}

void FieldCatalogue::reset() {
    // The list is implicitly shared, so a later append detaches this copy and leaves the static
    // one unchanged.
    m_entries = fixedEntries();
}

// The first entry added after a reset gets index 34. Equal texts are accepted, but indexOf then
// finds only the first of them.
int FieldCatalogue::add(const QString& text) {
    m_entries.append(text);
    return int(m_entries.size()) - 1;
}

// An index out of range gives a null string, which ColumnMapping::restore uses to leave a cell
// empty.
QString FieldCatalogue::text(int index) const {
    return index >= 0 && index < m_entries.size() ? m_entries[index] : QString();
}

int FieldCatalogue::indexOf(const QString& text) const {
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
