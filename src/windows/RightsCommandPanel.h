#pragma once

#include <QStringList>
#include <QWidget>

class LogMemo;
class QCheckBox;
class QDateTimeEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class RightsList;

// The rights window's right-hand side: the log box, the access-level list with "Получить
// список УД", the comment box, the end-of-validity picker with its check box, the service
// commands and the value box of "Изменить доп. поле". Edits go straight to the
// RightsList; the window wires the buttons.
class RightsCommandPanel : public QWidget {
    Q_OBJECT
public:
    RightsCommandPanel(RightsList& rights, QWidget* parent = nullptr);

    LogMemo* logBox = nullptr;
    QListWidget* levelList = nullptr;
    QPushButton* loadLevels = nullptr; // "Получить список УД"
    LogMemo* comment = nullptr;        // "Комментарий:"
    QCheckBox* endDateOn = nullptr;
    QDateTimeEdit* endDate = nullptr;
    QPushButton* assignLevels = nullptr;         // "Присвоить УД"
    QPushButton* removeSelectedLevels = nullptr; // "Удалить выбранные УД"
    QPushButton* removeAllLevels = nullptr;      // "Удалить все УД"
    QPushButton* block = nullptr;                // "Заблокировать"
    QPushButton* unblock = nullptr;              // "Разблокировать"
    QPushButton* removeEmployees = nullptr;      // "Удалить выбранных"
    QPushButton* changeField = nullptr;          // "Изменить доп. поле"
    QLineEdit* value = nullptr;

    // The controls a running pass must not let the operator change.
    QList<QWidget*> lockedDuringPass() const;

private:
    void reloadLevels();
    void refreshTicks();
    void refreshFields();

    void flushLog();

    RightsList& m_rights;
    bool m_updating = false;
    QStringList m_pendingLog; // lines of a running pass not shown yet
};

// A command button that a dialog's Return key does not press.
QPushButton* rightsButton(QWidget* parent, const QString& name, const QString& caption);
