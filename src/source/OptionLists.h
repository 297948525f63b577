#pragma once

#include "shell/Selector.h"

class Workspace;

// The option selectors' entries and the rules that restore their stored values.
namespace OptionLists {

void fillSaveFotoFormat(Selector& s);
void fillKeyFormat(Selector& s);
void fillDateFormat(Selector& s);
void fillPhotoMode(Selector& s);

// Photo modes 1..4 use the mask field; 3 and 4 the folder button.
bool photoModeUsesMask(const Selector& photoMode);
bool photoModeUsesFolder(const Selector& photoMode);

// Rebuilds every selector from the stored values of the AppState.
void ComboboxList(Workspace& ws);

} // namespace OptionLists
