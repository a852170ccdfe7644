#pragma once
// Checks whether a file's stored block is sound: inside its data file, readable whole and, when
// compressed, a zlib stream that inflates to exactly the original size. Used by `varnex-cli test`
// and meant for any other place that checks an archive's entries.
#include <string>

#include "archive/EntryStream.h"

namespace varnex {

struct FileEntry;

// One verifier reuses its read and inflate windows for every file it checks.
class EntryVerifier {
  public:
    /// Checks one file of the archive; Detail() then describes a fault.
    [[nodiscard]] EntryFault Check(const FileEntry& file);
    /// Why the last checked file is unsound, empty when it is sound.
    [[nodiscard]] const std::string& Detail() const { return stream_.Detail(); }

  private:
    EntryStream stream_;
};

}  // namespace varnex
