// Building the status line.
#include "lister/StatusLine.h"

#include "core/ItemTable.h"

#include <QString>

namespace moraine {

namespace {
// The width is a minimum and counts the group separators: at width 8, 1234567 in a locale that
// groups with commas is the nine characters "1,234,567" and is printed whole.
QString Figure(std::uint64_t value, int width, const QLocale& locale)
{
    return QStringLiteral("%1").arg(locale.toString(static_cast<qulonglong>(value)), width);
}
} // namespace

StatusFigures FiguresOf(const ItemTable& table)
{
    auto hold = table.Hold();
    StatusFigures figures;
    figures.selectedFiles = table.SelectedFiles();
    figures.files = table.FileCount();
    figures.selectedFolders = table.SelectedFolders();
    // ".." is no folder of this one.
    figures.folders = table.FolderCount() - (table.HasParentRow() ? 1 : 0);
    figures.selectedBytes = table.SelectedBytes();
    figures.bytes = table.TotalBytes();
    return figures;
}

std::string BuildStatusText(const StatusFigures& figures, bool numberAsKB, const QLocale& locale)
{
    // The shift drops the remainder, so with KBytes on, 1023 bytes show as 0 and 2047 bytes as 1.
    const int shift = numberAsKB ? 10 : 0;
    // A negative count shows as 0; cast to the unsigned type unclamped, -1 would print as a
    // twenty-digit number.
    auto count
        = [&](int value) { return Figure(static_cast<std::uint64_t>(value < 0 ? 0 : value), 3, locale); };
    // The two shifted byte figures are rounded separately, each from its own byte count.
    QString text = QStringLiteral("Files: ") + count(figures.selectedFiles) + QStringLiteral(" /")
        + count(figures.files) + QStringLiteral("  Folders: ") + count(figures.selectedFolders)
        + QStringLiteral(" /") + count(figures.folders)
        + (numberAsKB ? QStringLiteral("  KBytes: ") : QStringLiteral("  Bytes: "))
        + Figure(figures.selectedBytes >> shift, 8, locale) + QStringLiteral(" /")
        + Figure(figures.bytes >> shift, 8, locale);
    return text.toStdString();
}

} // namespace moraine
