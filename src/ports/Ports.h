#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What commands need from the user interface. The GUI implements these with widgets,
// tests with scripted doubles; headless runs use the defaults of NullPorts.

class EventPump {
public:
    virtual ~EventPump() = default;
    // Lets pending window events run (by a long loop, at most once per frameIntervalMs()).
    virtual void processEvents() = 0;
    // Waits `ms` milliseconds while events keep running.
    virtual void wait(int ms) = 0;
    // How often a long loop lets events run, shows its progress and its log lines: a
    // window is redrawn at a human rate, not per row. 0: before every step.
    virtual int frameIntervalMs() const { return 50; }
};

class Progress {
public:
    virtual ~Progress() = default;
    virtual void setMaximum(int maximum) = 0;
    virtual void setValue(int value) = 0;
};

// The button a confirmation answers with on Enter. A mass change asks with No, so that
// only an explicit "Да" changes anything.
enum class DefaultButton { Unset, No };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // nullopt when cancelled.
    virtual std::optional<QString> chooseFile(const QString& title, const QString& startDir,
                                              const QString& filter) = 0;
    virtual std::optional<QStringList> chooseFiles(const QString& title, const QString& startDir,
                                                   const QString& filter) = 0;
    virtual std::optional<QString> chooseFolder(const QString& title, const QString& startDir) = 0;
    // The file to write (a save dialog, which asks before replacing one); nullopt when
    // cancelled.
    virtual std::optional<QString> chooseSaveFile(const QString& /*title*/,
                                                  const QString& /*startPath*/,
                                                  const QString& /*filter*/) {
        return std::nullopt;
    }
    // The connection-string editor; nullopt when cancelled.
    virtual std::optional<QString> editConnectionString(const QString& current) = 0;
    // Yes / No; true for Yes.
    virtual bool confirm(const QString& title, const QString& text,
                         DefaultButton defaultButton = DefaultButton::Unset) = 0;
    // A warning with the buttons OK and Cancel, Cancel the default; true for OK. The same
    // answer as confirm() with No the default unless a view shows it differently.
    virtual bool confirmWarning(const QString& title, const QString& text) {
        return confirm(title, text, DefaultButton::No);
    }
    virtual void showError(const QString& text) = 0;
    virtual void showInfo(const QString& text) = 0;
};

class WindowControl {
public:
    virtual ~WindowControl() = default;
    // Closes the main window; the close sequence runs and the program ends.
    virtual void closeMainWindow() = 0;
    // Core state changed outside a control (settings loaded, lists rebuilt, lock changed):
    // views re-read what they show.
    virtual void refreshFromCore() = 0;
    // The working table was replaced or resized: views reset and fit columns to content.
    virtual void tableReloaded() = 0;
    // Cells of the working table changed in place (rows first..last, all columns).
    virtual void tableRowsChanged(int first, int last) = 0;
    // A synchronous load runs (true) or has ended (false): views show the busy cursor.
    virtual void setBusy(bool) {}
    // Candidate list window (shown modally or not).
    virtual void showCandidateWindow(bool modal) = 0;
    // Rights administration window, shown modally: returns when it is closed.
    virtual void showRightsWindow() = 0;
    // "Анализ структуры" (TForm3), modal: returns when it closes.
    virtual void showStructureWindow() = 0;
    // "Анализ данных по подразделению" (TForm4), modal: returns when it closes.
    virtual void showDepartmentWindow() = 0;
    // The preview's window over Workspace::preview, not modal: returns at once.
    virtual void showPreviewWindow() = 0;
};

// Ports that do nothing: commands run headless without a view.
class NullEventPump : public EventPump {
public:
    void processEvents() override {}
    void wait(int) override {}
};
class NullProgress : public Progress {
public:
    void setMaximum(int) override {}
    void setValue(int) override {}
};
class NullDialogs : public Dialogs {
public:
    std::optional<QString> chooseFile(const QString&, const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QStringList> chooseFiles(const QString&, const QString&,
                                           const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> chooseFolder(const QString&, const QString&) override {
        return std::nullopt;
    }
    std::optional<QString> editConnectionString(const QString&) override { return std::nullopt; }
    bool confirm(const QString&, const QString&, DefaultButton) override { return false; }
    void showError(const QString&) override {}
    void showInfo(const QString&) override {}
};
class NullWindowControl : public WindowControl {
public:
    void closeMainWindow() override {}
    void refreshFromCore() override {}
    void tableReloaded() override {}
    void tableRowsChanged(int, int) override {}
    void showCandidateWindow(bool) override {}
    void showRightsWindow() override {}
    void showStructureWindow() override {}
    void showDepartmentWindow() override {}
    void showPreviewWindow() override {}
};
