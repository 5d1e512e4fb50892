// VColorDialog: the colour picker of the preferences, Qt's own (non-native) colour dialog whose
// sixteen custom colours are the stored "Custom Colors". They are read once per store into the
// process-wide array that every VColorDialog shows, and written back, only where they changed,
// when a dialog closes with OK.
#pragma once

#include "lister/ColorRef.h"
#include "settings/CustomColors.h"

#include <QColorDialog>

namespace moraine {

class Profile;

// Main thread only.
class VColorDialog : public QColorDialog {
public:
    // Opens on `initial`; `profile` holds the custom colours and outlives the dialog.
    VColorDialog(ColorRef initial, Profile& profile, QWidget* parent = nullptr);

    ColorRef Color() const { return ToColorRef(currentColor()); }

    // The custom colours every dialog shows now.
    static CustomColorArray CustomColors();
    // Writes back the custom colours that differ from the copy taken at the last read or write:
    // a white one deletes its value, any other is written as an integer. What OK does.
    static void StoreCustomColors(Profile& profile);

    void done(int result) override;

private:
    Profile& m_profile;
};

} // namespace moraine
