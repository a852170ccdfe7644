#include "cli/EditSession.h"

#include "archive/Archive.h"
#include "cli/Commands.h"
#include "cli/Common.h"

namespace varnex::cli {

bool EditSession::Begin(Archive& archive, const std::string& path, bool mayCreate) {
    // One run, one save: nothing is undone, so removed records need not be kept.
    archive.History().SetLimit(0);
    if (!lock_.Acquire(path, mayCreate)) {
        PrintError(path, lock_.LastError());
        return false;
    }
    if (lock_.ForCreation()) return true;
    if (OpenArchive(archive, path)) return true;
    lock_.Release();
    return false;
}

}  // namespace varnex::cli
