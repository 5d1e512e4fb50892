// SetupButtons: the panel's buttons are replaced as a whole from the layout.
#include "widgets/SetupButtons.h"

#include "core/Trace.h"
#include "widgets/ButtonBar.h"
#include "widgets/FunctionIcons.h"
#include "settings/UserFunctions.h"

namespace moraine {

namespace {
constexpr const char* kTraceSource = "ZKServerWnd";
} // namespace

void SetupButtons(ButtonBar& panel, const ButtonPanelLayout& layout)
{
    TRACE("SetupButtons()");
    panel.SetCount(layout.Count());
    panel.SetColumns(layout.Columns);
    for (int i = 0; i < layout.Count(); ++i) {
        // Button(i) has to give a record for every index below Count(), as the pointer is
        // dereferenced straight away.
        const ButtonRecord* record = layout.Button(i);
        const QPixmap grey = LoadIconResource(GreyIconId(record->action));
        const QPixmap colour = LoadIconResource(ColourIconId(record->action));
        panel.SetButton(i, record->label, record->action, 0, grey, colour);
        // Action 0 skips the CommandRuns() test, so such a button is not disabled here; a nonzero
        // action is disabled when the test fails.
        if (record->action != 0 && !CommandRuns(record->action))
            panel.SetEnabled(i, false);
        if (!record->drops.empty())
            panel.SetDropList(i, record->drops);
    }
    // Called once after the loop, so a single pass sees the final count, columns, labels and drop
    // lists.
    panel.Relayout();
    TRACE("SetupButtons() done");
}

} // namespace moraine
