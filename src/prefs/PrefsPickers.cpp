// The real pickers: modal Qt dialogs of our own look (not the desktop's native ones, so the
// custom colours and the font choices behave the same everywhere).
#include "prefs/PrefsPickers.h"

#include "prefs/VColorDialog.h"
#include "lister/Fonts.h"
#include "platform/Display.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>

#include <cstdlib>

namespace moraine {

namespace {

// Fonts are chosen by face, style and size only: the dialog's one list box, the writing system,
// goes with its label.
void HideScriptChoice(QFontDialog& dialog)
{
    for (QComboBox* box : dialog.findChildren<QComboBox*>()) {
        box->hide();
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->buddy() == box)
                label->hide();
    }
}

} // namespace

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
        shown.height = std::abs(shown.height);
        QFontDialog dialog(FontFromDescription(shown), parent);
        dialog.setOptions(QFontDialog::DontUseNativeDialog | QFontDialog::ScalableFonts | QFontDialog::NonScalableFonts);
        HideScriptChoice(dialog);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return DescriptionFromFont(dialog.selectedFont(), initial, platform::LogicalDpiY());
    };
    pickers.folder = [](const std::string& initial, QWidget* parent) -> std::optional<std::string> {
        const QString chosen = QFileDialog::getExistingDirectory(parent, QStringLiteral("Choose a folder"),
            QString::fromStdString(initial), QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen.toStdString();
    };
    return pickers;
}

} // namespace moraine
