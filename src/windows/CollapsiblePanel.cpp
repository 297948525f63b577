/*
 * Stacks a checkable header button over a content widget and keeps the button's state, its arrow
 * and the content's visibility in step. Clicks and calls from code both end in setExpanded().
 * Callers add their widgets through the content layout.
 */
#include "windows/CollapsiblePanel.h"

#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

CollapsiblePanel::CollapsiblePanel(const QString& caption, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_header = new QToolButton(this);
    m_header->setObjectName(u"header"_s);
    m_header->setText(caption);
    m_header->setCheckable(true);
    m_header->setChecked(true);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setArrowType(Qt::DownArrow);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setStyleSheet(
        u"QToolButton { font-weight: bold; padding: 3px; text-align: left; }"_s);
    outer->addWidget(m_header);

    m_content = new QWidget(this);
    m_layout = new QVBoxLayout(m_content);
    m_layout->setContentsMargins(6, 4, 6, 6);
    m_layout->setSpacing(4);
    outer->addWidget(m_content);

    connect(m_header, &QToolButton::toggled, this, [this](bool on) { setExpanded(on); });
}

QString CollapsiblePanel::caption() const {
    return m_header->text();
}

// Measured relative to this panel, so an expanded panel still counts as expanded while it or its
// window is hidden.
bool CollapsiblePanel::isExpanded() const {
    return m_content->isVisibleTo(this);
}

void CollapsiblePanel::setExpanded(bool expanded) {
    // A changed state emits toggled, which calls this method again with the same value. That inner
    // call changes nothing on the button, so the recursion stops there.
    m_header->setChecked(expanded);
    m_header->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    m_content->setVisible(expanded);
}
