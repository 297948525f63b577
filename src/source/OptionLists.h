#pragma once

#include "shell/Selector.h"

#include <QList>
#include <QString>
#include <functional>

struct AppState;
struct Options;
class FieldCatalogue;
class WorkingTable;

// What the catalogue and the selectors read from the database; empty without one.
struct AdditionalFieldItem {
    QString type; // "0" text, "1", "3" ...
    QString id;
    QString name;
};
struct PhotoContentItem {
    QString name;
    QString number;
};
struct GroupItem {
    QString name;
    QString id;
};
struct CatalogueSource {
    std::function<QList<AdditionalFieldItem>()> additionalFields; // ordered by name
    std::function<QList<PhotoContentItem>()> photoContents;       // in photo order
    std::function<QList<GroupItem>()> rootGroups; // not removed, named, first of equal names
};

// The option selectors' entries and the rules that restore their stored values.
namespace OptionLists {

void fillSaveFotoFormat(Selector& s);
void fillKeyFormat(Selector& s);
void fillDateFormat(Selector& s);
void fillPhotoMode(Selector& s);

// Photo modes 1..4 use the mask field; 3 and 4 the folder button.
bool photoModeUsesMask(const Selector& photoMode);
bool photoModeUsesFolder(const Selector& photoMode);

// Rebuilds the catalogue and every selector from `source`, restores the stored selections
// and the mapping row. Without a loaded file (`fileLoaded` false) the table gets one
// column per catalogue entry.
void rebuild(Options& o, AppState& st, FieldCatalogue& catalogue, WorkingTable& table,
             const CatalogueSource& source, bool fileLoaded);

} // namespace OptionLists
