#pragma once

#include "ports/Ports.h"

class QProgressBar;
class QWidget;

// The ports as the GUI provides them.
class QtEventPump : public EventPump {
public:
    void processEvents() override;
    void wait(int ms) override;
    // 50 ms, or KX_LOOP_FRAME_MS when set (0: every step, for tests that act mid-loop).
    int frameIntervalMs() const override;
};

class ProgressBarPort : public Progress {
public:
    explicit ProgressBarPort(QProgressBar* bar) : m_bar(bar) {}
    void setMaximum(int maximum) override;
    void setValue(int value) override;

private:
    // Not owned: the bar must live as long as calls come through this port.
    QProgressBar* m_bar;
};

class WidgetDialogs : public Dialogs {
public:
    explicit WidgetDialogs(QWidget* parent) : m_parent(parent) {}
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
    bool confirmWarning(const QString& title, const QString& text) override;
    void showError(const QString& text) override;
    void showInfo(const QString& text) override;

    // "Name|*.a;*.b" filters as the material writes them, in Qt's form.
    static QString qtFilter(const QString& filter);

private:
    // Not owned; it is passed as the parent of each dialog shown, so it must still exist when one
    // is opened.
    QWidget* m_parent;
};
