#pragma once

#include <QString>
#include <optional>

class QWidget;

// The data-source dialog: provider (SQL Server or sandbox file), server, database,
// Windows or SQL authentication, user, password and "Проверить подключение".
// Initial string in, edited string out; nullopt when cancelled.
std::optional<QString> editDataSource(QWidget* parent, const QString& initial);
