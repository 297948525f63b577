#pragma once

#include <QList>

class CollapsiblePanel;
class OptionBinder;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;
struct Options;

// The side bar's five panels with their controls, bound to Options.
// Command buttons are created here and wired by the window.
struct SidePanels {
    SidePanels(QWidget* parent, Options& options, OptionBinder& binder);

    QWidget* bar = nullptr; // the side bar holding the panels

    CollapsiblePanel* connection = nullptr; // "Параметры подключения"
    QPushButton* connectDb = nullptr;       // RzBitBtn2 "Подключить БД KX"
    QLineEdit* dbVersion = nullptr;         // Edit1
    QPushButton* editConnection = nullptr;  // RzBitBtn3 "Изменить параметры"

    CollapsiblePanel* import = nullptr; // "Параметры импорта"
    QComboBox* photoMode = nullptr;
    QPushButton* photoFolder = nullptr; // RzBitBtn10
    QLineEdit* photoMask = nullptr;
    QLabel* separatorLabel =
        nullptr; // "Признак блокировки - 1" / "Cимвол разделитель для групп - &"

    CollapsiblePanel* analysis = nullptr; // "Анализ базы"
    QPushButton* absentFromList = nullptr;
    QPushButton* attendance = nullptr; // RzBitBtn8
    QPushButton* structure = nullptr;
    QPushButton* departments = nullptr;
    QPushButton* dismissal = nullptr;
    QPushButton* rightsByList = nullptr;

    CollapsiblePanel* server = nullptr;  // "Подключение к серверу KX"
    QPushButton* checkService = nullptr; // RzBitBtn4 "Проверить"

    CollapsiblePanel* extra = nullptr; // "Доп. функции"
    QPushButton* photoExport = nullptr;
    QPushButton* photoExportListed = nullptr;
    QPushButton* photoImportListed = nullptr;
    QPushButton* photoImportById = nullptr;

private:
    // One per panel: creates it under `bar` with its controls bound to `o`.
    void buildConnection(Options& o, OptionBinder& b);
    void buildImport(Options& o, OptionBinder& b);
    void buildAnalysis(Options& o, OptionBinder& b);
    void buildServer(Options& o, OptionBinder& b);
    void buildExtra(Options& o, OptionBinder& b);
};
