#pragma once
// Writing below a target directory without ever following a symbolic link that stands below it.
// Every level is opened relative to the one above it and never through a link, and files are
// created in the directory so opened, so a link put in the way, even while a run goes on, is met
// as an error instead of being followed out of the target. The target itself is the user's
// choice and may be reached through links.
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/Directory.h"

namespace varnex {

/// Creates each level of the target directory `path` in turn, through links (the target is the
/// user's choice); false with `error` naming the level that failed and why.
[[nodiscard]] bool MakeTargetDirectory(const std::string& path, std::string* error);

/// An open directory below the target; closed when the last holder lets go.
class OutputDirectory {
  public:
    /// `made`: this run created the directory, so it holds only what the run puts there.
    explicit OutputDirectory(bool made = false) : made_(made) {}
    OutputDirectory(const OutputDirectory&) = delete;
    OutputDirectory& operator=(const OutputDirectory&) = delete;

    /// The open directory.
    [[nodiscard]] platform::Directory& Handle() { return dir_; }
    [[nodiscard]] const platform::Directory& Handle() const { return dir_; }
    /// True when this run created the directory.
    [[nodiscard]] bool Made() const { return made_; }
    /// Notes that this run created the directory, once it is open.
    void NoteMade() { made_ = true; }
    /// True when anything, a link included, stands at `name` in this directory; in one this run
    /// made, always false: what the run wrote there its caller knows without asking the disk.
    [[nodiscard]] bool Holds(const std::string& name) const;
    /// Creates the file `name` for writing; with `replace` whatever non-directory stands there is
    /// removed first, else an existing name fails. False with `error` set on failure.
    [[nodiscard]] bool NewFile(const std::string& name, bool replace, platform::OutputFile* file,
                               std::string* error) const {
        return dir_.NewFile(name, replace, file, error);
    }
    /// Removes the file `name`, as after a failed write; false with `error` set when it stays.
    [[nodiscard]] bool Remove(const std::string& name, std::string* error) const {
        return dir_.Remove(name, error);
    }

  private:
    platform::Directory dir_;
    bool made_;
};

class OutputTree {
  public:
    OutputTree() = default;
    OutputTree(const OutputTree&) = delete;
    OutputTree& operator=(const OutputTree&) = delete;

    /// Opens the existing target directory; false with `error` naming the path and the cause.
    [[nodiscard]] bool Open(const std::string& target, std::string* error);
    /// The directory at `relative` ('/' between levels, empty for the target), making missing
    /// levels; none with `error` naming the level and why, also when a level is a link.
    [[nodiscard]] std::shared_ptr<OutputDirectory> Directory(const std::string& relative,
                                                             std::string* error);

  private:
    // True when `relative` and the last path share their levels up to offset `end`.
    [[nodiscard]] bool SameLevels(const std::string& relative, size_t end) const;

    // A level of the last path: where it ends in it, and the directory open there.
    struct Level {
        size_t end;
        std::shared_ptr<OutputDirectory> dir;
    };

    std::string target_;
    std::shared_ptr<OutputDirectory> root_;
    std::string lastRelative_;              // consecutive entries mostly share a directory
    std::vector<Level> chain_;              // the last path's levels, top first
    std::unordered_set<std::string> made_;  // relative paths of the directories this run made
};

}  // namespace varnex
