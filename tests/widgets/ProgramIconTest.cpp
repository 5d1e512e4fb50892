// The program's icon: drawn at every size of its set, used by the frame, the application and the
// About box, and written out as PNG files for the desktop's icon theme.
#include "dialogs/AboutDialog.h"
#include "widgets/ProgramIcon.h"
#include "frame/TestFrame.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QImageReader>
#include <QLabel>
#include <gtest/gtest.h>

using namespace moraine;

TEST(ProgramIcon, EverySizeIsAnOpaqueTileOnATransparentGround)
{
    for (const int size : kProgramIconSizes) {
        SCOPED_TRACE(size);
        const QImage image = DrawProgramIcon(size);
        ASSERT_EQ(image.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255);
        // The panes sit on the tile: the centre of the left pane is light, the tile's top edge blue.
        const QColor pane = image.pixelColor(size / 3, size * 2 / 3);
        EXPECT_GT(pane.lightness(), 180);
        const QColor tile = image.pixelColor(size / 2, size / 8);
        EXPECT_GT(tile.blue(), tile.red() + 40);
        if (size >= 32) {
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "rounded corner";
        }
    }
}

TEST(ProgramIcon, TheFrameTheApplicationAndTheAboutBoxCarryIt)
{
    test::TestFrame t;
    ZKServerWnd& frame = t.Open();
    EXPECT_FALSE(frame.windowIcon().isNull());
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    const QImage shown = frame.windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage drawn = DrawProgramIcon(32).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(shown, drawn);

    AboutDialog about(ProductInfo::Moraine());
    ASSERT_NE(about.Icon(), nullptr);
    EXPECT_EQ(about.Icon()->pixmap().size(), QSize(AboutDialog::kIconSize, AboutDialog::kIconSize));
}

TEST(ProgramIcon, ExportWritesOnePngPerSizeForTheIconTheme)
{
    test::TempTree tree;
    ASSERT_EQ(ExportProgramIcons(tree.Path("icons")), "");
    for (const int size : kProgramIconSizes) {
        const QString file = QString::fromStdString(tree.Path("icons"))
            + QStringLiteral("/hicolor/%1x%1/apps/moraine.png").arg(size);
        QImageReader reader(file);
        EXPECT_EQ(reader.format(), "png") << file.toStdString();
        EXPECT_EQ(reader.size(), QSize(size, size)) << file.toStdString();
    }
    // A folder that cannot be made is named, not passed over.
    tree.Make("blocked", "a file, not a folder");
    EXPECT_NE(ExportProgramIcons(tree.Path("blocked")), "");
}
