#include "windows/RightsCommandPanel.h"

#include "windows/ClickableWidgets.h"
#include "workspace/RightsList.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

QPushButton* rightsButton(QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // In a QDialog push buttons are auto-default, and Enter pressed in a line edit could then
    // trigger one of these commands; both settings rule that out.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

RightsCommandPanel::RightsCommandPanel(RightsList& rights, QWidget* parent)
    : QWidget(parent), m_rights(rights) {
    logBox = new LogMemo(this);
    logBox->setObjectName(u"RightsLog"_s);
    logBox->setMinimumHeight(140);

    auto* levelsBox = new QGroupBox(u"Уровни доступа"_s, this);
    levelList = new QListWidget(levelsBox);
    levelList->setObjectName(u"AccessLevelList"_s);
    levelList->setMinimumHeight(120);
    loadLevels = rightsButton(levelsBox, u"BtnLoadLevels"_s, u"Получить список УД"_s);
    auto* levelsLayout = new QVBoxLayout(levelsBox);
    levelsLayout->addWidget(levelList, 1);
    levelsLayout->addWidget(loadLevels);

    comment = new LogMemo(this);
    comment->setObjectName(u"RightsComment"_s);
    comment->setReadOnly(false);
    comment->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    comment->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    comment->setFixedHeight(comment->fontMetrics().height() * 3 + 12);
    auto* commentLabel = new QLabel(u"Комментарий:"_s, this);
    commentLabel->setBuddy(comment);

    endDateOn = new QCheckBox(this);
    endDateOn->setObjectName(u"EndDateOn"_s);
    endDate = new QDateTimeEdit(this);
    endDate->setObjectName(u"EndDate"_s);
    endDate->setDisplayFormat(u"dd.MM.yyyy HH:mm:ss"_s);
    endDate->setCalendarPopup(true);
    auto* endRow = new QHBoxLayout;
    endRow->addWidget(endDateOn);
    endRow->addWidget(endDate, 1);

    assignLevels = rightsButton(this, u"BtnAssignLevels"_s, u"Присвоить УД"_s);
    removeSelectedLevels =
        rightsButton(this, u"BtnRemoveSelectedLevels"_s, u"Удалить выбранные УД"_s);
    removeAllLevels = rightsButton(this, u"BtnRemoveAllLevels"_s, u"Удалить все УД"_s);
    block = rightsButton(this, u"BtnBlock"_s, u"Заблокировать"_s);
    unblock = rightsButton(this, u"BtnUnblock"_s, u"Разблокировать"_s);
    removeEmployees = rightsButton(this, u"BtnRemoveEmployees"_s, u"Удалить выбранных"_s);
    changeField = rightsButton(this, u"BtnChangeAddField"_s, u"Изменить доп. поле"_s);
    value = new QLineEdit(this);
    value->setObjectName(u"AddFieldValue"_s);

    auto* levelCommands = new QHBoxLayout;
    levelCommands->addWidget(assignLevels);
    levelCommands->addWidget(removeSelectedLevels);
    levelCommands->addWidget(removeAllLevels);
    auto* employeeCommands = new QHBoxLayout;
    employeeCommands->addWidget(block);
    employeeCommands->addWidget(unblock);
    employeeCommands->addWidget(removeEmployees);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(logBox, 2);
    layout->addWidget(levelsBox, 3);
    layout->addWidget(commentLabel);
    layout->addWidget(comment);
    layout->addWidget(new QLabel(u"Окончание действия УД:"_s, this));
    layout->addLayout(endRow);
    layout->addLayout(levelCommands);
    layout->addLayout(employeeCommands);
    layout->addWidget(changeField);
    layout->addWidget(value);

    // While a pass runs, its lines reach the box in batches, when the pass lets events
    // through (at most every frame of its loop) and at its end, not one layout per line.
    connect(&rights, &RightsList::logLineAdded, logBox, [this](const QString& line) {
        if (!m_rights.passRunning()) {
            flushLog();
            logBox->appendPlainText(line);
            return;
        }
        m_pendingLog.append(line);
        if (m_pendingLog.size() == 1)
            QTimer::singleShot(0, logBox, [this] { flushLog(); });
    });
    connect(&rights, &RightsList::passRunningChanged, this, [this](bool) { flushLog(); });
    connect(&rights, &RightsList::logCleared, logBox, [this] {
        m_pendingLog.clear();
        logBox->clear();
    });
    connect(&rights, &RightsList::levelsReset, this, &RightsCommandPanel::reloadLevels);
    connect(&rights, &RightsList::levelsChanged, this, &RightsCommandPanel::refreshTicks);
    connect(&rights, &RightsList::fieldsChanged, this, &RightsCommandPanel::refreshFields);
    connect(levelList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!m_updating)
            m_rights.setTicked(levelList->row(item), item->checkState() == Qt::Checked);
    });
    connect(comment, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_updating)
            m_rights.setComment(comment->toPlainText());
    });
    connect(value, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_rights.setValueText(text); });
    connect(endDateOn, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_updating)
            m_rights.setEndDateOn(on);
    });
    connect(endDate, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& v) {
        if (!m_updating)
            m_rights.setEndDate(v);
    });

    for (const QString& line : rights.logLines())
        logBox->appendPlainText(line);
    reloadLevels();
    refreshFields();
}

