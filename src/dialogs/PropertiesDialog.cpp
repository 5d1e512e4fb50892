// Properties: one form of label and value rows, a Close button; the count's figures arrive from the
// worker as queued calls, which die with the dialog.
#include "dialogs/PropertiesDialog.h"

#include "dialogs/DialogUnits.h"
#include "platform/DisplayName.h"
#include "platform/QueuedCall.h"

#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace moraine {

namespace {

QString Bytes(const std::string& bytes)
{
    return platform::DisplayName(bytes);
}

// A dangling link is handled first, since there is no target kind to name. The names are lower
// case to fit after "Link to a "; standing alone they get a capital, so "folder" becomes "Folder".
QString KindText(const platform::EntryProperties& entry)
{
    using platform::PropertyKind;
    if (entry.link && entry.dangling)
        return QStringLiteral("Link (what it points to is missing)");
    QString kind;
    switch (entry.kind) {
    case PropertyKind::Folder: kind = QStringLiteral("folder"); break;
    case PropertyKind::File: kind = QStringLiteral("file"); break;
    case PropertyKind::Pipe: kind = QStringLiteral("named pipe"); break;
    case PropertyKind::Socket: kind = QStringLiteral("socket"); break;
    case PropertyKind::CharacterDevice: kind = QStringLiteral("character device"); break;
    case PropertyKind::BlockDevice: kind = QStringLiteral("block device"); break;
    }
    if (entry.link)
        return QStringLiteral("Link to a ") + kind;
    return kind.left(1).toUpper() + kind.mid(1);
}

// The exact count comes first, and the rounded size is added from 1024 bytes up, where it starts
// to differ in unit.
QString SizeText(std::uint64_t bytes)
{
    const QLocale locale = QLocale::system();
    QString text = locale.toString(static_cast<qulonglong>(bytes)) + QStringLiteral(" bytes");
    if (bytes >= 1024)
        text += QStringLiteral(" (") + locale.formattedDataSize(static_cast<qint64>(bytes)) + QStringLiteral(")");
    return text;
}

QString TimeText(const platform::FileTime& time)
{
    // Milliseconds are enough for display: 5 s and 250000000 ns give 5250. The resulting QDateTime
    // is in local time.
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(time.seconds * 1000 + time.nanoseconds / 1000000);
    return QLocale::system().toString(moment, QLocale::LongFormat);
}

QString IdText(const std::string& name, std::uint32_t id)
{
    const QString number = QString::number(id);
    // An id without a name is shown as the bare number; with one it reads like "users (100)".
    return name.empty() ? number : Bytes(name) + QStringLiteral(" (") + number + QStringLiteral(")");
}

QString VolumeText(const std::optional<platform::Volume>& volume)
{
    if (!volume)
        return QStringLiteral("unknown");
    QString text = Bytes(volume->root) + QStringLiteral(" (") + Bytes(volume->fsType);
    // The label is optional: the text is "/ (ext4)" without one and "/ (ext4, data)" with one.
    if (!volume->label.empty())
        text += QStringLiteral(", ") + Bytes(volume->label);
    return text + QStringLiteral(")");
}

QString SpaceText(const std::optional<platform::VolumeSpace>& space)
{
    if (!space)
        return QStringLiteral("unknown");
    const QLocale locale = QLocale::system();
    return locale.formattedDataSize(static_cast<qint64>(space->freeBytes)) + QStringLiteral(" free of ")
        + locale.formattedDataSize(static_cast<qint64>(space->totalBytes));
}

// Files and folders choose singular or plural separately, as in "1 file and 2 folders"; zero takes
// the plural.
QString CountText(const platform::FolderCount& count)
{
    const QLocale locale = QLocale::system();
    return SizeText(count.bytes) + QStringLiteral(" in ") + locale.toString(static_cast<qulonglong>(count.files))
        + (count.files == 1 ? QStringLiteral(" file and ") : QStringLiteral(" files and "))
        + locale.toString(static_cast<qulonglong>(count.folders))
        + (count.folders == 1 ? QStringLiteral(" folder") : QStringLiteral(" folders"));
}

} // namespace

PropertiesDialog::PropertiesDialog(const std::string& path, QWidget* parent, Counter counter)
    : QDialog(parent)
    , m_form(new QFormLayout)
{
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    // The form goes into the layout while still empty; the rows are added below, once it is known
    // whether the entry could be read.
    layout->addLayout(m_form);
    layout->addLayout(buttons);

    platform::SystemError error;
    const std::optional<platform::EntryProperties> entry = platform::ReadEntryProperties(path, &error);
    // An entry that cannot be read still gets a dialog, with the path as given and the error text,
    // and no count is started.
    if (!entry) {
        setWindowTitle(QStringLiteral("Properties"));
        AddRow(QStringLiteral("Name:"), Bytes(path));
        AddRow(QStringLiteral("Error:"), QStringLiteral("Cannot be examined: ") + QString::fromStdString(error.text));
    } else {
        setWindowTitle(QStringLiteral("Properties of ") + Bytes(entry->name));
        Fill(*entry);
        // Fill() has to come first, because it creates the "Size:" row that the count updates. A
        // link to a folder is counted at its resolved path, other folders at their own. A counter
        // passed by the caller replaces CountFolder.
        if (entry->IsFolder())
            StartCount(entry->resolved.empty() ? entry->path : entry->resolved,
                counter ? std::move(counter) : Counter(platform::CountFolder));
    }
    // Wrapped values make the plain size hint far too tall: the height is the one for the width.
    const int width = std::max(DialogUnitsToPixels(*this, 260, 0).width(), sizeHint().width());
    // Word-wrapped labels need more height the narrower they are, so the width is settled first
    // and the height derived from it.
    resize(width, layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : sizeHint().height());
}

