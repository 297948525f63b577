/*
 * Builds the side bar as a column of collapsible panels whose controls are tied to fields of
 * Options through the binder. Each build method creates one panel under the bar, fills its content
 * widget and stores in members the widgets that the window needs later; the others stay local and
 * are owned by their Qt parent. The bar must therefore exist before the first build call, and each
 * panel before it is added to the layout. Small helpers create, name and bind the controls, and
 * one of them keeps groups of radio buttons exclusive.
 */
#include "windows/SidePanels.h"

#include "shell/Options.h"
#include "windows/CollapsiblePanel.h"
#include "windows/OptionBinder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Returns the same pointer with its own type, so that a widget can be created, named and stored in
// one expression.
template <class W> W* named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption) {
    return named(new QPushButton(caption, parent), name);
}

// The caption wraps, so a long one grows in height instead of widening the bar. A buddy also
// changes how the text is read: with one, "&" marks a mnemonic, and without one it is drawn as it
// stands.
QLabel* label(QWidget* parent, const QString& text, QWidget* buddy = nullptr) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

// The width follows a minimum of 14 characters and not the longest entry, so a long name in the
// list cannot push the side bar wider.
QComboBox* combo(QWidget* parent, const QString& name) {
    auto* c = named(new QComboBox(parent), name);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(14);
    return c;
}

// The field comes by reference so that the binder is handed the member of Options itself and not a
// copy of its value.
QCheckBox* check(QWidget* parent, const QString& name, const QString& caption, bool& field,
                 OptionBinder& b) {
    auto* c = named(new QCheckBox(caption, parent), name);
    b.bind(c, field);
    return c;
}

// Radios that may all be off (as the settings can store) but exclude each other when clicked.
void exclusiveWhenClicked(const QList<QRadioButton*>& radios) {
    // clicked is emitted for the operator's clicks and not for setChecked, so the calls below do
    // not run this handler again, and values loaded by code do not pass through it. The list is
    // captured by value because the callers pass a temporary. The handlers hold plain pointers to
    // the other radios, so a group should share one parent and live equally long.
    for (QRadioButton* r : radios)
        QObject::connect(r, &QRadioButton::clicked, r, [r, radios](bool on) {
            // on is the state after the click.
            if (!on) {
                r->setChecked(true); // clicking the selected radio keeps it selected
                return;
            }
            // With "last" on, a click on "byDate" arrives here with byDate already on, and the
            // loop turns last and byPeriod off.
            for (QRadioButton* other : radios)
                if (other != r)
                    other->setChecked(false);
        });
}

} // namespace

SidePanels::SidePanels(QWidget* parent, Options& o, OptionBinder& b) {
    bar = named(new QWidget(parent), u"SideBar"_s);
    auto* barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(2, 2, 2, 2);
    barLayout->setSpacing(4);

    // The order of these pairs is the order of the panels from top to bottom.
    buildConnection(o, b);
    barLayout->addWidget(connection);

    buildImport(o, b);
    barLayout->addWidget(import);

    buildAnalysis(o, b);
    barLayout->addWidget(analysis);

    buildServer(o, b);
    barLayout->addWidget(server);

    buildExtra(o, b);
    barLayout->addWidget(extra);
    // The stretch takes the spare height, so the panels stay together at the top when some are
    // collapsed or hidden.
    barLayout->addStretch();
}

// "Параметры подключения"
void SidePanels::buildConnection(Options& o, OptionBinder& b) {
    connection = named(new CollapsiblePanel(u"Параметры подключения"_s, bar), u"panelConnection"_s);
    // Controls are parented to the content widget and not to the panel itself, and the layouts
    // below belong to that content.
    QWidget* p = connection->content();
    connectDb = button(p, u"RzBitBtn2"_s, u"Подключить БД KX"_s);
    dbVersion = named(new QLineEdit(p), u"Edit1"_s);
    // Uses show where the option fields use bind, since this is a text to display and not a
    // setting to edit.
    b.show(dbVersion, o.DatabaseVersionText);
    editConnection = button(p, u"RzBitBtn3"_s, u"Изменить параметры"_s);
    auto* row = new QHBoxLayout;
    row->addWidget(connectDb);
    // The factor 1 gives the version text all the width the button leaves.
    row->addWidget(dbVersion, 1);
    connection->contentLayout()->addLayout(row);
    connection->contentLayout()->addWidget(editConnection);
}

