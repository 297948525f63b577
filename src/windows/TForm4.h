#pragma once

#include "analyses/DepartmentReport.h"
#include "windows/TreeAnalysisDialog.h"

#include <memory>

class QPushButton;
class QTableWidget;
class QTreeWidgetItem;

// "Анализ данных по подразделению": a view over a DepartmentReport on the main window's
// connection, with its own message boxes. Created with the main window and kept until
// the process ends; `ws` must outlive it.
class TForm4 : public TreeAnalysisDialog {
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

    std::unique_ptr<DepartmentReport> m_report;

    QTableWidget* m_table = nullptr;
    QPushButton* m_headCounts = nullptr;
    QPushButton* m_photos = nullptr;
    QPushButton* m_save = nullptr;
};
