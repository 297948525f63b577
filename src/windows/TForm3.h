#pragma once

#include "analyses/GroupStructure.h"
#include "windows/TreeAnalysisDialog.h"

#include <exception>
#include <memory>

class LogMemo;
class QCheckBox;
class QPushButton;

// "Анализ структуры": a view over a GroupStructure on the main window's connection.
// Created with the main window and kept until the process ends; `ws` must outlive it.
// A database error of a command is shown in an error dialog; the window stays open.
class TForm3 : public TreeAnalysisDialog {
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
    void failed(const std::exception& e);
    void showTree();

    std::unique_ptr<GroupStructure> m_structure;

    LogMemo* m_log = nullptr;
    QPushButton* m_removeEmpty = nullptr;
    QCheckBox* m_showRemoved = nullptr;
    QCheckBox* m_countVehicles = nullptr;
    QCheckBox* m_sapParent = nullptr;
};