// "Параметры импорта"
void SidePanels::buildImport(Options& o, OptionBinder& b) {
    import = named(new CollapsiblePanel(u"Параметры импорта"_s, bar), u"panelImport"_s);
    QWidget* p = import->content();
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft);

    // No entries are added to the combo boxes here; this method only names them and ties them to
    // their fields.
    auto* root = combo(p, u"ParentGr"_s);
    b.bind(root, o.ParentGr);
    form->addRow(label(p, u"Корневая группа"_s), root);

    auto* k1 = combo(p, u"key1Format"_s);
    b.bind(k1, o.key1Format);
    form->addRow(label(p, u"Формат кода ключа 1"_s), k1);
    auto* k2 = combo(p, u"key2Format"_s);
    b.bind(k2, o.key2Format);
    form->addRow(label(p, u"Формат кода ключа 2"_s), k2);
    auto* df = combo(p, u"DateFormat"_s);
    b.bind(df, o.DateFormat);
    form->addRow(label(p, u"Формат даты"_s), df);

    // The mode, the folder button and the mask are members because TForm1::applyPhotoModeState
    // enables the last two according to the mode chosen in the first.
    photoMode = combo(p, u"ConditionalFotoRules"_s);
    b.bind(photoMode, o.ConditionalFotoRules);
    photoFolder = button(p, u"RzBitBtn10"_s, u"..."_s);
    photoFolder->setToolTip(u"Выберите папку с фотографиями"_s);
    photoFolder->setMaximumWidth(32);
    auto* photoRow = new QHBoxLayout;
    photoRow->addWidget(photoMode, 1);
    photoRow->addWidget(photoFolder);
    form->addRow(label(p, u"Доп. условия\nпереноса фото"_s), photoRow);

    photoMask = named(new QLineEdit(p), u"MaskFileFoto"_s);
    b.bind(photoMask, o.MaskFileFoto);
    form->addRow(label(p, u"Маска файла\nс фото"_s), photoMask);

    auto* tel = named(new QLineEdit(p), u"TelName"_s);
    b.bind(tel, o.TelName);
    form->addRow(label(p, u"Описание тел. номера"_s), tel);
    import->contentLayout()->addLayout(form);

    // The check boxes go into the same vertical layout as the form, after it, and so stand below
    // its rows.
    QVBoxLayout* l = import->contentLayout();
    l->addWidget(check(p, u"SyncEmpGenData"_s, u"Синхронизировать ФИО по табельному"_s,
                       o.SyncEmpGenData, b));
    l->addWidget(
        check(p, u"SyncEmpCom"_s, u"Синхронизировать коментарий по табельному"_s, o.SyncEmpCom, b));
    l->addWidget(
        check(p, u"SyncEmpPos"_s, u"Синхронизировать должность по табельному"_s, o.SyncEmpPos, b));
    l->addWidget(
        check(p, u"SyncEmpGroup"_s, u"Синхронизировать группу по табельному"_s, o.SyncEmpGroup, b));
    l->addWidget(check(p, u"ReasignKey"_s, u"Переназначать существующий ключ"_s, o.ReasignKey, b));
    l->addWidget(check(p, u"DotCreateEmpErrTab"_s,
                       u"Не созд. сотр. при пустом или ошибочном табельном"_s, o.DotCreateEmpErrTab,
                       b));
    l->addWidget(check(p, u"KeyFromApi"_s, u"Добавлять ключ по API"_s, o.KeyFromApi, b));
    l->addWidget(check(p, u"ReasignFoto"_s, u"Заменять существующее фото"_s, o.ReasignFoto, b));
    l->addWidget(check(p, u"AddAuto"_s, u"Разрешить добавлять авто в справочник"_s, o.AddAuto, b));
    // Kept for its settings key only; no command reads it.
    auto* deleteAuto =
        check(p, u"DeleteEmpAuto"_s, u"Удалять все авто у всех сотрудников перед обр."_s,
              o.DeleteEmpAuto, b);
    // A hidden widget takes no room in the layout, so the check box leaves no gap while it stays
    // bound like its neighbours.
    deleteAuto->setVisible(false);
    l->addWidget(deleteAuto);

    l->addWidget(label(p, u"Действие при автообработке:"_s));
    auto* block = named(new QRadioButton(u"блок./разблок."_s, p), u"BlockEmp"_s);
    auto* remove = named(new QRadioButton(u"удалять"_s, p), u"BlockEmpDelete"_s);
    // Both radios stand for the one field BlockEmp, the first directly and the second inverted:
    // true means block or unblock, false means delete.
    b.bind(block, o.BlockEmp);
    b.bindInverse(remove, o.BlockEmp);
    exclusiveWhenClicked({block, remove});
    auto* radios = new QHBoxLayout;
    radios->addWidget(block);
    radios->addWidget(remove);
    radios->addStretch();
    l->addLayout(radios);
    l->addWidget(check(p, u"NotShowBlockForm"_s, u"Не выводить окно Блокировки\\Удаления"_s,
                       o.NotShowBlockForm, b));

    // Second line begins with a Latin capital C, as the operators know it.
    separatorLabel = named(label(p, u"Признак блокировки - 1\nCимвол разделитель для групп - &"_s),
                           u"LabelSeparator"_s);
    // Kept as a member because TForm1::startUp later appends a second "&" and sets a buddy. Until
    // then the label has no buddy and its single "&" is plain text.
    l->addWidget(separatorLabel);
}

