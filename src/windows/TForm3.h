#pragma once

#include "analyses/GroupStructure.h"
#include "windows/WidgetPorts.h"

#include <QDialog>
#include <memory>

class GroupTreeView;
class LogMemo;
class QCheckBox;
class QProgressBar;
class QPushButton;
class Workspace;

// "Анализ структуры": a view over a GroupStructure on the main window's connection.
// Created with the main window and kept until the process ends; `ws` must outlive it.
// A database error of a command is shown in an error dialog; the window stays open.
class TForm3 : public QDialog {
    Q_OBJECT
public:
    // `dialogs`: the window's message boxes; null for its own (a test gives scripted ones).
    explicit TForm3(Workspace& ws, QWidget* parent = nullptr, Dialogs* dialogs = nullptr);
    ~TForm3() override;

    GroupStructure& structure() { return *m_structure; }

private:
    QWidget* buildCommandPanel();
    void run(void (GroupStructure::*command)());
    void removeEmptyGroups();
    void showTree();

    Workspace& m_ws;
    QProgressBar* m_progress = nullptr;
    std::unique_ptr<ProgressBarPort> m_progressPort;
    std::unique_ptr<WidgetDialogs> m_ownDialogs;
    Dialogs* m_dialogs = nullptr;
    std::unique_ptr<GroupStructure> m_structure;

    GroupTreeView* m_tree = nullptr;
    LogMemo* m_log = nullptr;
    QPushButton* m_analyse = nullptr;
    QPushButton* m_collapse = nullptr;
    QPushButton* m_expand = nullptr;
    QPushButton* m_removeEmpty = nullptr;
    QCheckBox* m_showRemoved = nullptr;
    QCheckBox* m_countVehicles = nullptr;
    QCheckBox* m_sapParent = nullptr;
};
