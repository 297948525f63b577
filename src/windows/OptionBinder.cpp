/*
 * Each bind() sets up two paths: a signal handler that writes the control's value into the field,
 * and a stored refresher that does the reverse. refresh() runs the refreshers with m_refreshing
 * set, so the signals they cause write nothing back. Binding alone does not fill a control; that
 * takes a refresh(). Fields are held by reference and controls by pointer, so both must still
 * exist whenever these run.
 */
#include "windows/OptionBinder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

void OptionBinder::bind(QCheckBox* box, bool& field) {
    connect(box, &QCheckBox::toggled, this, [this, &field](bool on) {
        if (!m_refreshing)
            field = on;
    });
    m_refreshers.push_back([box, &field] { box->setChecked(field); });
}

void OptionBinder::bind(QRadioButton* radio, bool& field) {
    // Radios of a group may all be off (as stored), so they are not auto-exclusive.
    radio->setAutoExclusive(false);
    connect(radio, &QRadioButton::toggled, this, [this, &field](bool on) {
        if (!m_refreshing)
            field = on;
    });
    m_refreshers.push_back([radio, &field] { radio->setChecked(field); });
}

void OptionBinder::bindInverse(QRadioButton* radio, bool& field) {
    radio->setAutoExclusive(false);
    connect(radio, &QRadioButton::toggled, this, [this, &field](bool on) {
        if (!m_refreshing)
            field = !on;
    });
    // Inverted both ways: a field of true shows the radio off, and switching the radio on writes
    // false.
    m_refreshers.push_back([radio, &field] { radio->setChecked(!field); });
}

void OptionBinder::bind(QLineEdit* edit, QString& field) {
    connect(edit, &QLineEdit::textChanged, this, [this, &field](const QString& t) {
        if (!m_refreshing)
            field = t;
    });
    m_refreshers.push_back([edit, &field] {
        // setText() moves the cursor to the end and clears the undo history, so an unchanged text
        // is left alone.
        if (edit->text() != field)
            edit->setText(field);
    });
}

void OptionBinder::bind(QSpinBox* spin, int& field) {
    connect(spin, &QSpinBox::valueChanged, this, [this, &field](int v) {
        if (!m_refreshing)
            field = v;
    });
    // The spin box clamps to its range: with a maximum of 99 a field of 150 shows as 99, yet the
    // field stays 150 because m_refreshing blocks the write.
    m_refreshers.push_back([spin, &field] { spin->setValue(field); });
}

void OptionBinder::bind(QComboBox* combo, Selector& selector) {
    combo->setEditable(false);
    connect(combo, &QComboBox::currentIndexChanged, this, [this, &selector](int i) {
        if (!m_refreshing)
            selector.current = i;
    });
    m_refreshers.push_back([combo, &selector] {
        // clear() moves the index to -1 and the first addItem() to 0. Without m_refreshing these
        // steps would overwrite selector.current before it is applied below.
        combo->clear();
        for (const SelectorEntry& e : selector.entries)
            combo->addItem(e.text, e.value);
        combo->setCurrentIndex(selector.current);
    });
}

void OptionBinder::bind(QDateTimeEdit* edit, QDateTime& field) {
    connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this, &field](const QDateTime& dt) {
        if (!m_refreshing)
            field = dt;
    });
    m_refreshers.push_back([edit, &field] {
        // An invalid date has no display, so the control keeps what it showed before.
        if (field.isValid())
            edit->setDateTime(field);
    });
}

void OptionBinder::show(QLineEdit* edit, const QString& field) {
    edit->setReadOnly(true);
    m_refreshers.push_back([edit, &field] { edit->setText(field); });
}

void OptionBinder::refresh() {
    m_refreshing = true;
    for (auto& r : m_refreshers)
        r();
    m_refreshing = false;
}