// "Анализ базы"
void SidePanels::buildAnalysis(Options& o, OptionBinder& b) {
    analysis = named(new CollapsiblePanel(u"Анализ базы"_s, bar), u"panelAnalysis"_s);
    QWidget* p = analysis->content();
    QVBoxLayout* l = analysis->contentLayout();
    absentFromList = button(p, u"BtnAbsentFromList"_s, u"Поиск отсутств. в списке"_s);
    l->addWidget(absentFromList);
    attendance = button(p, u"RzBitBtn8"_s, u"Анализ по посещаемости"_s);
    l->addWidget(attendance);
    auto* byDate = named(new QRadioButton(u"Анализ по граничной дате"_s, p), u"DateFind"_s);
    auto* last = named(new QRadioButton(u"Поиск последней отметки"_s, p), u"LastFind"_s);
    auto* byPeriod = named(new QRadioButton(u"Анализ по сроку"_s, p), u"PeriodFind"_s);
    // Unlike the pair in the import panel, these radios have a field each, so the settings can
    // hold none or several of them as true. Exclusivity comes from the click handler and not from
    // the data.
    b.bind(byDate, o.DateFind);
    b.bind(last, o.LastFind);
    b.bind(byPeriod, o.PeriodFind);
    exclusiveWhenClicked({byDate, last, byPeriod});
    l->addWidget(byDate);
    l->addWidget(last);
    l->addWidget(byPeriod);

    auto* form = new QFormLayout;
    auto* date = named(new QDateTimeEdit(p), u"AnalysisDate"_s);
    // The widget holds a date and a time, but this format displays and edits the date alone.
    date->setDisplayFormat(u"dd.MM.yyyy"_s);
    date->setCalendarPopup(true);
    b.bind(date, o.AnalysisDate);
    form->addRow(label(p, u"Граничная дата анализа"_s), date);
    auto* period = named(new QSpinBox(p), u"Period"_s);
    // The range has to be set before the binding. A new QSpinBox stops at 99, so a stored 365
    // written to it any earlier would be cut to 99. With this range a stored 0 becomes 1.
    period->setRange(1, 1000);
    b.bind(period, o.Period);
    form->addRow(label(p, u"Нет отметок более чем дней"_s), period);
    l->addLayout(form);

    structure = button(p, u"BtnStructure"_s, u"Анализ структуры"_s);
    departments = button(p, u"BtnDepartments"_s, u"Анализ подразделений"_s);
    dismissal = button(p, u"BtnDismissal"_s, u"Анализ по дате увольнения"_s);
    l->addWidget(structure);
    l->addWidget(departments);
    l->addWidget(dismissal);
    // Names the additional field that holds the dismissal date; it is placed under the buttons,
    // away from the form above, with its caption on a line of its own.
    auto* field = combo(p, u"FieldTermination"_s);
    b.bind(field, o.FieldTermination);
    l->addWidget(label(p, u"Доп. поле с датой увольнения"_s));
    l->addWidget(field);
    rightsByList = button(p, u"BtnRightsByList"_s, u"Администрирование по списку таб."_s);
    l->addWidget(rightsByList);
}

