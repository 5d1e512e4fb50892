// The real pickers: modal Qt dialogs of our own look (not the desktop's native ones, so the
// custom colours and the font choices behave the same everywhere).
#include "frame/PrefsPickers.h"

#include "frame/VColorDialog.h"
#include "lister/Fonts.h"
#include "platform/Display.h"

#include <QFileDialog>
#include <QFontDialog>

#include <cstdlib>

namespace moraine {

// Builds three callbacks that let the user choose a colour, a font or a folder. Each runs a modal
// dialog and returns the choice, or nullopt on cancel, so that a caller can tell a cancel from a
// choice. The colour callback holds a reference to the profile, which must therefore outlive the
// returned pickers.
PrefsPickers DefaultPrefsPickers(Profile& profile)
{
    PrefsPickers pickers;
    pickers.color = [&profile](ColorRef initial, QWidget* parent) -> std::optional<ColorRef> {
        VColorDialog dialog(initial, profile, parent);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.Color();
    };
    pickers.font = [](const FontDescription& initial, QWidget* parent) -> std::optional<FontDescription> {
        FontDescription shown = initial;
        // The dialog gets the height without its sign, so -12 is shown as 12; the unchanged
        // initial still goes to DescriptionFromFont below.
        shown.height = std::abs(shown.height);
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, FontFromDescription(shown), parent, QString(),
            QFontDialog::DontUseNativeDialog | QFontDialog::ScalableFonts | QFontDialog::NonScalableFonts);
        if (!ok)
            return std::nullopt;
        return DescriptionFromFont(chosen, initial, platform::LogicalDpiY());
    };
    pickers.folder = [](const std::string& initial, QWidget* parent) -> std::optional<std::string> {
        const QString chosen = QFileDialog::getExistingDirectory(parent, QStringLiteral("Choose a folder"),
            QString::fromStdString(initial), QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        // An empty path is how the dialog reports a cancel.
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen.toStdString();
    };
    return pickers;
}

} // namespace moraine
