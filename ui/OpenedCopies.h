#pragma once
// The copies of archive files handed to other programs, each in a sub-directory of its own so
// that two files of one name never meet and a copy being edited is never written over. Each is
// watched: a file watcher on the copy and its directory (programs often save by writing a new
// file and renaming it over the old), and a look at its size and modification time on request.
#include <QObject>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/RecordId.h"

#include "archive/EditHistory.h"
#include "archive/Entries.h"

class QFileSystemWatcher;
class QTimer;

namespace varnex {
class Archive;
}  // namespace varnex

/// A copy's file as last looked at: what tells one version of it from the next.
struct CopyState {
    bool exists = false;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    std::uint64_t inode = 0;
    bool operator==(const CopyState&) const = default;
};

/// One file taken out of the archive for another program.
struct OpenedCopy {
    std::string directory;  // its own sub-directory of the private directory
    std::string path;       // the copy inside it (UTF-8)
    // The entry it came from; the id resolves to none once the record is removed.
    varnex::FileId file;
    std::uint64_t generation = 0;  // the document's archive it came from
    std::string archivePath;       // the entry's path then (Windows-1252)
    varnex::DataRef data;          // the entry's data when the copy last matched them
    CopyState matched;             // the copy when it last matched the entry
    CopyState seen;                // the copy when it was last asked about
};

class COpenedCopies : public QObject {
    Q_OBJECT
  public:
    explicit COpenedCopies(QObject* parent = nullptr);
    ~COpenedCopies() override;

    /// The copy of `file` from archive `generation` that still holds the entry's present data
    /// unchanged, so that opening it again needs no new copy; none otherwise.
    [[nodiscard]] OpenedCopy* Reusable(const varnex::Archive& archive,
                                       const varnex::FileEntry& file, std::uint64_t generation);
    /// Writes `file`'s contents into a new sub-directory of `base` and watches it; none, with
    /// `error` saying why, when that fails (nothing is left on disk then).
    OpenedCopy* Make(varnex::Archive& archive, const varnex::FileEntry& file,
                     std::uint64_t generation, const std::string& base, std::string* error);
    /// The copies whose file changed since they were last asked about, oldest first.
    [[nodiscard]] std::vector<OpenedCopy*> ChangedSinceSeen() const;
    /// The copies that hold changes not taken into the archive.
    [[nodiscard]] std::vector<OpenedCopy*> NotTakenBack() const;
    /// Notes the copy in `state` as asked about.
    static void MarkSeen(OpenedCopy& copy, const CopyState& state);
    /// Notes that the copy in `state` (as looked at before it was read) was stored in `file`.
    static void MarkTakenBack(const varnex::Archive& archive, OpenedCopy& copy,
                              const varnex::FileEntry& file, const CopyState& state);
    /// Every copy, oldest first.
    [[nodiscard]] const std::vector<std::unique_ptr<OpenedCopy>>& Copies() const {
        return m_copies;
    }
    /// The state of the file at `path` now.
    [[nodiscard]] static CopyState StateOf(const std::string& path);
    /// False while a copy in `state` was written so recently that its program may still be at
    /// it (a save is often a truncation and then the writes).
    [[nodiscard]] static bool Settled(const CopyState& state);
    /// Sends ChangeNoticed again once the copies have had time to settle.
    void LookAgainLater();

  signals:
    /// A watched copy or its directory changed; sent once a burst of changes has settled.
    void ChangeNoticed();

  private:
    void OnDirectoryChanged(const QString& directory);
    void Watch(const OpenedCopy& copy);
    /// The copies that exist and differ from their `state`.
    [[nodiscard]] std::vector<OpenedCopy*> DifferingFrom(CopyState OpenedCopy::*state) const;

    std::vector<std::unique_ptr<OpenedCopy>> m_copies;
    QFileSystemWatcher* m_watcher;
    QTimer* m_settle;  // a program's save is often several writes and a rename
};
