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

namespace varnex {

/// Creates each level of the target directory `path` in turn, through links (the target is the
/// user's choice); false with `error` naming the level that failed and why.
[[nodiscard]] bool MakeTargetDirectory(const std::string& path, std::string* error);

/// An open directory below the target; closed when the last holder lets go.
class OutputDirectory {
  public:
    /// `made`: this run created the directory, so it holds only what the run puts there.
    explicit OutputDirectory(int fd, bool made = false) : fd_(fd), made_(made) {}
    ~OutputDirectory();
    OutputDirectory(const OutputDirectory&) = delete;
    OutputDirectory& operator=(const OutputDirectory&) = delete;

    /// The directory's descriptor.
    [[nodiscard]] int Descriptor() const { return fd_; }
    /// True when this run created the directory.
    [[nodiscard]] bool Made() const { return made_; }
    /// True when anything, a link included, stands at `name` in this directory; in one this run
    /// made, always false: what the run wrote there its caller knows without asking the disk.
    [[nodiscard]] bool Holds(const std::string& name) const;
    /// Creates the file `name` for writing; with `replace` whatever non-directory stands there is
    /// removed first, else an existing name fails. -1 with `error` set on failure.
    [[nodiscard]] int CreateFile(const std::string& name, bool replace, std::string* error) const;
    /// Removes the file `name`, as after a failed write; false with `error` set when it stays.
    [[nodiscard]] bool Remove(const std::string& name, std::string* error) const;

  private:
    int fd_;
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