void RightsCommandPanel::flushLog() {
    if (m_pendingLog.isEmpty())
        return;
    logBox->appendPlainText(m_pendingLog.join(u'\n'));
    m_pendingLog.clear();
}

// Lists the controls that change the RightsList or start a command. logBox is left out, so a
// caller that disables these leaves the log usable. The panel keeps ownership of the widgets.
QList<QWidget*> RightsCommandPanel::lockedDuringPass() const {
    return {levelList,
            loadLevels,
            comment,
            endDateOn,
            endDate,
            assignLevels,
            removeSelectedLevels,
            removeAllLevels,
            block,
            unblock,
            removeEmployees,
            changeField,
            value};
}

void RightsCommandPanel::reloadLevels() {
    // Guards more than the tick itself: setFlags() below already emits itemChanged, at a moment
    // when the item has no check state and reads as unchecked. Unguarded, that would untick the
    // level in the RightsList before isTicked() is asked.
    m_updating = true;
    levelList->clear();
    const auto& levels = m_rights.levels();
    for (qsizetype i = 0; i < levels.size(); ++i) {
        // Items are added in the order of levels(), which keeps row i equal to level i for
        // setTicked() and isTicked().
        auto* item = new QListWidgetItem(levels[i].Name, levelList);
        // Leaves out the selectable and editable flags: a level can be ticked, but not selected or
        // renamed.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(m_rights.isTicked(int(i)) ? Qt::Checked : Qt::Unchecked);
    }
    m_updating = false;
}

// Keeps the items, and with them the scroll position. It relies on the rows still matching the
// levels, so a changed set of levels needs reloadLevels() instead.
void RightsCommandPanel::refreshTicks() {
    m_updating = true;
    for (int i = 0; i < levelList->count(); ++i)
        levelList->item(i)->setCheckState(m_rights.isTicked(i) ? Qt::Checked : Qt::Unchecked);
    m_updating = false;
}

void RightsCommandPanel::refreshFields() {
    m_updating = true;
    // Setting the same text again would reset the cursor and the undo history, which would disturb
    // the user if a refresh arrives while typing. The value field below is compared for the same
    // reason.
    if (comment->toPlainText() != m_rights.comment())
        comment->setPlainText(m_rights.comment());
    if (value->text() != m_rights.valueText())
        value->setText(m_rights.valueText());
    // The minimum goes first because the control clamps dates to it. If it moves from 10 May to 1
    // May and the end date is 5 May, setting the date first would show 10 May. An end date below
    // the new minimum shows as that minimum, while the RightsList keeps its own value because
    // m_updating holds back the handler.
    if (m_rights.earliestEndDate().isValid())
        endDate->setMinimumDateTime(m_rights.earliestEndDate());
    // An invalid date is skipped, and the control goes on showing its previous one.
    if (m_rights.endDate().isValid())
        endDate->setDateTime(m_rights.endDate());
    endDateOn->setChecked(m_rights.endDateOn());
    m_updating = false;
}