// "Подключение к серверу KX"
void SidePanels::buildServer(Options& o, OptionBinder& b) {
    server = named(new CollapsiblePanel(u"Подключение к серверу KX"_s, bar), u"panelServer"_s);
    QWidget* p = server->content();
    auto* form = new QFormLayout;
    auto* url = named(new QLineEdit(p), u"ServerURL"_s);
    b.bind(url, o.ServerURL);
    // "Адреc": the last letter is a Latin c, as the caption has always read.
    form->addRow(label(p, u"Адреc сервера KX"_s), url);
    auto* login = named(new QLineEdit(p), u"Login"_s);
    b.bind(login, o.Login);
    form->addRow(label(p, u"Логин"_s), login);
    auto* pass = named(new QLineEdit(p), u"Pass"_s);
    // Changes only what is drawn: the binding still works with the typed characters.
    pass->setEchoMode(QLineEdit::Password);
    b.bind(pass, o.Pass);
    form->addRow(label(p, u"Пароль"_s), pass);
    server->contentLayout()->addLayout(form);
    checkService = button(p, u"RzBitBtn4"_s, u"Проверить"_s);
    auto* status = named(new QLineEdit(p), u"ServiceStatus"_s);
    // Displayed through show, like the database version, while the address, login and password
    // above are bound as settings.
    b.show(status, o.ServiceStatusText);
    auto* row = new QHBoxLayout;
    row->addWidget(checkService);
    row->addWidget(status, 1);
    server->contentLayout()->addLayout(row);
}

// "Доп. функции"
void SidePanels::buildExtra(Options& o, OptionBinder& b) {
    extra = named(new CollapsiblePanel(u"Доп. функции"_s, bar), u"panelExtra"_s);
    QWidget* p = extra->content();
    auto* form = new QFormLayout;
    auto* naming = combo(p, u"SaveFotoFormat"_s);
    b.bind(naming, o.SaveFotoFormat);
    form->addRow(label(p, u"Формат сохранения фото"_s), naming);
    auto* number = named(new QSpinBox(p), u"PhotoNumber"_s);
    // Set before the binding for the same reason as the period: values outside 1 to 5 are pulled
    // to the nearest end, so 0 becomes 1 and 9 becomes 5.
    number->setRange(1, 5);
    b.bind(number, o.PhotoNumber);
    form->addRow(label(p, u"Номер фото"_s), number);
    extra->contentLayout()->addLayout(form);
    photoExport = button(p, u"BtnPhotoExport"_s, u"Экспорт фотографий"_s);
    photoExportListed =
        button(p, u"BtnPhotoExportListed"_s, u"Экспорт фотографий для заданных сотр. "_s);
    photoImportListed =
        button(p, u"BtnPhotoImportListed"_s, u"Импорт фотографий для заданных сотр. "_s);
    photoImportById = button(p, u"BtnPhotoImportById"_s, u"Импорт фотографий по Id "_s);
    // The braces copy the pointers as they are now, so all four buttons must have been created
    // before this loop; their order here is their order on the panel.
    for (QPushButton* btn : {photoExport, photoExportListed, photoImportListed, photoImportById})
        extra->contentLayout()->addWidget(btn);
}
