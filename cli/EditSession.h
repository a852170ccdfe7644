#pragma once
// An edit of an archive by the command-line tool: the archive's lock is taken before it is read
// and held until the session ends, after the save, so two edits at once take turns instead of
// one losing the other's changes.
#include <string>

#include "archive/ArchiveLock.h"

namespace varnex {
class Archive;
}

namespace varnex::cli {

class EditSession {
  public:
    /// Locks and opens the archive at `path`, printing why not. With `mayCreate`, a missing
    /// archive is locked for its creation and `archive` stays empty; nothing is made on disk.
    [[nodiscard]] bool Begin(Archive& archive, const std::string& path, bool mayCreate = false);
    /// True when the archive did not exist when the session began.
    [[nodiscard]] bool IsNew() const { return lock_.ForCreation(); }

  private:
    ArchiveLock lock_;
};

}  // namespace varnex::cli
