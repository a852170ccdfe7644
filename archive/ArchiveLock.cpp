#include "archive/ArchiveLock.h"

#include "platform/File.h"

namespace varnex {

using Outcome = platform::LockHandle::Outcome;
using Opened = platform::LockHandle::Opened;

ArchiveLock::~ArchiveLock() {
    Release();
}

void ArchiveLock::Release() {
    handle_.Close();
    forCreation_ = false;
}

bool ArchiveLock::Fail(const std::string& text) {
    lastError_ = text;
    return false;
}

// Locks the archive's creation while it is missing, so that two creators take turns; 1 when
// the archive is still missing under the lock, 0 when it appeared meanwhile, -1 on failure.
int ArchiveLock::AcquireCreation(const std::string& path, int waitMs) {
    std::string dir = DirectoryOf(path);
    if (!handle_.OpenCreation(path)) {
        Fail("cannot lock the directory " + dir + ": " + SystemErrorText());
        return -1;
    }
    Outcome got = handle_.Lock(waitMs);
    if (got != Outcome::LOCKED) {
        contended_ = got == Outcome::BUSY;
        Fail(got == Outcome::BUSY ? "another program is creating it"
                                  : "cannot lock " + dir + ": " + SystemErrorText());
        handle_.Close();
        return -1;
    }
    if (platform::PathExists(path)) {
        handle_.Close();
        return 0;
    }
    forCreation_ = true;
    return 1;
}

bool ArchiveLock::Acquire(const std::string& path, bool mayCreate, int waitMs) {
    Release();
    lastError_.clear();
    contended_ = false;
    for (;;) {
        Opened opened = handle_.OpenFile(path);
        if (opened == Opened::MISSING && mayCreate) {
            int created = AcquireCreation(path, waitMs);
            if (created != 0) return created > 0;
            continue;
        }
        if (opened == Opened::NOT_REGULAR) return Fail("not a regular file");
        if (opened != Opened::OK) return Fail(SystemErrorText());
        Outcome got = handle_.Lock(waitMs);
        if (got != Outcome::LOCKED) {
            contended_ = got == Outcome::BUSY;
            std::string why = got == Outcome::BUSY ? "another program is changing it"
                                                   : "cannot lock it: " + SystemErrorText();
            handle_.Close();
            return Fail(why);
        }
        // A save that finished while we waited replaced the file: lock the one there now.
        if (handle_.IsAt(path)) return true;
        handle_.Close();
    }
}

}  // namespace varnex
