#include "commands/ConnectDatabase.h"

#include "KordonixDB/DatabaseVersion.h"
#include "commands/OptionListsRebuild.h"
#include "workspace/Workspace.h"

using namespace Qt::Literals::StringLiterals;

namespace DatabaseCommands {

namespace {

// The version as read; a read that failed gives the "Ошибка" line and its reason.
KordonixDB::DatabaseVersion versionOf(KordonixDB::Connection& c, QString* failure = nullptr) {
    try {
        return KordonixDB::GetDatabaseVersion(c);
    } catch (const KordonixDB::DatabaseError& e) {
        if (failure)
            *failure = e.text();
        return {};
    }
}

} // namespace

void connectDatabase(Workspace& ws) {
    ws.state.DatabaseConnected = false;
    ws.options.DatabaseVersionText.clear();
    if (ws.db.isOpen())
        ws.db.close();
    if (ws.options.ConectionStringKX.isEmpty() && !ws.state.AutoMode) {
        const auto edited = ws.dialogs().editConnectionString(QString());
        if (edited && !edited->isEmpty())
            ws.options.ConectionStringKX = *edited;
    }
    // An open failure is not reported here: the version read decides.
    ws.db.open(ws.options.ConectionStringKX);
    QString readFailure;
    const KordonixDB::DatabaseVersion v = versionOf(ws.db, &readFailure);
    ws.options.DatabaseVersionText = v.line;
    ws.window().refreshFromCore();
    ws.pump().processEvents();
    if (v.ok) {
        ws.state.DatabaseConnected = true;
        ws.log.add(u"БД подключенна"_s);
        rebuildOptionLists(ws);
        ws.window().refreshFromCore();
    } else {
        ws.log.add(u"Ощибка подключения к БД"_s);
        // The driver's words (they never hold the connection string).
        QString reason = ws.db.lastError();
        if (reason.isEmpty())
            reason = readFailure;
        if (!reason.isEmpty())
            ws.log.add(u"Причина: "_s + reason.simplified());
    }
}

void changeConnectionParameters(Workspace& ws) {
    // The dialog opens on the string in use; cancelling it leaves the connection open and
    // the string as it was. Only a new string closes the connection and connects anew.
    const auto edited = ws.dialogs().editConnectionString(ws.options.ConectionStringKX);
    if (!edited || edited->isEmpty())
        return;
    ws.state.DatabaseConnected = false;
    ws.options.DatabaseVersionText.clear();
    if (ws.db.isOpen())
        ws.db.close();
    ws.options.ConectionStringKX = *edited;
    ws.window().refreshFromCore();
    connectDatabase(ws);
}

QString testConnection(const QString& connectionString) {
    KordonixDB::Connection c;
    if (!c.open(connectionString))
        return u"Ошибка: "_s + c.lastError();
    const KordonixDB::DatabaseVersion v = versionOf(c);
    return v.ok ? u"Подключение успешно. "_s + v.line : u"Ошибка чтения версии БД"_s;
}

void install(Workspace& ws) {
    ws.commands.connectDatabase = [&ws] { connectDatabase(ws); };
    ws.commands.changeConnectionParameters = [&ws] { changeConnectionParameters(ws); };
    ws.commands.closeDatabase = [&ws] { ws.db.close(); };
}

} // namespace DatabaseCommands
