#pragma once
// What a drag of list rows or of a tree folder carries. Inside the window it names the entries,
// so that a drop onto a folder of the tree moves them. Towards other programs it offers
// text/uri-list, and only when a drop target asks for that are the entries extracted, by the
// export engine's rules, into a fresh sub-directory of the private temporary directory. That
// copy outlives the drag (the target may still be copying from it) until the next drag begins.
#include <QByteArray>
#include <QMimeData>
#include <QStringList>

#include <string>
#include <vector>

#include "archive/RecordId.h"

namespace varnex {
class Archive;
class FileEntry;
}  // namespace varnex

/// The local paths a drag carries (files and directories from the file manager or another
/// window); empty when it carries anything else or `own`'s entries, which are moved, never
/// extracted and imported again.
[[nodiscard]] QStringList DroppedDiskPaths(const QMimeData* data, const varnex::Archive* own);

class CArchiveDragData : public QMimeData {
    Q_OBJECT
  public:
    /// The private format that marks a drag of this window's entries.
    static const QString kEntriesFormat;
    /// An extraction that runs this long shows the progress window.
    static constexpr int kProgressDelayMs = 400;

    /// A drag of `files` (rows of the list).
    CArchiveDragData(varnex::Archive& archive, std::vector<const varnex::FileEntry*> files);
    /// A drag of the folder at `folderPath` (a record or an implied level) with all below it.
    CArchiveDragData(varnex::Archive& archive, std::string folderPath);
    /// Leaves the extracted copy for the next drag to remove.
    ~CArchiveDragData() override;

    /// The archive the entries belong to.
    [[nodiscard]] const varnex::Archive* Source() const { return &m_archive; }
    /// The dragged files that the archive still holds; empty for a folder.
    [[nodiscard]] std::vector<const varnex::FileEntry*> Files() const;
    /// The dragged files' ids, to be resolved when they are used.
    [[nodiscard]] const std::vector<varnex::FileId>& FileIds() const { return m_files; }
    /// True when a folder is dragged.
    [[nodiscard]] bool IsFolder() const { return m_isFolder; }
    /// The dragged folder's path; empty for files.
    [[nodiscard]] const std::string& FolderPath() const { return m_folderPath; }
    /// The directory the entries were extracted into; empty until a target asked for them.
    [[nodiscard]] const std::string& ExtractedInto() const { return m_directory; }

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

  protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

  private:
    void Extract() const;

    varnex::Archive& m_archive;
    std::vector<varnex::FileId> m_files;
    std::string m_folderPath;
    bool m_isFolder = false;
    // Filled by the first request and handed out again to later ones.
    mutable bool m_extracted = false;
    mutable std::string m_directory;
    mutable QByteArray m_uriList;
};
