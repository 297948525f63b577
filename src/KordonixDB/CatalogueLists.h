#pragma once

#include "KordonixDB/Connection.h"
#include "KordonixDB/Records.h"
#include "shell/NameValueList.h"

// Reads here throw DatabaseError; writes return a WriteResult and never throw.
// Lists for the field catalogue. Not connected: empty lists, the array unchanged.
namespace KordonixDB {

// Live groups under `parentId` (the roots when empty): name=id, first of a name only.
NameValueList LoadChildGroupList(Connection& c, const QString& parentId);
// Photo slots in PhotoOrder: name=photo number.
NameValueList LoadPhotoContentList(Connection& c);
// Additional field definitions ordered by name.
void LoadAdditionalFieldList(Connection& c, TListAddField& fields);

} // namespace KordonixDB
