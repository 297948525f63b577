#pragma once

#include <QDialog>

class ClockLabel;
class QProgressBar;
class QPushButton;
class RightsCommandPanel;
class RightsEmployeeView;
class Workspace;

// "Администрирование прав": a view over ws.rights. Created with the main window and kept
// until the process ends; `ws` must outlive it. The filling shows it modally; while a
// pass runs every control but "Остановить процесс" is disabled.
class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(Workspace& ws, QWidget* parent = nullptr);
    ~TForm5() override;

    // WindowControl::showRightsWindow: returns when the window closes.
    void showRights();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void wire();
    void passRunningChanged(bool running);
    void showProgress(int value, int maximum);

    Workspace& m_ws;
    RightsEmployeeView* m_employees = nullptr;
    RightsCommandPanel* m_panel = nullptr;
    QPushButton* m_markAll = nullptr;
    QPushButton* m_clearMarks = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_close = nullptr;
    QProgressBar* m_progress = nullptr;
    ClockLabel* m_clock = nullptr;
};
