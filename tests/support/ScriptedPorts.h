#pragma once

#include "ports/Ports.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

// Ports whose answers a test scripts in advance and whose calls it inspects.
class ScriptedEventPump : public EventPump {
public:
    void processEvents() override;
    void wait(int ms) override;
    int processed = 0;
    int waitedMs = 0;
    // Runs inside processEvents(), e.g. to press "Остановить перенос" mid-loop.
    std::function<void(int)> onProcess;
    // Long loops pump before every step unless a test sets the window's interval.
    int frameMs = 0;
    int frameIntervalMs() const override { return frameMs; }
};

class ScriptedProgress : public Progress {
public:
    void setMaximum(int maximum) override { this->maximum = maximum; }
    void setValue(int value) override {
        values.append(value);
        if (onValue)
            onValue(value);
    }
    int maximum = 0;
    QList<int> values;
    // Runs inside setValue(), e.g. to trace it among the other calls.
    std::function<void(int)> onValue;
};

class ScriptedDialogs : public Dialogs {
public:
    // Answers, consumed in order; an empty queue answers "cancelled" / false.
    std::deque<std::optional<QString>> files;
    std::deque<std::optional<QStringList>> fileLists;
    std::deque<std::optional<QString>> folders;
    std::deque<std::optional<QString>> saveFiles;
    std::deque<std::optional<QString>> connectionStrings;
    std::deque<bool> confirmations;
    bool confirmWhenEmpty = false; // the answer of confirm() once `confirmations` is used up

    // What was asked and shown.
    QStringList titles;
    QStringList connectionSeeds; // the string each connection-string editor opened on
    QStringList startDirs;
    QStringList filters;
    QStringList errors;
    QStringList infos;
    QStringList questions;               // texts of confirm()
    QList<DefaultButton> defaultButtons; // of confirm(), in the order asked

    std::optional<QString> chooseFile(const QString& title, const QString& startDir,
                                      const QString& filter) override;
    std::optional<QStringList> chooseFiles(const QString& title, const QString& startDir,
                                           const QString& filter) override;
    std::optional<QString> chooseFolder(const QString& title, const QString& startDir) override;
    std::optional<QString> chooseSaveFile(const QString& title, const QString& startPath,
                                          const QString& filter) override;
    std::optional<QString> editConnectionString(const QString& current) override;
    bool confirm(const QString& title, const QString& text,
                 DefaultButton defaultButton = DefaultButton::Unset) override;
    void showError(const QString& text) override { errors.append(text); }
    void showInfo(const QString& text) override { infos.append(text); }
};

class ScriptedWindowControl : public WindowControl {
public:
    void closeMainWindow() override { ++closed; }
    void refreshFromCore() override { ++refreshed; }
    void tableReloaded() override { ++reloaded; }
    void tableRowsChanged(int first, int last) override { changedRows.append({first, last}); }
    void setBusy(bool busy) override { busyChanges.append(busy); }
    QList<bool> busyChanges;
    int reloaded = 0;
    QList<std::pair<int, int>> changedRows;
    void showCandidateWindow(bool modal) override { candidateShows.append(modal); }
    void showStructureWindow() override { ++structureShows; }
    void showDepartmentWindow() override { ++departmentShows; }
    void showPreviewWindow() override { ++previewShows; }
    int previewShows = 0;
    int structureShows = 0;
    int departmentShows = 0;
    int closed = 0;
    int refreshed = 0;
    QList<bool> candidateShows;
    // Runs inside the modal show, as the operator would act in the window.
    void showRightsWindow() override {
        ++rightsShows;
        if (onRightsShow)
            onRightsShow();
    }
    int rightsShows = 0;
    std::function<void()> onRightsShow;
};

// All four, ready to plug into a Workspace.
struct ScriptedPorts {
    ScriptedEventPump pump;
    ScriptedProgress progress;
    ScriptedDialogs dialogs;
    ScriptedWindowControl window;
};
