/*
 * Turns an employee's current access levels into the full list to send after an assignment or a
 * removal. Both operations start from the new list that liveLevels builds, so the received data
 * stays unchanged, and both match identifiers through sameLevel.
 */
#include "rights/AccessLevelLists.h"

#include "KordonixDB/Utilities.h"

using namespace Qt::Literals::StringLiterals;

namespace AccessLevelLists {

namespace {

// The levels of the answer that are not removed, in its order, with their end dates.
std::vector<AccessLevelPeriod> liveLevels(const LAccessLevelsData& own) {
    std::vector<AccessLevelPeriod> out;
    // An answer without this list counts as no levels: forAssign then returns just the ticked
    // ones, forRemove an empty list.
    const auto* items = own.itemList(u"AccessLevelsSlimInfo"_s);
    if (!items)
        return out;
    for (const auto& level : *items) {
        if (level->boolValue(u"IsRemoved"_s))
            continue;
        out.emplace_back(level->text(u"Id"_s), level->value(u"EndDate"_s));
    }
    return out;
}

bool sameLevel(const AccessLevelPeriod& p, const QString& id) {
    return !KordonixDB::TextDiffers(p.text(u"m_Item1"_s), id);
}

void setEnd(AccessLevelPeriod& p, const std::optional<QString>& endDate) {
    // No date has to be set as nil explicitly, or a level that had an end date would keep it.
    if (endDate)
        p.set(u"m_Item2"_s, *endDate);
    else
        p.setNil(u"m_Item2"_s);
}

} // namespace

std::vector<AccessLevelPeriod> forAssign(const LAccessLevelsData& own, const QStringList& ticked,
                                         const std::optional<QString>& endDate) {
    std::vector<AccessLevelPeriod> list = liveLevels(own);
    for (const QString& id : ticked) {
        bool matched = false;
        // The loop goes on after a match, so entries that repeat an id all get the date. A ticked
        // id listed twice is appended once, as the second pass finds the first.
        for (AccessLevelPeriod& p : list) {
            if (sameLevel(p, id)) {
                setEnd(p, endDate);
                matched = true;
            }
        }
        if (!matched)
            list.emplace_back(id, endDate);
    }
    return list;
}

std::vector<AccessLevelPeriod> forRemove(const LAccessLevelsData& own, const QStringList& ticked) {
    std::vector<AccessLevelPeriod> kept;
    // The temporary list lives until the loop ends, so its elements can be moved out. Own levels
    // A, B, C with B and D ticked give A, C.
    for (AccessLevelPeriod& p : liveLevels(own)) {
        const bool isTicked = std::any_of(ticked.begin(), ticked.end(),
                                          [&p](const QString& id) { return sameLevel(p, id); });
        if (!isTicked)
            kept.push_back(std::move(p));
    }
    return kept;
}

} // namespace AccessLevelLists
