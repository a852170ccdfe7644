#pragma once
// Checks whether a file's stored block is sound: inside its data file, readable whole and, when
// compressed, a zlib stream that inflates to exactly the original size. Used by `varnex-cli test`
// and meant for any other place that checks an archive's entries.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/EntryStream.h"

namespace varnex {

class Archive;
class FileEntry;

// One verifier reuses its blocks and windows for every file it checks; one thread uses it.
class EntryVerifier {
  public:
    /// Checks one file of the archive; Detail() then describes a fault.
    [[nodiscard]] EntryFault Check(const FileEntry& file);
    /// Checks a file held whole whose stored bytes the caller read already; `stored` may be
    /// none, and a fault is looked into again by reading the file.
    [[nodiscard]] EntryFault Check(const FileEntry& file, const uint8_t* stored);
    /// Why the last checked file is unsound, empty when it is sound.
    [[nodiscard]] const std::string& Detail() const;

  private:
    bool SoundWhole(const FileEntry& file, const uint8_t* stored);

    EntryStream stream_;
    std::vector<uint8_t> stored_;
    std::vector<uint8_t> inflated_;
    bool sound_ = false;
};

/// Why extraction would refuse the file's name or its folder's path, or empty when neither.
[[nodiscard]] std::string UnsafeNameReason(const FileEntry& file);
/// Receives one checked file, its fault (NONE when sound) and the reason for a fault.
using VerifyReport =
    std::function<void(const FileEntry& file, EntryFault fault, const std::string& detail)>;

/// Asked on the calling thread after each report but the last and while it waits for a slow file
/// (about 50 times a second, so a window can keep painting); false stops the run at once.
using VerifyKeepGoing = std::function<bool()>;
/// Checks every file of `archive` on `threads` threads (0: one per core) and hands each to
/// `report` on the calling thread, in archive order, while the others are still being checked.
/// False when `keepGoing` stopped the run before every file was reported.
bool VerifyArchive(const Archive& archive, unsigned threads, const VerifyReport& report,
                   const VerifyKeepGoing& keepGoing = {});

}  // namespace varnex
