// The small-icon list: one index per kind of entry, the same from any thread; an icon for every
// kind even where no icon theme is installed; the choice of an installed theme at start-up.
#include "platform/IconProvider.h"
#include "platform/Thread.h"

#include "support/TempTree.h"

#include <QImage>
#include <gtest/gtest.h>

using moraine::Thread;
using moraine::platform::DrawIcon;
using moraine::platform::DrawnIcon;
using moraine::platform::IconProvider;
using moraine::test::TempTree;

namespace {

// Qt's icon theme settings, put back after each test.
class ThemeSettings : public testing::Test {
protected:
    // Runs after a test that an ASSERT left early as well, so one test's theme never reaches the
    // next.
    void TearDown() override
    {
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setThemeName(m_theme);
        QIcon::setFallbackThemeName(m_fallback);
    }
    TempTree tree;

private:
    // These initialisers run when the fixture is built, before the test body, so they hold the
    // settings as the test found them. GoogleTest builds a new fixture for each test.
    QStringList m_paths = QIcon::themeSearchPaths();
    QString m_theme = QIcon::themeName();
    QString m_fallback = QIcon::fallbackThemeName();
};

using IconsWithoutATheme = ThemeSettings;
using ThemeChoice = ThemeSettings;

QImage Picture(const QIcon& icon)
{
    // Both sides of a comparison are brought to this one format, since images of different formats
    // are not equal even when they look the same.
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

int OpaquePixels(const QImage& image)
{
    // Counts pixels whose alpha is not zero, so half-transparent edges count too and a blank image
    // gives 0.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) != 0;
    return count;
}

} // namespace

TEST(IconProvider, OneIndexPerKindFromAnyThread)
{
    IconProvider icons;
    // The path names nothing on disk, so the folder flag alone has to be enough for the answer.
    EXPECT_EQ(icons.IconIndex("/no/such/folder", true), IconProvider::kFolderIndex);
    EXPECT_EQ(icons.IconName(IconProvider::kFolderIndex), "folder");
    int text = icons.IconIndex("/tmp/notes.txt", false);
    int image = icons.IconIndex("/tmp/photo.png", false);
    EXPECT_NE(text, image);
    EXPECT_NE(text, IconProvider::kFolderIndex);
    // The index belongs to the kind and not to the file: another folder and another name with the
    // same extension give the index of photo.png.
    EXPECT_EQ(icons.IconIndex("/elsewhere/other.png", false), image);
    EXPECT_EQ(icons.IconIndex("/tmp/no-extension-at-all", false), IconProvider::kFileIndex);
    int fromWorker = -1;
    Thread worker;
    // The worker writes a plain int. Join comes before the read, so no lock or atomic is needed.
    worker.Start([&] { fromWorker = icons.IconIndex("/x/y/third.png", false); });
    worker.Join();
    EXPECT_EQ(fromWorker, image);
    // Count() serves here as an index that was not handed out; its name is empty.
    EXPECT_EQ(icons.IconName(icons.Count()), "");
}

TEST_F(IconsWithoutATheme, EveryKindGetsItsOwnDrawing)
{
    // Nothing has been made in the tree, so the search finds no theme. The path is set before the
    // provider exists, so it holds whenever the provider looks its icons up.
    QIcon::setThemeSearchPaths({ QString::fromStdString(tree.Root()) });
    IconProvider icons;
    struct Case {
        const char* path;
        bool folder;
        DrawnIcon drawn;
    };
    const Case cases[] = {
        { "/t/sub", true, DrawnIcon::Folder },
        { "/t/plain-file", false, DrawnIcon::File },
        { "/t/font.ttf", false, DrawnIcon::File }, // a kind with no drawing of its own
        { "/t/notes.txt", false, DrawnIcon::Text },
        { "/t/photo.png", false, DrawnIcon::Image },
        { "/t/song.mp3", false, DrawnIcon::Audio },
        { "/t/film.mp4", false, DrawnIcon::Video },
        { "/t/bundle.zip", false, DrawnIcon::Archive },
        { "/t/bundle.tar.gz", false, DrawnIcon::Archive },
        { "/t/run.sh", false, DrawnIcon::Program },
        { "/t/letter.odt", false, DrawnIcon::Document },
        { "/t/paper.pdf", false, DrawnIcon::Document },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Two steps, as a caller takes them: path and flag give an index, and the index gives the
        // icon.
        const QImage picture = Picture(icons.Icon(icons.IconIndex(c.path, c.folder)));
        // The comparison below would also pass if both pictures were blank. A 16 x 16 picture has
        // 256 pixels, and more than 40 of them must show.
        EXPECT_GT(OpaquePixels(picture), 40);
        EXPECT_EQ(picture, DrawIcon(c.drawn).toImage().convertToFormat(QImage::Format_ARGB32));
    }
    const std::pair<int, DrawnIcon> rows[] = {
        { IconProvider::kVolumeIndex, DrawnIcon::Drive }, { IconProvider::kRemovableIndex, DrawnIcon::Drive },
        { IconProvider::kNetworkIndex, DrawnIcon::Network },
        { IconProvider::kServerIndex, DrawnIcon::Server },
        { icons.Count(), DrawnIcon::File }, // an index it never gave
    };
    // These kinds are asked for by index, not by path. Volumes and removable drives share one
    // drawing, and an unknown index gets the plain file.
    for (const auto& [index, drawn] : rows) {
        SCOPED_TRACE(index);
        EXPECT_EQ(
            Picture(icons.Icon(index)), DrawIcon(drawn).toImage().convertToFormat(QImage::Format_ARGB32));
    }
    // Guards against a DrawIcon that paints the same picture for every kind, which the comparisons
    // above would accept.
    EXPECT_NE(Picture(icons.Icon(IconProvider::kFolderIndex)), Picture(icons.Icon(IconProvider::kFileIndex)));
}

TEST_F(IconsWithoutATheme, AThemeIconComesFirst)
{
    // The smallest theme: a red 16 x 16 folder.
    tree.Make("Mine/index.theme",
        "[Icon Theme]\nName=Mine\nDirectories=16x16/places\n\n"
        "[16x16/places]\nSize=16\nType=Fixed\n");
    // The folder must exist before the picture is saved, since QImage::save makes no folders.
    tree.Make("Mine/16x16/places/");
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(tree.Path("Mine/16x16/places/folder.png"))));
    QIcon::setThemeSearchPaths({ QString::fromStdString(tree.Root()) });
    QIcon::setThemeName(QStringLiteral("Mine"));
    IconProvider icons;
    // The middle pixel is enough to tell the theme's plain red square from the built-in drawing.
    EXPECT_EQ(Picture(icons.Icon(IconProvider::kFolderIndex)).pixelColor(8, 8), QColor(Qt::red));
    // The theme has no icon for files, so this kind still gets its drawing: the choice is made for
    // each icon, not once for the whole theme.
    EXPECT_EQ(Picture(icons.Icon(IconProvider::kFileIndex)),
        DrawIcon(DrawnIcon::File).toImage().convertToFormat(QImage::Format_ARGB32));
}

