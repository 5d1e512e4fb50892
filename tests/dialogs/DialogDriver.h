// Driving the program's modal dialogs from a test, as a user would: what to do once the next one
// shows, and its buttons and fields found by their text or their order.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace moraine::test {

// The dialog on the screen: the modal one, else any shown dialog; null when there is none.
inline QDialog* openDialog()
{
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        return modal;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// Runs `user` against the dialog that the next modal call shows. A dialog that never gets its
// answer is closed after a generous limit so that a failing test ends.
inline void WhenDialogShows(std::function<void(QDialog&)> user)
{
    QTimer::singleShot(0, [user] {
        QDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        user(*dialog);
    });
    QTimer::singleShot(10000, [] {
        if (QDialog* dialog = openDialog())
            dialog->done(0);
    });
}

// The `nth` widget of type W in `dialog` with this text (a failure when there is none).
template <class W>
W* named(QDialog& dialog, const char* text, int nth = 0)
{
    for (W* w : dialog.findChildren<W*>()) {
        if (w->text() == QLatin1String(text) && nth-- == 0)
            return w;
    }
    ADD_FAILURE() << "no " << text;
    return nullptr;
}

inline QPushButton* button(QDialog& dialog, const char* text)
{
    return named<QPushButton>(dialog, text);
}

// The dialog's line edits in layout order (a spin box's own line edit counts as its edit).
inline QLineEdit* edit(QDialog& dialog, int index = 0)
{
    const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
    return index < edits.size() ? edits[index] : nullptr;
}

} // namespace moraine::test
