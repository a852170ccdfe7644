#pragma once
// The process's private temporary directory. While it exists TMPDIR and TMP name it, so the
// archive's scratch file and viewed files land inside it (a save writes its new file beside the
// archive instead); at exit it is removed with everything in it.
#include <optional>
#include <string>

namespace varnex {

class PrivateTempDir {
  public:
    PrivateTempDir() = default;
    /// Removes the directory if it still exists.
    ~PrivateTempDir();
    PrivateTempDir(const PrivateTempDir&) = delete;
    PrivateTempDir& operator=(const PrivateTempDir&) = delete;

    /// Removes abandoned private directories, makes "<temp>/PakXXXXXX" (mode 0700) with its
    /// owner marker and points TMPDIR and TMP at it; false if making or pointing fails.
    bool Create();
    /// Deletes the directory and its contents and gives TMPDIR and TMP their earlier values.
    void Remove();
    /// True from a successful Create until Remove.
    [[nodiscard]] bool Ready() const { return ready_; }
    /// The directory's path without a trailing slash; empty while not ready.
    [[nodiscard]] const std::string& Path() const { return path_; }

  private:
    void RestoreEnvironment();

    bool ready_ = false;
    std::string path_;
    std::optional<std::string> oldTmpDir_;
    std::optional<std::string> oldTmp_;
};

/// Deletes the entry `name` of the directory open as `parentFd` as RemoveTree does.
bool RemoveTreeAt(int parentFd, const char* name);
/// Deletes `path` and everything below it; symbolic links are removed, never followed.
/// True when nothing of it is left.
bool RemoveTree(const std::string& path);

}  // namespace varnex
