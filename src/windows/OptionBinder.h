#pragma once

#include "shell/Selector.h"

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// Binds controls two-way to Options fields: a control's change writes the field at
// once; refresh() puts every field back into its control after the core changed them.
class OptionBinder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void bind(QCheckBox* box, bool& field);
    void bind(QRadioButton* radio, bool& field);
    // The radio shows `field` inverted ("удалять" against BlockEmp).
    void bindInverse(QRadioButton* radio, bool& field);
    void bind(QLineEdit* edit, QString& field);
    void bind(QSpinBox* spin, int& field);
    void bind(QComboBox* combo, Selector& selector);
    void bind(QDateTimeEdit* edit, QDateTime& field);
    // One-way: the field is shown, the control never writes it.
    void show(QLineEdit* edit, const QString& field);

    void refresh();

private:
    std::vector<std::function<void()>> m_refreshers;
    bool m_refreshing = false;
};
