// The OK and Cancel row of the small name dialogs.
#pragma once

class QDialog;
class QHBoxLayout;

namespace moraine {

// A right-aligned row with "OK" (the default button, accepts) and "Cancel" (rejects), owned by
// whichever layout the caller adds it to.
QHBoxLayout* OkCancelRow(QDialog& dialog);

}  // namespace moraine
