#pragma once
// "Properties": the facts about one file of the archive or about the archive itself, as a
// table of captions and values in a dialog with OK.
#include <QString>

#include <vector>

#include "framework/Dialog.h"

namespace varnex {
class Archive;
class FileEntry;
}  // namespace varnex

/// One line of a properties table; `key` names the value's label ("property" + key).
struct PropertyRow {
    QString key;
    QString caption;
    QString value;
};

/// A file's properties: name, archive path, type, sizes, ratio, stored form and where its data
/// lie (the archive file, or the scratch file until the next save).
[[nodiscard]] std::vector<PropertyRow> FileProperties(const varnex::Archive& archive,
                                                      const varnex::FileEntry& file);
/// The archive's properties: path, signature and version, counts, sizes, its size on disk and
/// what a save would write and reclaim.
[[nodiscard]] std::vector<PropertyRow> ArchiveProperties(varnex::Archive& archive);

class CPropertiesDlg : public CDialog {
    Q_OBJECT
  public:
    /// A dialog titled `title` showing `rows`.
    CPropertiesDlg(const QString& title, const std::vector<PropertyRow>& rows,
                   QWidget* parent = nullptr);
    /// The value shown for `key`, or empty when there is no such line.
    [[nodiscard]] QString Value(const QString& key) const;
};
