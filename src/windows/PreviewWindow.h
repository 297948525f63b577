#pragma once

#include <QDialog>

class PreviewTableModel;
class QComboBox;
class QLabel;
class QTableView;
class Workspace;

// "Проверка без записи": the last preview's rows (Workspace::preview), filterable by
// outcome, with the counts per outcome on top, a stopped preview's stop line and the
// report's name under them. Not
// modal; created with the main window and kept as long as it; `ws` must outlive it.
class PreviewWindow : public QDialog {
    Q_OBJECT
public:
    explicit PreviewWindow(Workspace& ws, QWidget* parent = nullptr);

    // Re-reads the preview and shows every row.
    void showPreview();

private:
    void filter();

    Workspace& m_ws;
    QLabel* m_counts = nullptr;
    QLabel* m_stopped = nullptr;
    QLabel* m_report = nullptr;
    QComboBox* m_filter = nullptr;
    QTableView* m_table = nullptr;
    PreviewTableModel* m_model = nullptr;
};
