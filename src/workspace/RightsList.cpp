#include "workspace/RightsList.h"

#include "shell/DayLogFile.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

QString RightsList::headerText(int column) {
    static const QString texts[ColumnCount] = {u"Фамилия"_s,   u"Имя"_s,       u"Отчество"_s,
                                               u"Таб. ном."_s, u"Доп. поле"_s, u"Должность"_s,
                                               u"ID_KX"_s,     u"Удал."_s};
    return column >= 0 && column < ColumnCount ? texts[column] : QString();
}

QString RightsList::cellText(const RightsEntry& e, int column) {
    switch (column) {
    case LastNameColumn:
        return e.lastName;
    case FirstNameColumn:
        return e.firstName;
    case PatronymicColumn:
        return e.patronymic;
    case TabNumberColumn:
        return e.tabNumber;
    case AdditionalFieldColumn:
        return e.additionalField;
    case PositionColumn:
        return e.position;
    case IdColumn:
        return e.id;
    case RemovedColumn:
        return e.removed;
    default:
        return {};
    }
}

// No signal is sent here. The returned index goes into RightsEntry::group and holds until
// clearEntries().
int RightsList::addGroup(const QString& header) {
    m_groups.append(header);
    return int(m_groups.size()) - 1;
}

void RightsList::addEntry(RightsEntry entry) {
    m_entries.append(std::move(entry));
    const int i = int(m_entries.size()) - 1;
    Q_EMIT entriesAppended(i, i);
}

void RightsList::setMarked(int entry, bool marked) {
    if (entry < 0 || entry >= m_entries.size() || m_entries[entry].marked == marked)
        return;
    m_entries[entry].marked = marked;
    Q_EMIT entriesChanged(entry, entry);
}

void RightsList::markAll() {
    for (RightsEntry& e : m_entries)
        e.marked = true;
    // An empty list would announce the range 0 to -1, so it announces nothing.
    if (!m_entries.isEmpty())
        Q_EMIT entriesChanged(0, int(m_entries.size()) - 1);
}

void RightsList::clearMarks() {
    for (RightsEntry& e : m_entries)
        e.marked = false;
    if (!m_entries.isEmpty())
        Q_EMIT entriesChanged(0, int(m_entries.size()) - 1);
}

// Value and mark change together under one signal; the entry then no longer counts in
// markedCount().
void RightsList::setAdditionalFieldWritten(int entry, const QString& value) {
    if (entry < 0 || entry >= m_entries.size())
        return;
    m_entries[entry].additionalField = value;
    m_entries[entry].marked = false;
    Q_EMIT entriesChanged(entry, entry);
}

// The groups go too, since entries index into them. The listed identifiers stay until
// clearListed().
void RightsList::clearEntries() {
    m_entries.clear();
    m_groups.clear();
    Q_EMIT entriesReset();
}

void RightsList::setLevels(const KordonixDB::TListAccessLevelData& levels) {
    m_levels = levels;
    // One tick per level, at the same position; setTicked() takes its bounds from this list.
    m_ticked = QList<bool>(levels.size(), false);
    Q_EMIT levelsReset();
}

void RightsList::setTicked(int level, bool ticked) {
    if (level < 0 || level >= m_ticked.size() || m_ticked[level] == ticked)
        return;
    m_ticked[level] = ticked;
    Q_EMIT levelsChanged();
}

void RightsList::clearLevels() {
    m_levels.clear();
    m_ticked.clear();
    Q_EMIT levelsReset();
}

QStringList RightsList::tickedIds() const {
    QStringList ids;
    for (qsizetype i = 0; i < m_levels.size(); ++i)
        if (m_ticked.value(i, false))
            ids.append(m_levels[i].Sid);
    return ids;
}

void RightsList::setComment(const QString& text) {
    if (m_comment == text)
        return;
    m_comment = text;
    Q_EMIT fieldsChanged();
}

void RightsList::setValueText(const QString& text) {
    if (m_valueText == text)
        return;
    m_valueText = text;
    Q_EMIT fieldsChanged();
}

// With an earliest moment of 10:00, a value of 09:00 is stored as 10:00. Until resetEndDate() has
// set a valid earliest moment there is no lower bound.
void RightsList::setEndDate(const QDateTime& value) {
    const QDateTime v =
        m_earliestEndDate.isValid() && value < m_earliestEndDate ? m_earliestEndDate : value;
    if (m_endDate == v)
        return;
    m_endDate = v;
    Q_EMIT fieldsChanged();
}

void RightsList::setEndDateOn(bool on) {
    if (m_endDateOn == on)
        return;
    m_endDateOn = on;
    Q_EMIT fieldsChanged();
}

// Assigns the fields directly, so the limit left from the previous showing plays no part, and one
// signal covers all three.
void RightsList::resetEndDate(const QDateTime& now) {
    m_earliestEndDate = now;
    m_endDate = QDateTime(now.date(), QTime(23, 59, 59));
    m_endDateOn = false;
    Q_EMIT fieldsChanged();
}

void RightsList::log(const QString& line) {
    m_log.append(line);
    if (m_dayLog) {
        m_dayLog->append(line);
        m_logSaved = int(m_log.size());
    }
    Q_EMIT logLineAdded(line);
}

void RightsList::clearLog() {
    // m_logSaved counts lines from the top of the box. With five lines and three saved, the last
    // two move to m_clearedUnsaved, after those left by earlier clearings; the count then restarts
    // at 0 for the empty box.
    m_clearedUnsaved += m_log.mid(m_logSaved);
    m_log.clear();
    m_logSaved = 0;
    Q_EMIT logCleared();
}

int RightsList::markedCount() const {
    return int(std::count_if(m_entries.cbegin(), m_entries.cend(),
                             [](const RightsEntry& e) { return e.marked; }));
}

// Emits even when both numbers are unchanged, unlike setPassRunning().
void RightsList::setProgress(int value, int maximum) {
    m_progressValue = value;
    m_progressMaximum = maximum;
    Q_EMIT progressChanged(value, maximum);
}

void RightsList::setPassRunning(bool running) {
    if (m_running == running)
        return;
    m_running = running;
    Q_EMIT passRunningChanged(running);
}
