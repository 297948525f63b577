#pragma once

#include <QDialog>

class CandidateList;
class CandidateTableModel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class Workspace;

// "Анализ на удаление сотрудников": a view over ws.candidates. Created with the main
// window and kept until the process ends; `ws` must outlive it. The passes it starts
// report a failure in an error dialog and leave the window open.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(Workspace& ws, QWidget* parent = nullptr);
    ~TForm2() override;

    // WindowControl::showCandidateWindow: modal returns when the window closes.
    void showCandidates(bool modal);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refreshFields();
    void showProgress(int value, int maximum);
    void fitColumns();

    Workspace& m_ws;
    CandidateTableModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QPushButton* m_selectAll = nullptr;
    QPushButton* m_clearSelection = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_block = nullptr;
    QLineEdit* m_status = nullptr;
    QLineEdit* m_total = nullptr;
    QProgressBar* m_progress = nullptr;
};
