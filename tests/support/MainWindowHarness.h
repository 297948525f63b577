#pragma once

#include "support/ScriptedPorts.h"
#include "support/TempFolder.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

class TForm1;

// Builds the main window on the offscreen platform with the executable folder pointed
// at a temporary folder (so its settings and log files stay there), and finds controls
// by object name.
class MainWindowHarness {
public:
    enum class Start { Skip, Run };
    // `settings`: body of the settings file, or empty for none. The start sequence, which
    // may open real dialogs, runs only when asked for: a test that pumps events for longer
    // than its delay would otherwise meet a modal dialog nobody closes.
    explicit MainWindowHarness(const QString& settings = {}, const QStringList& arguments = {},
                               Start start = Start::Skip);
    ~MainWindowHarness();

    TForm1& form() { return *m_form; }
    TempFolder& folder() { return m_folder; }

    template <class W> W* find(const QString& objectName) const {
        return static_cast<QWidget*>(formWidget())->findChild<W*>(objectName);
    }
    // Every widget text (buttons, labels, check boxes, radios) in the window.
    QStringList captions() const;

private:
    QWidget* formWidget() const;
    TempFolder m_folder;
    std::unique_ptr<TForm1> m_form;
};
