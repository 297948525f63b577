#pragma once

#include "KordonixDB/Connection.h"
#include "journal/JournalStore.h"
#include "ports/Ports.h"
#include "service/ServiceConnection.h"
#include "shell/AppState.h"
#include "shell/DayLogFile.h"
#include "shell/OperationLog.h"
#include "shell/Options.h"
#include "shell/Settings.h"
#include "source/FieldCatalogue.h"
#include "source/OptionLists.h"
#include "source/WorkingTable.h"
#include "source/readers/FileReader.h"
#include "workspace/CandidateList.h"
#include "workspace/PreviewResult.h"
#include "workspace/RightsList.h"

#include <QList>
#include <QMap>
#include <functional>
#include <memory>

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

// The main window's commands, one per control, as the controls, the start sequence and
// headless runs trigger them. installMainCommands fills them; a control whose entry is
// empty is disabled in the window (its subsystem is not built yet).
struct MainCommandSet {
    std::function<void()> openFile;                   // RzBitBtn1 "Открыть файл"
    std::function<void(int)> chooseSheet;             // RzComboBox1, the sheet's position
    std::function<void()> choosePhotoFolder;          // RzBitBtn10 "..."
    std::function<void()> connectDatabase;            // RzBitBtn2 "Подключить БД KX"
    std::function<void()> changeConnectionParameters; // RzBitBtn3 "Изменить параметры"
    std::function<void()> checkService;               // RzBitBtn4 "Проверить"
    std::function<void()> importData; // RzToolButton1 "Перенести данные"
    std::function<void()> previewData; // "Проверить без записи" (the import, recorded)
    std::function<void()> stopTransfer;       // RzToolButton2 "Остановить перенос"
    std::function<void()> clearLog;           // Memo1, double-click
    std::function<void()> unlock;             // RzClockStatus1, double-click
    std::function<void()> absentFromList;     // BtnAbsentFromList
    std::function<void()> attendanceAnalysis; // RzBitBtn8 "Анализ по посещаемости"
    std::function<void()> groupStructure;     // BtnStructure "Анализ структуры"
    std::function<void()> departmentAnalysis; // BtnDepartments "Анализ подразделений"
    std::function<void()> dismissalAnalysis;  // BtnDismissal
    std::function<void()> rightsByList;       // BtnRightsByList
    std::function<void()> exportPhotos;       // BtnPhotoExport
    std::function<void()> exportListedPhotos; // BtnPhotoExportListed
    std::function<void()> importListedPhotos; // BtnPhotoImportListed
    std::function<void()> importPhotosById;   // BtnPhotoImportById
    std::function<void()> closeDatabase;      // close sequence, step 1
    std::function<void()> releaseService;     // close sequence, step 2
};

// A mark on a column's mapping cell: an entry suggested from the column's header, or a
// column that no stored header matched while stored fields were not found. `text` says
// which.
struct MappingMark {
    bool suggested = false;
    QString text;
};

// What the main window owns, without widgets. Commands take it by reference.
class Workspace {
public:
    Workspace();

    AppState state;
    Options options;
    // The day's log file: the main pane, the rights window's log box and the structure
    // window's log write each line into it as they add it.
    DayLogFile dayLog;
    LogPane log;
    WorkingTable table;
    FieldCatalogue catalogue;
    CatalogueSource catalogueSource;
    // The file name the open-file dialog holds: chosen in it in this process, else empty.
    QString dialogFileName;
    SheetChoice sheets;
    // The reader of the loaded file, kept while the operator switches sheets; null when the
    // last open failed or took no file.
    std::unique_ptr<FileReader> openedFile;
    LockState lock;
    // Marks on the mapping row by column, set by a load (see MappingHeaders).
    QMap<int, MappingMark> mappingMarks;
    // The mapping row holds a suggestion that the operator has not confirmed yet.
    bool mappingSuggested = false;
    Settings::KeptSecrets keptSecrets;
    MainCommandSet commands;
    ServiceConnection
        service; // main connection: open from a successful check until a failed one or close
    KordonixDB::Connection db; // ADOConnection1
    CandidateList candidates;  // TForm2's list, shared by every caller that collects candidates
    RightsList rights;         // TForm5's lists and fields
    PreviewResult preview;     // the last preview, as its window shows it
    // The change journal's file; empty (tests, unless they set one) journals nothing.
    QString journalFile;
    // The journal, opened at the first run that records into it.
    Journal::Store& journal() { return *m_journal; }

    EventPump& pump() { return *m_pump; }
    Progress& progress() { return *m_progress; }
    Dialogs& dialogs() { return *m_dialogs; }
    WindowControl& window() { return *m_window; }

    // Ports are owned by the host (window or test) and must outlive the workspace's use.
    void setPorts(EventPump* pump, Progress* progress, Dialogs* dialogs, WindowControl* window);

    // A long command (import, analysis, photo tool, rights pass) is running. The views
    // follow it (the import button is disabled meanwhile); RunScope sets it.
    bool runActive() const { return m_runActive; }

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
    std::unique_ptr<Journal::Store> m_journal;
    bool m_closeRequested = false;
    bool m_runActive = false;
    friend class RunScope;
};

// Marks one long command as running for its lifetime. A second scope while one is held
// is not entered: the command checks entered() and returns at once.
class RunScope {
public:
    explicit RunScope(Workspace& ws);
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
    bool entered() const { return m_entered; }

private:
    Workspace& m_ws;
    bool m_entered = false;
};
