#include "windows/DataSourceDialog.h"

#include "KordonixDB/ConnectionString.h"
#include "commands/ConnectDatabase.h"
#include "windows/FileDialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::Literals::StringLiterals;
namespace CS = KordonixDB::ConnectionString;

std::optional<QString> editDataSource(QWidget* parent, const QString& initial) {
    QDialog dlg(parent);
    dlg.setWindowTitle(u"Свойства канала передачи данных"_s);
    auto* form = new QFormLayout(&dlg);
    auto* provider = new QComboBox(&dlg);
    provider->setObjectName(u"provider"_s);
    provider->addItems({u"Microsoft SQL Server"_s, u"Файл БД (песочница)"_s});
    auto* server = new QLineEdit(&dlg);
    server->setObjectName(u"server"_s);
    auto* database = new QLineEdit(&dlg);
    database->setObjectName(u"database"_s);
    auto* file = new QLineEdit(&dlg);
    file->setObjectName(u"file"_s);
    auto* browse = new QPushButton(u"..."_s, &dlg);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(file, 1);
    fileRow->addWidget(browse);
    auto* windowsAuth = new QRadioButton(u"Проверка подлинности Windows"_s, &dlg);
    windowsAuth->setObjectName(u"windowsAuth"_s);
    auto* sqlAuth = new QRadioButton(u"Проверка подлинности SQL Server"_s, &dlg);
    sqlAuth->setObjectName(u"sqlAuth"_s);
    auto* user = new QLineEdit(&dlg);
    user->setObjectName(u"user"_s);
    auto* password = new QLineEdit(&dlg);
    password->setObjectName(u"password"_s);
    password->setEchoMode(QLineEdit::Password);
    auto* test = new QPushButton(u"Проверить подключение"_s, &dlg);
    test->setObjectName(u"testConnection"_s);
    auto* result = new QLabel(&dlg);
    result->setObjectName(u"testResult"_s);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);

    form->addRow(u"Поставщик:"_s, provider);
    form->addRow(u"Сервер:"_s, server);
    form->addRow(u"База данных:"_s, database);
    form->addRow(u"Файл БД:"_s, fileRow);
    form->addRow(windowsAuth);
    form->addRow(sqlAuth);
    form->addRow(u"Пользователь:"_s, user);
    form->addRow(u"Пароль:"_s, password);
    form->addRow(test, result);
    form->addRow(buttons);

    const CS::DataSource ds = CS::toDataSource(initial);
    provider->setCurrentIndex(ds.sandbox ? 1 : 0);
    server->setText(ds.server);
    database->setText(ds.database);
    file->setText(QDir::toNativeSeparators(ds.file));
    (ds.windowsAuth ? windowsAuth : sqlAuth)->setChecked(true);
    user->setText(ds.user);
    password->setText(ds.password);

    const auto current = [&] {
        CS::DataSource d;
        d.sandbox = provider->currentIndex() == 1;
        d.file = file->text().trimmed();
        d.server = server->text().trimmed();
        d.database = database->text().trimmed();
        d.windowsAuth = windowsAuth->isChecked();
        d.user = user->text();
        d.password = password->text();
        return CS::fromDataSource(d);
    };
    const auto applyProvider = [&] {
        const bool sandbox = provider->currentIndex() == 1;
        for (QWidget* w : {static_cast<QWidget*>(server), static_cast<QWidget*>(database),
                           static_cast<QWidget*>(windowsAuth), static_cast<QWidget*>(sqlAuth)})
            w->setEnabled(!sandbox);
        user->setEnabled(!sandbox && sqlAuth->isChecked());
        password->setEnabled(!sandbox && sqlAuth->isChecked());
        file->setEnabled(sandbox);
        browse->setEnabled(sandbox);
    };
    applyProvider();
    QObject::connect(provider, &QComboBox::currentIndexChanged, &dlg, applyProvider);
    QObject::connect(sqlAuth, &QRadioButton::toggled, &dlg, applyProvider);
    QObject::connect(browse, &QPushButton::clicked, &dlg, [&] {
        const QString f = FileDialogs::openFileName(&dlg, u"Файл БД"_s, file->text());
        if (!f.isEmpty())
            file->setText(QDir::toNativeSeparators(f));
    });
    QObject::connect(test, &QPushButton::clicked, &dlg,
                     [&] { result->setText(DatabaseCommands::testConnection(current())); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);

    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return current();
}
