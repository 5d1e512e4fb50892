// The Properties dialog on real files and folders: the values it shows, a folder counted while the
// dialog stays open, closing it while the count runs, and the dialog reached through the prompts.
#include "dialogs/QtPrompts.h"
#include "dialogs/PropertiesDialog.h"
#include "platform/Event.h"
#include "platform/Volumes.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace moraine;
using moraine::test::TempTree;

namespace {

// Builds the Properties dialog on files in a temporary tree and reads its rows back by their
// label. Values for a single file are checked as soon as the dialog is constructed, while a folder
// is counted by a worker whose figures arrive through the event loop, so those tests show the
// dialog and wait. One test swaps in its own counting function to hold the count open while the
// dialog closes. The last goes through QtPrompts, where the call blocks and a timer queued
// beforehand plays the user.
std::string Text(const PropertiesDialog& dialog, const char* label)
{
    return dialog.Value(QString::fromLatin1(label)).toStdString();
}

// Used for rows whose full wording depends on the machine, such as dates, volume and free space.
bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(PropertiesDialog, AFileShowsItsRealValues)
{
    TempTree tree;
    tree.Make("notes.txt", std::string(999, 'n'));
    const std::string path = tree.Path("notes.txt");
    // Sets the mode explicitly so that the umask of the test run cannot change the expected
    // rw-r-----.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    // The first entry is the access time, the second the modification time. A moment in February
    // keeps the year 2001 in every time zone, which is all the checks below look for.
    const timespec times[2] = { { 981201600, 0 }, { 981201600, 0 } }; // 2001-02-03 12:00 UTC
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    // The target is relative to the folder of the link, and the dialog shows it as stored, not as
    // a full path.
    ASSERT_EQ(symlink("notes.txt", tree.Path("link").c_str()), 0);

    PropertiesDialog dialog(path);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Properties of notes.txt");
    EXPECT_EQ(Text(dialog, "Name:"), "notes.txt");
    EXPECT_EQ(Text(dialog, "Kind:"), "File");
    EXPECT_EQ(Text(dialog, "Location:"), tree.Root());
    EXPECT_EQ(Text(dialog, "Size:"), "999 bytes");
    EXPECT_EQ(Text(dialog, "Permissions:"), "rw-r----- (0640)");
    // The test process created the file, so its effective user is the expected owner.
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(Text(dialog, "Owner:"), std::string(user->pw_name) + " (" + std::to_string(geteuid()) + ")");
    EXPECT_TRUE(Has(Text(dialog, "Modified:"), "2001")) << Text(dialog, "Modified:");
    EXPECT_TRUE(Has(Text(dialog, "Accessed:"), "2001")) << Text(dialog, "Accessed:");
    // The creation time cannot be set with utimensat, so the row only has to hold something.
    EXPECT_FALSE(Text(dialog, "Created:").empty());
    EXPECT_TRUE(Has(Text(dialog, "Volume:"), platform::VolumeOf(path)->root)) << Text(dialog, "Volume:");
    EXPECT_TRUE(Has(Text(dialog, "Free space:"), " free of ")) << Text(dialog, "Free space:");
    EXPECT_EQ(Text(dialog, "Link target:"), ""); // no such row
    EXPECT_FALSE(dialog.Counting());

    PropertiesDialog link(tree.Path("link"));
    EXPECT_EQ(Text(link, "Kind:"), "Link to a file");
    EXPECT_EQ(Text(link, "Link target:"), "notes.txt");
    // The size is that of the file the link leads to. The link itself would give 9 bytes, the
    // length of "notes.txt".
    EXPECT_EQ(Text(link, "Size:"), "999 bytes");

    // A path that does not exist still gives a dialog, with an Error row to explain it.
    PropertiesDialog missing(tree.Path("gone"));
    EXPECT_TRUE(Has(Text(missing, "Error:"), "No such file")) << Text(missing, "Error:");
}

TEST(PropertiesDialog, AFolderIsCountedWhileTheDialogIsOpen)
{
    TempTree tree;
    // The two files hold 5 and 3 bytes, which makes the 8 bytes expected below. The one folder
    // counted is "sub"; "top" itself is left out.
    tree.Make("top/a", "12345");
    tree.Make("top/sub/b", "123");
    PropertiesDialog dialog(tree.Path("top/"));
    EXPECT_EQ(Text(dialog, "Kind:"), "Folder");
    QSignalSpy finished(&dialog, &PropertiesDialog::CountFinished);
    dialog.show();
    // The signal may have come before this line. Waiting then would look for a second one and time
    // out, so the count is tested first.
    ASSERT_TRUE(finished.count() == 1 || finished.wait(20000));
    EXPECT_FALSE(dialog.Counting());
    EXPECT_EQ(Text(dialog, "Size:"), "8 bytes in 2 files and 1 folder");
}

TEST(PropertiesDialog, ClosingWhileTheCountRunsStopsItsWorker)
{
    TempTree tree;
    tree.Make("top/");
    // The event and the flag are declared before the dialog, so they outlive it; the worker uses
    // both by reference.
    Event started { Event::Reset::Manual };
    std::atomic<bool> sawStop { false };
    // A count that goes on until it is told to stop, as one of a huge tree would.
    auto endless = [&](const std::string&, platform::FolderCount& count, const std::function<bool()>& stopped,
                       const std::function<void(const platform::FolderCount&)>& progress) {
        count.files = 7;
        // Progress is reported before the event is set, so the 7 files are already on their way
        // when the test goes on.
        progress(count);
        started.Set();
        while (!stopped())
            std::this_thread::yield();
        sawStop = true;
        return platform::SystemError {};
    };
    auto dialog = std::make_unique<PropertiesDialog>(tree.Path("top/"), nullptr, endless);
    dialog->show();
    ASSERT_TRUE(started.Wait(std::chrono::seconds(20)));
    // The dialog answers meanwhile: the figures so far reach it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Has(Text(*dialog, "Size:"), "7 files"); }, 20000));
    EXPECT_TRUE(dialog->Counting());
    dialog->close();
    // Destroying the dialog must end the worker. The flag is read straight afterwards with no
    // further wait, so a worker still running at that point would fail the test.
    dialog.reset();
    EXPECT_TRUE(sawStop);
}

TEST(PropertiesDialog, ThePromptsShowItUntilClosed)
{
    TempTree tree;
    tree.Make("shown.txt", "x");
    std::string title;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<PropertiesDialog*>(QApplication::activeModalWidget());
        // A failure here leaves only the lambda, with the dialog still open; the timer below then
        // closes it so that Properties can return.
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle().toStdString();
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Close"))
                button->click();
    });
    QTimer::singleShot(10000, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    QtPrompts prompts;
    prompts.Properties(tree.Path("shown.txt"));
    // The title is filled in only by the callback, so this also proves that a Properties dialog
    // was the active modal one.
    EXPECT_EQ(title, "Properties of shown.txt");
}
