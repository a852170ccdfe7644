#pragma once
// The new contents of a file, written beside it and put in its place in one rename, so the
// file is always either the old one or the complete new one. The new file has no name until it
// is complete (O_TMPFILE): a process killed while writing it leaves nothing behind. Where the
// file system cannot make unnamed files, it is a hidden ".Pak" file that INT, TERM and HUP
// remove before the process ends by them; only kill -9 can leave that one behind.
#include <string>

#include "platform/File.h"

namespace varnex {

class ReplacementFile {
  public:
    ReplacementFile() = default;
    /// Discards the file unless Replace succeeded.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    /// Creates the new, empty file in `dir`; false (errno set) when the directory takes none or
    /// a named file could not be made removable by a terminating signal.
    [[nodiscard]] bool Create(const std::string& dir);
    /// The file to write.
    [[nodiscard]] File& file() { return file_; }
    /// Puts the finished file in place of `target` and opens it for reading into `reopened`.
    [[nodiscard]] bool Replace(const std::string& target, File* reopened);
    /// Closes and removes the file unless it already replaced its target.
    void Discard();
    /// Test hook: makes Create use the named fallback, as on a file system without O_TMPFILE.
    static void ForceNamedForTests(bool on);

  private:
    bool GiveName();

    File file_;
    std::string dir_;
    std::string name_;  // the file's name while it has one and has not replaced its target
};

}  // namespace varnex
