// Filling the button panel from the stored button layout.
#pragma once

#include "settings/ButtonPanelLayout.h"

namespace moraine {

class ButtonBar;

// Replaces the panel's buttons with those of `layout`: count, columns, and per button its label,
// action, the function's grey and colour icons (none for an action without icons or outside 101
// to 126) and its drop-down list; then lays the panel out. Main thread.
void SetupButtons(ButtonBar& panel, const ButtonPanelLayout& layout);

} // namespace moraine