TEST_F(ThemeChoice, AnInstalledThemeReplacesNoneButTheSessionsOwnIsKept)
{
    // Themes installed in an XDG data folder that Qt was not told to search.
    for (const char* theme : { "Adwaita", "Mine" })
        tree.Make(std::string("share/icons/") + theme + "/index.theme", "[Icon Theme]\nName=x\n");
    // Qt is pointed at this folder below. It holds no theme, so the themes can only be found
    // through XDG_DATA_DIRS.
    tree.Make("unrelated/");
    // Asked separately because qgetenv gives an empty array both for an unset variable and for an
    // empty one.
    const bool dataDirsSet = qEnvironmentVariableIsSet("XDG_DATA_DIRS");
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(tree.Path("share")));
    struct Case {
        const char* session;
        const char* fallback;
        const char* theme;
        const char* fallbackAfter;
    };
    // An installed session theme stays, even where Adwaita is there too. In the third row only the
    // fallback changes, from hicolor, which is not in the tree, to Adwaita; in the last row both
    // names are installed and both stay.
    const Case cases[] = {
        { "hicolor", "hicolor", "Adwaita", "Adwaita" },
        { "NotInstalled", "", "Adwaita", "Adwaita" },
        { "Mine", "hicolor", "Mine", "Adwaita" },
        { "Mine", "Mine", "Mine", "Mine" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.session);
        // The call under test changes these settings, so each row sets all three again. Otherwise
        // share/icons would still be in the search paths from the row before, and the check for it
        // would prove nothing.
        QIcon::setThemeSearchPaths({ QString::fromStdString(tree.Path("unrelated")) });
        QIcon::setThemeName(QString::fromLatin1(c.session));
        QIcon::setFallbackThemeName(QString::fromLatin1(c.fallback));
        IconProvider::UseInstalledTheme();
        EXPECT_TRUE(QIcon::themeSearchPaths().contains(QString::fromStdString(tree.Path("share/icons"))));
        EXPECT_EQ(QIcon::themeName().toStdString(), c.theme);
        EXPECT_EQ(QIcon::fallbackThemeName().toStdString(), c.fallbackAfter);
    }
    // The fixture puts back Qt's settings but not the environment. The loop uses only EXPECT,
    // which does not leave the test, so this is reached after a failed row too.
    if (dataDirsSet)
        qputenv("XDG_DATA_DIRS", dataDirs);
    else
        qunsetenv("XDG_DATA_DIRS");
}
