/*
 * Fills the workspace's catalogue source and command slots with lambdas that capture the workspace
 * by reference. Installing runs none of them: each list is queried through ws.db when it is asked
 * for, so this can be done before a connection exists. The list readers share one wrapper that
 * turns an exception into an empty list.
 */
#include "commands/CommandWiring.h"

#include "KordonixDB/CatalogueLists.h"
#include "commands/ConnectDatabase.h"
#include "commands/FileLoading.h"
#include "commands/MainCommands.h"
#include "commands/PhotoFolder.h"
#include "commands/ServiceCommands.h"
#include "shell/ErrorReport.h"
#include "workspace/Workspace.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The catalogue's database lists; a failing query leaves its list empty.
template <class F> auto orEmpty(F read) -> decltype(read()) {
    // The trailing return type makes `{}` an empty list of whatever type the reader returns. The
    // caller cannot tell a failed query from one without rows; the difference shows only on
    // stderr.
    try {
        return read();
    } catch (const std::exception& e) {
        ErrorReport::toStderr(u"catalogue lists"_s, e);
        return {};
    }
}

void installCatalogueSource(Workspace& ws) {
    CatalogueSource& src = ws.catalogueSource;
    src.additionalFields = [&ws] {
        // Query and conversion both run inside the wrapper, so a failure part-way drops the
        // partial list instead of returning it.
        return orEmpty([&ws] {
            KordonixDB::TListAddField fields;
            KordonixDB::LoadAdditionalFieldList(ws.db, fields);
            QList<AdditionalFieldItem> out;
            for (const auto& f : fields)
                out.append({f.FieldType, f.FieldId, f.FieldName});
            return out;
        });
    };
    src.photoContents = [&ws] {
        return orEmpty([&ws] {
            QList<PhotoContentItem> out;
            // The named local keeps the list alive for the whole loop; calling items() on the
            // temporary in the loop header could leave a dangling reference.
            const NameValueList list = KordonixDB::LoadPhotoContentList(ws.db);
            for (const auto& item : list.items())
                out.append({item.name, item.value});
            return out;
        });
    };
    src.rootGroups = [&ws] {
        return orEmpty([&ws] {
            QList<GroupItem> out;
            const NameValueList list = KordonixDB::LoadChildGroupList(ws.db, QString());
            for (const auto& item : list.items())
                out.append({item.name, item.value});
            return out;
        });
    };
}

} // namespace

void installMainCommands(Workspace& ws) {
    installCatalogueSource(ws);
    MainCommandSet& c = ws.commands;
    c.openFile = [&ws] { FileLoading::openFile(ws); };
    c.chooseSheet = [&ws](int position) { FileLoading::chooseSheet(ws, position); };
    c.choosePhotoFolder = [&ws] { PhotoFolder::choose(ws); };
    c.stopTransfer = [&ws] { MainCommands::stopTransfer(ws); };
    c.clearLog = [&ws] { MainCommands::clearLog(ws); };
    c.unlock = [&ws] { MainCommands::unlock(ws); };
    // Sets the connect, change and close slots, which other code tests for being empty before it
    // calls them.
    DatabaseCommands::install(ws);
    ServiceCommands::wire(ws);
}
