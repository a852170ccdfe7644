#pragma once
// Directories as the import and export engines use them: looking at what a path names, walking a
// directory's names, and writing below a target directory without ever following a link (a
// symbolic link, or on Windows any reparse point such as a junction) that stands below it. Errors
// come back as text, worded by the system.
#include <cstdint>
#include <string>

namespace varnex::platform {

/// Why a level of the output tree is refused when a link stands where it belongs.
inline constexpr const char* LINK_NOT_FOLLOWED = "a symbolic link stands there and is not followed";

enum class NodeKind { Missing, File, Directory, Other };

/// What a name leads to. For a link, what the link leads to, with `link` set.
struct NodeInfo {
    NodeKind kind = NodeKind::Missing;
    uint64_t size = 0;               // of a file
    uint64_t device = 0, inode = 0;  // the volume and the file's number on it: one disk object
    bool link = false;               // the name itself is a link
    bool dangling = false;           // a link that leads nowhere (missing target or a loop)
};

/// What `path` names, links followed; false with `error` when it cannot be looked at (a missing
/// path included).
[[nodiscard]] bool LookUp(const std::string& path, NodeInfo* info, std::string* error);
/// True when anything, a dangling link included, stands at `path`.
[[nodiscard]] bool Exists(const std::string& path);
/// The path of what `path` names with "." and ".." and links resolved, as the system spells
/// it; false when it cannot be resolved.
[[nodiscard]] bool ResolvedPath(const std::string& path, std::string* resolved);
/// Makes the directory `path` unless a directory stands there (links followed); false with
/// `error` ("exists and is not a directory" or the system's reason) when neither.
[[nodiscard]] bool MakeDirectory(const std::string& path, std::string* error);

/// The names in a directory, one at a time, in the order the disk gives them; "." and ".." left
/// out.
class DirectoryWalk {
  public:
    DirectoryWalk() = default;
    ~DirectoryWalk();
    DirectoryWalk(const DirectoryWalk&) = delete;
    DirectoryWalk& operator=(const DirectoryWalk&) = delete;

    /// Opens the directory at `path`; false with `error` set when it cannot be read.
    [[nodiscard]] bool Open(const std::string& path, std::string* error);
    /// The next name, and its kind when the listing itself tells it (never for a link); Missing
    /// when only Classify can tell. False at the end or on an error (see Failed).
    [[nodiscard]] bool Next(std::string* name, NodeKind* quickKind);
    /// Why the walk stopped early, empty when it reached the end.
    [[nodiscard]] const std::string& Failed() const { return error_; }
    /// What the listed `name` is: a link is looked at without being followed, then followed to
    /// say what it leads to. False with `error` when the name cannot be looked at.
    [[nodiscard]] bool Classify(const std::string& name, NodeInfo* info, std::string* error) const;

  private:
    void Close();

    void* dir_ = nullptr;  // the system's listing
    std::string error_;
};

/// A file being written in the output tree; closed on destruction without a word.
class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// The C runtime's descriptor of the file, which the entry writers take.
    [[nodiscard]] int Descriptor() const { return fd_; }
    [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }
    /// Closes the file; false with `error` when the system reported a failure (of a late write).
    bool Close(std::string* error);

  private:
    friend class Directory;
    int fd_ = -1;
};

/// An open directory of the output tree. Each level below the target is opened from the one
/// above and never through a link, and held open so that it cannot be swapped for a link while
/// the run goes on; files are made in the directory so opened.
class Directory {
  public:
    Directory() = default;
    ~Directory();
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    /// Opens the target directory at `path` (links followed: it is the user's choice).
    [[nodiscard]] bool Open(const std::string& path, std::string* error);
    /// Opens the level `name` of `parent`, making it when it is missing (`made` tells); with
    /// `makeFirst` making is tried first, as in a directory this run made. A link there is
    /// refused with LINK_NOT_FOLLOWED.
    [[nodiscard]] bool OpenLevel(const Directory& parent, const std::string& name, bool makeFirst,
                                 bool* made, std::string* error);
    /// True when anything, a link included, stands at `name` in the directory.
    [[nodiscard]] bool Holds(const std::string& name) const;
    /// Creates the file `name` for writing, never through a link; with `replace` whatever
    /// non-directory stands there is removed first, else an existing name fails.
    [[nodiscard]] bool NewFile(const std::string& name, bool replace, OutputFile* file,
                               std::string* error) const;
    /// Removes the file `name`; true when it is gone, else false with `error`.
    [[nodiscard]] bool Remove(const std::string& name, std::string* error) const;

  private:
    void Close();

    long long handle_ = -1;  // the descriptor, or the HANDLE's value
    std::u16string wide_;    // Windows: the full path, since its calls name files by path
};

}  // namespace varnex::platform
