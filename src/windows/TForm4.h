#pragma once

#include "analyses/DepartmentReport.h"
#include "windows/WidgetPorts.h"

#include <QDialog>
#include <memory>

class GroupTreeView;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTreeWidgetItem;
class Workspace;

// "Анализ данных по подразделению": a view over a DepartmentReport on the main window's
// connection, with its own message boxes. Created with the main window and kept until
// the process ends; `ws` must outlive it.
class TForm4 : public QDialog {
    Q_OBJECT
public:
    // `dialogs`: the window's message boxes; null for its own (a test gives scripted ones).
    explicit TForm4(Workspace& ws, QWidget* parent = nullptr, Dialogs* dialogs = nullptr);
    ~TForm4() override;

    DepartmentReport& report() { return *m_report; }

private:
    QWidget* buildCommandPanel();
    void analyse();
    void nodeSelected(QTreeWidgetItem* item);
    void headCounts();
    void showTable();

    Workspace& m_ws;
    QProgressBar* m_progress = nullptr;
    std::unique_ptr<ProgressBarPort> m_progressPort;
    std::unique_ptr<WidgetDialogs> m_ownDialogs;
    Dialogs* m_dialogs = nullptr;
    std::unique_ptr<DepartmentReport> m_report;

    GroupTreeView* m_tree = nullptr;
    QTableWidget* m_table = nullptr;
    QPushButton* m_analyse = nullptr;
    QPushButton* m_headCounts = nullptr;
    QPushButton* m_collapse = nullptr;
    QPushButton* m_expand = nullptr;
    QPushButton* m_photos = nullptr;
    QPushButton* m_save = nullptr;
};
