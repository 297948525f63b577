#pragma once

#include "windows/WidgetPorts.h"

#include <QDialog>
#include <QSize>
#include <memory>

class GroupTreeView;
class QProgressBar;
class QPushButton;
class Workspace;

// What the structure and department windows share: a maximisable dialog with a progress
// bar at the bottom, its message boxes and a group tree, and the collapse and expand
// buttons bound to that tree. Each window lays these out and adds its own commands.
class TreeAnalysisDialog : public QDialog {
public:
    struct Names {
        QString window;   // the dialog's object name
        QString title;    // its caption
        QSize size;       // its first size
        QString progress; // the progress bar's object name
        QString tree;     // the tree's object name
    };

protected:
    // `dialogs`: the window's message boxes; null for its own.
    TreeAnalysisDialog(Workspace& ws, QWidget* parent, Dialogs* dialogs, const Names& names);
    ~TreeAnalysisDialog() override;

    // A command button that Return in the dialog does not press.
    static QPushButton* commandButton(QWidget* parent, const QString& name, const QString& caption);
    // Binds m_collapse and m_expand, once made, to the tree.
    void bindTreeButtons();

    Workspace& m_ws;
    QProgressBar* m_progress = nullptr;
    std::unique_ptr<ProgressBarPort> m_progressPort;
    std::unique_ptr<WidgetDialogs> m_ownDialogs;
    Dialogs* m_dialogs = nullptr;
    GroupTreeView* m_tree = nullptr;
    QPushButton* m_analyse = nullptr;
    QPushButton* m_collapse = nullptr;
    QPushButton* m_expand = nullptr;
};
