/*
 * Describes a file or a whole archive as rows of key, caption and value, and shows such rows in a
 * dialog with an OK button. FileProperties and ArchiveProperties turn everything into text up
 * front, so an open dialog does not follow later changes to the archive. The constructor names
 * each value label after its row's key, and Value finds the label again by that name, so keys must
 * be unique within one list.
 */
#include "ui/PropertiesDlg.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/NameText.h"
#include "archive/Archive.h"
#include "archive/ArchivePath.h"
#include "archive/FileTypeTable.h"
#include "ui/SizeText.h"

namespace {

QString Count(std::uint64_t n) {
    // The fixed English locale groups digits the same way on every system: 1234567 becomes
    // "1,234,567".
    return QLocale(QLocale::English).toString(qulonglong(n));
}

QString WhereDataLie(const varnex::Archive& archive, const varnex::FileEntry& file) {
    // The size is tested first: with no stored bytes, neither the file handle nor the offset says
    // anything useful.
    if (file.StoredSize() == 0) return QStringLiteral("Nowhere: the file is empty");
    // The null test matters because an archive without a scratch file could otherwise match a
    // record without a data file. The same holds for the source file below.
    if (file.Data().file != nullptr && file.Data().file == archive.scratchFile) {
        return QStringLiteral("Not yet saved (the scratch file)");
    }
    if (file.Data().file != nullptr && file.Data().file == archive.sourceFile) {
        return QStringLiteral("The archive file, at offset %1").arg(Count(file.Data().offset));
    }
    // A record with a stored size but no data file ends here.
    return QStringLiteral("Nowhere: the file has no data");
}

}  // namespace

std::vector<PropertyRow> FileProperties(const varnex::Archive& archive,
                                        const varnex::FileEntry& file) {
    const int saved = varnex::SavedPercent(file.StoredSize(), file.OriginalSize());
    // The dialog shows the rows in this order. The type is looked up from the extension alone, not
    // from the contents, and the packed size is the stored size, which also feeds the ratio.
    return {
        {QStringLiteral("Name"), QStringLiteral("Name:"), NameText(file.Name())},
        {QStringLiteral("Path"), QStringLiteral("Archive path:"), NameText(varnex::FilePath(file))},
        {QStringLiteral("Type"), QStringLiteral("Type:"),
         QString::fromStdString(varnex::FileTypeTable::Lookup(file.Extension()).typeName)},
        {QStringLiteral("Size"), QStringLiteral("Size:"), ByteCountText(file.OriginalSize())},
        {QStringLiteral("Packed"), QStringLiteral("Packed size:"),
         ByteCountText(file.StoredSize())},
        {QStringLiteral("Ratio"), QStringLiteral("Ratio:"),
         QStringLiteral("%1 % (space saved)").arg(saved)},
        {QStringLiteral("Stored"), QStringLiteral("Stored as:"),
         file.IsCompressed() ? QStringLiteral("zlib stream") : QStringLiteral("plain")},
        {QStringLiteral("Location"), QStringLiteral("Data lie in:"), WhereDataLie(archive, file)},
    };
}

std::vector<PropertyRow> ArchiveProperties(varnex::Archive& archive) {
    const varnex::ArchiveTotals totals = archive.Totals();
    const std::uint64_t total = totals.originalBytes;
    const std::uint64_t packed = totals.storedBytes;
    // Any signature other than DOCP is reported with the NORK version.
    const bool docp = archive.Signature() == varnex::SIGNATURE_DOCP;
    const std::uint64_t saved = archive.SavedSize();
    // A negative size stands for "no archive file on disk"; the size on disk and the reclaimed
    // space then both show `none`.
    const long long onDisk = archive.sourceFile != nullptr ? archive.sourceFile->Size() : -1;
    const QString none = QStringLiteral("None: the archive has not been saved");
    QString reclaim = none;
    if (onDisk >= 0) {
        // Compared before subtracting, because the unsigned difference would wrap when a save
        // makes the archive larger. With 1000 bytes on disk, a saved size of 900 reclaims 100,
        // while 1200 gives "Nothing".
        reclaim = std::uint64_t(onDisk) > saved ? ByteCountText(std::uint64_t(onDisk) - saved)
                                                : QStringLiteral("Nothing");
    }
    return {
        {QStringLiteral("Path"), QStringLiteral("Path:"),
         archive.SourcePath().empty() ? QStringLiteral("Not yet saved")
                                      : QFile::decodeName(archive.SourcePath().c_str())},
        {QStringLiteral("Signature"), QStringLiteral("Signature:"),
         QStringLiteral("\"%1\", version %2")
             .arg(QLatin1String(varnex::SignatureText(archive.Signature())))
             .arg(docp ? varnex::VERSION_DOCP : varnex::VERSION_NORK)},
        {QStringLiteral("Folders"), QStringLiteral("Folders:"), Count(archive.FolderCount())},
        {QStringLiteral("Files"), QStringLiteral("Files:"), Count(archive.FileCount())},
        {QStringLiteral("Total"), QStringLiteral("Total size:"), ByteCountText(total)},
        {QStringLiteral("Packed"), QStringLiteral("Packed size:"), ByteCountText(packed)},
        {QStringLiteral("OnDisk"), QStringLiteral("Size on disk:"),
         onDisk >= 0 ? ByteCountText(std::uint64_t(onDisk)) : none},
        {QStringLiteral("AfterSave"), QStringLiteral("Size after a save:"), ByteCountText(saved)},
        {QStringLiteral("Reclaim"), QStringLiteral("A save reclaims:"), reclaim},
    };
}

CPropertiesDlg::CPropertiesDlg(const QString& title, const std::vector<PropertyRow>& rows,
                               QWidget* parent)
    : CDialog(parent) {
    setObjectName(QStringLiteral("propertiesDialog"));
    setWindowTitle(title);
    // Created without a parent; addLayout below hands it to the dialog's main layout.
    auto* form = new QFormLayout;
    for (const PropertyRow& row : rows) {
        auto* value = new QLabel(row.value, this);
        // Value relies on this exact prefix and key, so the two must change together.
        value->setObjectName(QStringLiteral("property") + row.key);
        // Lets the user select a value, such as a path, and copy it.
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(row.caption, value);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("okButton"));
    // Goes through OnOK, so the button closes the dialog the way CDialog handles OK.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Keeps the dialog at the size its rows need; the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString CPropertiesDlg::Value(const QString& key) const {
    // An unknown key gives an empty string, which the caller cannot tell from a row whose value is
    // empty.
    const auto* label = findChild<QLabel*>(QStringLiteral("property") + key);
    return label != nullptr ? label->text() : QString();
}
