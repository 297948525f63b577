#include "KordonixDB/LookupLists.h"

namespace KordonixDB {

void LookupLists::useTextMatch(const TextMatch& match) {
    NameValueList::KeyRule byPath, byName; // empty: the case-insensitive default
    if (match.kind() != TextMatch::Kind::Exact) {
        const TextMatch padded(TextMatch::Kind::PaddedCaseInsensitive);
        byPath = [padded](const QString& path) { return padded.pathKey(path); };
        byName = [padded](const QString& name) { return padded.key(name); };
    }
    GroupIdsByPath.setKeyRule(byPath);
    GroupIdsByUntrimmedPath.setKeyRule(byPath);
    for (NameValueList* list : {&PositionIds, &WorkScheduleIds, &AccessLevelIds, &VehicleIds})
        list->setKeyRule(byName);
}

} // namespace KordonixDB