PropertiesDialog::~PropertiesDialog()
{
    // The flag must be set before the join: the counter polls it, and without it closing the
    // dialog would wait for the whole folder to be counted. The join must finish before the
    // members go, since the worker uses this object.
    m_stop = true;
    m_worker.Join();
}

void PropertiesDialog::AddRow(const QString& label, const QString& value)
{
    auto* text = new QLabel(value, this);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setWordWrap(true);
    m_form->addRow(label, text);
    // The label text is the key for SetRow() and Value(), so it must match exactly, colon
    // included. A second row with the same label would take over the key and leave the first one
    // out of reach.
    m_values[label] = text;
}

void PropertiesDialog::SetRow(const QString& label, const QString& value)
{
    // An unknown label is ignored without an error, so renaming a row in Fill() alone would
    // silently stop its updates.
    if (auto found = m_values.find(label); found != m_values.end())
        found->second->setText(value);
}

QString PropertiesDialog::Value(const QString& label) const
{
    auto found = m_values.find(label);
    // A missing row gives a null QString, which also tests as empty.
    return found == m_values.end() ? QString() : found->second->text();
}

void PropertiesDialog::Fill(const platform::EntryProperties& entry)
{
    AddRow(QStringLiteral("Name:"), Bytes(entry.name));
    AddRow(QStringLiteral("Kind:"), KindText(entry));
    if (entry.link)
        AddRow(QStringLiteral("Link target:"), Bytes(entry.linkTarget));
    AddRow(QStringLiteral("Location:"), entry.folder.empty() ? QStringLiteral("-") : Bytes(entry.folder));
    // A folder gets a placeholder here, which ShowCount() overwrites as figures arrive.
    AddRow(QStringLiteral("Size:"), entry.IsFolder() ? QStringLiteral("counting...") : SizeText(entry.size));
    AddRow(QStringLiteral("Permissions:"),
        QString::fromStdString(platform::PermissionText(entry.mode) + " (" + platform::OctalText(entry.mode) + ")"));
    AddRow(QStringLiteral("Owner:"), IdText(entry.owner, entry.uid));
    AddRow(QStringLiteral("Group:"), IdText(entry.group, entry.gid));
    AddRow(QStringLiteral("Created:"),
        entry.hasBirthTime ? TimeText(entry.born) : QStringLiteral("not recorded by this file system"));
    AddRow(QStringLiteral("Modified:"), TimeText(entry.modified));
    AddRow(QStringLiteral("Accessed:"), TimeText(entry.accessed));
    AddRow(QStringLiteral("Volume:"), VolumeText(entry.volume));
    AddRow(QStringLiteral("Free space:"), SpaceText(entry.space));
}

void PropertiesDialog::StartCount(const std::string& folder, Counter counter)
{
    // Set before the worker starts, because ShowCount() drops figures while this is false.
    m_counting = true;
    // The folder and the counter are held by the closure itself, as this function returns while
    // the worker is still running.
    m_worker.Start(
        [this, folder, counter = std::move(counter)] {
            platform::FolderCount count;
            // Each call runs on the dialog's thread later; Qt drops the calls still queued when
            // the dialog is destroyed, and the destructor waits for this thread first.
            auto post = [this](const platform::FolderCount& figures, bool done, const platform::SystemError& error) {
                // The figures are captured by value: the worker goes on changing its own count
                // before the dialog's thread gets to this call.
                platform::QueueCall(this, [this, figures, done, error] { ShowCount(figures, done, error); });
            };
            // Runs on the worker thread. The counter is handed a stop test and a progress
            // callback; it touches no widget, as the progress goes through post().
            const platform::SystemError error = counter(
                folder, count, [this] { return m_stop.load(); },
                [&](const platform::FolderCount& figures) { post(figures, false, {}); });
            // Posted after success, failure and stop alike, so the row does not stay at
            // "counting..." once the counter has returned.
            post(count, true, error);
        },
        "properties");
}

void PropertiesDialog::ShowCount(const platform::FolderCount& count, bool done, const platform::SystemError& error)
{
    // Once the final figures are in, later calls are ignored and cannot overwrite them.
    if (!m_counting)
        return;
    if (!done) {
        SetRow(QStringLiteral("Size:"), CountText(count) + QStringLiteral(" so far, counting..."));
        return;
    }
    m_counting = false;
    QString text;
    // The order sets the priority: an error hides the figures, a stop is reported next, and
    // unreadable folders are mentioned only for a count that ran to its end.
    if (error.Failed())
        text = QStringLiteral("Cannot be counted: ") + QString::fromStdString(error.text);
    else if (m_stop)
        text = CountText(count) + QStringLiteral(" (stopped)");
    else
        text = CountText(count) + (count.complete ? QString() : QStringLiteral(" (some folders could not be read)"));
    SetRow(QStringLiteral("Size:"), text);
    // Emitted after the row is set, so a slot reading Value("Size:") gets the final text.
    Q_EMIT CountFinished();
}

void ShowProperties(QWidget* parent, const std::string& path)
{
    PropertiesDialog dialog(path, parent);
    // Returns when the dialog closes; its destructor then stops a count that is still running.
    dialog.exec();
}

} // namespace moraine
