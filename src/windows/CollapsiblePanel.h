#pragma once

#include <QWidget>

class QToolButton;
class QVBoxLayout;

// A side-bar panel: a caption bar that folds the content away.
class CollapsiblePanel : public QWidget {
    Q_OBJECT
public:
    CollapsiblePanel(const QString& caption, QWidget* parent = nullptr);

    QString caption() const;
    QVBoxLayout* contentLayout() const { return m_layout; }
    QWidget* content() const { return m_content; }
    bool isExpanded() const;
    void setExpanded(bool expanded);

private:
    QToolButton* m_header;
    QWidget* m_content;
    QVBoxLayout* m_layout;
};
