#pragma once

#include "commands/JournalCommands.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TextTableModel;
class Workspace;

// "Журнал изменений": the runs of the change journal, newest first; the changes of the
// selected run, filtered by kind, or every change to the employees a search finds; their
// CSV export and the undo of the selected run (JournalCommands). Not modal; created with
// the main window and kept as long as it; `ws` must outlive it.
class JournalWindow : public QDialog {
    Q_OBJECT
public:
    explicit JournalWindow(Workspace& ws, QWidget* parent = nullptr);

    // Re-reads the journal and shows the window.
    void showJournal();
    // The preview of an undo: each step with its verdict; true for "Продолжить".
    bool previewUndo(const Journal::UndoPlan& plan);

private:
    void reloadRuns();
    void showChanges();
    void search();
    void exportShown();
    void undoSelected();
    qint64 selectedRun() const;

    Workspace& m_ws;
    QLabel* m_state = nullptr;
    QTableView* m_runs = nullptr;
    TextTableModel* m_runModel = nullptr;
    QComboBox* m_kind = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_undo = nullptr;
    QLabel* m_shown = nullptr;
    QTableView* m_changes = nullptr;
    TextTableModel* m_changeModel = nullptr;
    bool m_searching = false; // the lower table holds a search's changes
};
