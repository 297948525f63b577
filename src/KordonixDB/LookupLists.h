#pragma once

#include "KordonixDB/TextMatch.h"
#include "shell/NameValueList.h"

namespace KordonixDB {

// The eight lists, owned by the connection they were loaded from; they live for the
// whole run and are replaced only by their loaders.
struct LookupLists {
    NameValueList GroupIdsByPath; // group path = group id
    NameValueList GroupPathsById; // group id = group path
    // Paths whose stored form was trimmed (a name ending in a blank), untrimmed = group id:
    // lets a later run find the group a blank-ended segment once created.
    NameValueList GroupIdsByUntrimmedPath;
    NameValueList SapGroupIds;     // SAP id = group id
    NameValueList SapGroupParents; // group id = parent group id (empty for a root)
    NameValueList PositionIds;     // position name = id
    NameValueList WorkScheduleIds; // work schedule name = id
    NameValueList AccessLevelIds;  // access level name = id
    NameValueList VehicleIds;      // registration number = vehicle id

    // The lists by name (paths, positions, schedules, levels, registration numbers) ignore
    // letter case on every database, as the system's lists always have. Where the
    // database's `=` ignores trailing blanks (SQL Server) they ignore them too, in each
    // level of a path, so that a name the database would find is found in memory. The
    // lists by id keep the default.
    void useTextMatch(const TextMatch& match);
};

} // namespace KordonixDB
