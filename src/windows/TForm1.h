#pragma once

#include "windows/OptionBinder.h"
#include "windows/SidePanels.h"
#include "windows/WidgetPorts.h"
#include "workspace/Workspace.h"

#include <QMainWindow>
#include <QSet>
#include <memory>

class ClockLabel;
class QAbstractButton;
class TForm2;
class TForm5;
class TForm3;
class TForm4;
class PreviewWindow;
class JournalWindow;
class MappingDelegate;
class WorkingTableModel;
class WorkingTableView;
class WindowPlacementKeeper;
class LogMemo;
class QComboBox;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QShortcut;
class QTimer;
class QToolButton;

// The main window: tool bar, side bar of panels, working table with the log pane
// under it, status bar with progress and clock. A view over its Workspace.
class TForm1 : public QMainWindow, public WindowControl {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    Workspace& workspace() { return m_ws; }

    // Creation step, then the one-shot start timer. `arguments` as QCoreApplication's.
    void startUp(const QStringList& arguments, bool showWindow = true);
    void raiseToFront();

    // WindowControl
    void closeMainWindow() override;
    void refreshFromCore() override;
    void tableReloaded() override;
    void tableRowsChanged(int first, int last) override;
    void setBusy(bool busy) override;
    void showCandidateWindow(bool modal) override;
    void showRightsWindow() override;
    void showStructureWindow() override;
    void showDepartmentWindow() override;
    void showPreviewWindow() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildToolBar();
    QWidget* buildTableArea();
    void buildStatusBar();
    void addShortcuts();
    void wireCommands();
    void applyLockState();
    void applyPhotoModeState();
    void fitColumns();
    // Esc during a run: closes an open cell editor, otherwise asks before stopping.
    void escapePressed();
    void openGuide();
    bool stopConfirmed();
    QList<QWidget*> secondaryWindows() const;

    Workspace m_ws;
    std::unique_ptr<TForm2> m_form2; // candidate list window, alive as long as the main one
    std::unique_ptr<TForm5> m_form5; // rights administration window, likewise
    std::unique_ptr<TForm3> m_form3; // "Анализ структуры"
    std::unique_ptr<TForm4> m_form4; // "Анализ данных по подразделению"
    std::unique_ptr<PreviewWindow> m_preview; // "Проверка без записи"
    std::unique_ptr<JournalWindow> m_journal; // "Журнал изменений"
    OptionBinder m_binder;
    QtEventPump m_pump;
    std::unique_ptr<ProgressBarPort> m_progressPort;
    std::unique_ptr<WidgetDialogs> m_dialogs;
    std::unique_ptr<SidePanels> m_panels;
    WindowPlacementKeeper* m_placements = nullptr;

    QToolButton* m_import = nullptr; // RzToolButton1
    QToolButton* m_stop = nullptr;   // RzToolButton2
    QToolButton* m_exit = nullptr;   // RzToolButton3
    QToolButton* m_help = nullptr;   // HelpButton "Справка": the operator's guide (F1)

    QToolButton* m_previewButton = nullptr; // PreviewButton "Проверить без записи"
    QToolButton* m_journalButton = nullptr; // JournalButton "Журнал изменений"
    QScrollArea* m_sideScroll = nullptr;
    QPushButton* m_openFile = nullptr;  // RzBitBtn1
    QComboBox* m_sheets = nullptr;      // RzComboBox1
    QSpinBox* m_headerRows = nullptr;   // RzSpinEdit1
    WorkingTableView* m_grid = nullptr; // AdvStringGrid1
    WorkingTableModel* m_model = nullptr;
    MappingDelegate* m_delegate = nullptr;
    LogMemo* m_memo = nullptr; // Memo1
    QProgressBar* m_progress = nullptr;
    ClockLabel* m_clock = nullptr; // RzClockStatus1
    QTimer* m_startTimer = nullptr;
    QShortcut* m_escape = nullptr; // enabled while a run goes on
    bool m_busy = false;
    bool m_closed = false;
    bool m_closeByCommand = false;    // closeMainWindow(): never deferred
    bool m_closeAfterRun = false;     // the close box was used during a run
    QSet<QAbstractButton*> m_unbuilt; // controls whose command is not built yet
};
