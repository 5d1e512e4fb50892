// The colour picker with stored custom colours. Qt keeps one set of custom colours for the
// whole process, which is exactly the one shared array we keep; the copy beside it tells which
// entries changed.
#include "prefs/VColorDialog.h"

#include "settings/Profile.h"

namespace moraine {

namespace {

struct SharedColors {
    const platform::Store* store = nullptr; // the store the array was read from
    CustomColorArray copy {};
};

SharedColors& Shared()
{
    static SharedColors shared;
    return shared;
}

// Reads the stored colours into Qt's custom colours the first time a store is used.
void LoadOnce(const Profile& profile)
{
    SharedColors& shared = Shared();
    if (shared.store == &profile.Store())
        return;
    shared.store = &profile.Store();
    shared.copy = ReadCustomColors(profile);
    for (int i = 0; i < kCustomColorCount; ++i)
        QColorDialog::setCustomColor(i, ToQColor(shared.copy[static_cast<size_t>(i)]));
}

} // namespace

VColorDialog::VColorDialog(ColorRef initial, Profile& profile, QWidget* parent)
    // The custom colours are in place before the dialog builds its colour wells.
    : QColorDialog((LoadOnce(profile), ToQColor(initial)), parent)
    , m_profile(profile)
{
    setOption(QColorDialog::DontUseNativeDialog);
}

CustomColorArray VColorDialog::CustomColors()
{
    CustomColorArray colors;
    for (int i = 0; i < kCustomColorCount; ++i)
        colors[static_cast<size_t>(i)] = ToColorRef(QColorDialog::customColor(i));
    return colors;
}

void VColorDialog::StoreCustomColors(Profile& profile)
{
    LoadOnce(profile);
    WriteChangedCustomColors(profile, CustomColors(), Shared().copy);
}

void VColorDialog::done(int result)
{
    if (result == QDialog::Accepted)
        StoreCustomColors(m_profile);
    QColorDialog::done(result);
}

} // namespace moraine
