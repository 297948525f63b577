#pragma once

#include "KordonixDB/Connection.h"
#include "service/CandidateList.h"
#include "service/ServiceConnection.h"
#include "shell/AppState.h"
#include "shell/OperationLog.h"
#include "shell/Options.h"
#include "shell/Settings.h"
#include "source/FieldCatalogue.h"
#include "source/OptionLists.h"
#include "source/WorkingTable.h"
#include "ui/Ports.h"

#include <QList>
#include <functional>

// Which parts of the main window are usable; LockControl and unlocking change it.
struct LockState {
    bool sideBarEnabled = true;
    bool connectionPanelVisible = true; // "Параметры подключения"
    bool importPanelVisible = true;     // "Параметры импорта"
    bool analysisPanelVisible = true;   // "Анализ базы"
    bool serverPanelVisible = true;     // "Подключение к серверу KX"
    bool tableEnabled = true;
    bool importEnabled = true; // "Перенести данные"
    bool stopEnabled = true;   // "Остановить перенос"
};

// The sheet selector next to "Открыть файл": the loaded workbook's sheets.
struct SheetChoice {
    QStringList names;
    int current = -1;
    bool enabled = false; // only while an XLS workbook is loaded
};

// The main window's commands as the start sequence and the controls trigger them.
// A command whose subsystem has not been built yet is empty.
struct MainCommandSet {
    std::function<void()> connectDatabase;    // "Подключить БД KX"
    std::function<void()> checkService;       // "Проверить"
    std::function<void()> openFile;           // "Открыть файл"
    std::function<void()> importData;         // "Перенести данные"
    std::function<void()> attendanceAnalysis; // "Анализ по посещаемости"
    std::function<void()> closeDatabase;      // close sequence, step 1
    std::function<void()> releaseService;     // close sequence, step 2
};

// What the main window owns, without widgets. Commands take it by reference.
class Workspace {
public:
    Workspace();

    AppState state;
    Options options;
    LogPane log;
    WorkingTable table;
    FieldCatalogue catalogue;
    CatalogueSource catalogueSource;
    // The file name the open-file dialog holds: chosen in it in this process, else empty.
    QString dialogFileName;
    SheetChoice sheets;
    LockState lock;
    Settings::KeptSecrets keptSecrets;
    MainCommandSet commands;
    ServiceConnection
        service; // main connection: open from a successful check until a failed one or close
    KordonixDB::Connection db; // ADOConnection1
    CandidateList candidates;  // TForm2's list, shared by every caller that collects candidates

    EventPump& pump() { return *m_pump; }
    Progress& progress() { return *m_progress; }
    Dialogs& dialogs() { return *m_dialogs; }
    WindowControl& window() { return *m_window; }

    // Ports are owned by the host (window or test) and must outlive the workspace's use.
    void setPorts(EventPump* pump, Progress* progress, Dialogs* dialogs, WindowControl* window);

    // Closes the main window once; later steps of an unattended run check closeRequested().
    void closeMainWindow();
    bool closeRequested() const { return m_closeRequested; }

    // Saves the log pane with `dt`; a failure is reported (a dialog only when interactive)
    // and the caller goes on.
    void saveLog(const QString& dt);
    // A file the program could not write: on stderr always, in a dialog only when
    // interactive, so that no unattended run waits for an operator.
    void reportFailure(const QString& message);

private:
    NullEventPump m_nullPump;
    NullProgress m_nullProgress;
    NullDialogs m_nullDialogs;
    NullWindowControl m_nullWindow;
    EventPump* m_pump = &m_nullPump;
    Progress* m_progress = &m_nullProgress;
    Dialogs* m_dialogs = &m_nullDialogs;
    WindowControl* m_window = &m_nullWindow;
    bool m_closeRequested = false;
};
