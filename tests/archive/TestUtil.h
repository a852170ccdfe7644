#pragma once
// Small fixtures for engine tests: a private temporary directory, whole-file helpers, a builder
// for archive files laid out by hand, and shortcuts to put bytes into and out of an Archive.
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "archive/EntryStream.h"

namespace varnex::test {

/// A fresh directory, removed with everything in it on destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    [[nodiscard]] const std::string& path() const { return path_; }
    /// Path of a name inside the directory.
    [[nodiscard]] std::string operator/(const std::string& name) const {
        return path_ + "/" + name;
    }

  private:
    std::string path_;
};

/// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();

  private:
    std::string name_, old_;
    bool had_;
};

/// Whole contents of a file ("" when it cannot be read).
[[nodiscard]] std::string ReadAll(const std::string& path);
/// Writes a file anew.
void WriteAll(const std::string& path, const std::string& bytes);
/// Writes `bytes` into the very file at `path` (its inode kept), as `cp` does; with `keepTimes`
/// its modification time is then set back, as `cp -p` does. Written again until its change time
/// moved, for file systems whose clock ticks coarsely.
void RewriteInPlace(const std::string& path, const std::string& bytes, bool keepTimes);
/// True when the path exists.
[[nodiscard]] bool Exists(const std::string& path);
/// Makes a symbolic link at `link` that leads to `target`; false where the system lets none be
/// made (Windows without the privilege or developer mode).
[[nodiscard]] bool MakeSymlink(const std::string& target, const std::string& link);
/// Why a test of links did not run where MakeSymlink fails.
inline constexpr const char* kNoSymlinks = "this system lets no symbolic link be made here";
/// True when the tests run under Wine, which differs from Windows where a test says so.
[[nodiscard]] bool UnderWine();
/// Names in a directory, sorted.
[[nodiscard]] std::vector<std::string> ListDir(const std::string& dir);

/// An archive file assembled piece by piece at chosen offsets.
class RawArchive {
  public:
    explicit RawArchive(const char* signature = "DOCP", uint32_t version = 2);
    /// Sets the header's counts and table offsets.
    void Header(uint32_t folderCount, uint32_t folderTable, uint32_t fileCount, uint32_t fileTable);
    /// Writes bytes at an offset, growing the image as needed.
    void Put(uint32_t offset, const std::string& bytes);
    /// A folder record's bytes.
    [[nodiscard]] static std::string Folder(const std::string& name);
    /// A file record's bytes; original < 0 leaves the field out (the shorter layout).
    [[nodiscard]] static std::string FileRecord(uint32_t folder, const std::string& name,
                                                uint32_t offset, uint32_t stored,
                                                long long original);
    [[nodiscard]] const std::string& bytes() const { return image_; }

  private:
    std::string image_;
};

/// Saves an archive of a few files (one in a folder, one that does not compress) at `path`;
/// returns its bytes.
std::string MakeSaved(const std::string& path);
/// Little-endian bytes of a number.
[[nodiscard]] std::string U32(uint32_t v);
/// Inserts a file with `content`, compressed at `level` (none: stored plain).
FileEntry* AddFile(Archive& archive, FolderEntry* folder, const char* name,
                   const std::string& content, int level = -2);
/// Inserts a file whose stored bytes and original size are given as they are, sound or not.
FileEntry* AddStored(Archive& archive, const char* name, const std::string& stored,
                     uint32_t originalSize);
/// The record after `file` in the archive's file list, as the engine links them, or none.
[[nodiscard]] FileEntry* NextOf(FileEntry* file);
/// The record before `file` in the file list, or none.
[[nodiscard]] FileEntry* PrevOf(FileEntry* file);
/// The record after `folder` in the folder list, or none.
[[nodiscard]] FolderEntry* NextOf(FolderEntry* folder);
/// The record before `folder` in the folder list, or none.
[[nodiscard]] FolderEntry* PrevOf(FolderEntry* folder);
/// Names a folder record as a damaged archive could, bypassing the checks of RenameFolder.
void ForgeName(FolderEntry* folder, const char* name);
/// Gives the record sizes as a damaged or forged archive could hold them, whatever its data.
void ForgeSizes(FileEntry* file, uint32_t storedSize, uint32_t originalSize);
/// The same for a file in `archive`, whose totals then count the forged sizes.
void ForgeSizes(Archive& archive, FileEntry* file, uint32_t storedSize, uint32_t originalSize);
/// Points the record's data at `offset` of `data` (none: no file), whatever lies there.
void ForgeLocation(FileEntry* file, File* data, uint32_t offset);
/// The file's contents, inflated; "<unreadable>" when that fails.
[[nodiscard]] std::string Contents(Archive& archive, const FileEntry* file);
/// Names of the folder list, head first.
[[nodiscard]] std::vector<std::string> FolderNames(const Archive& archive);
/// "folder\name" of the file list, head first.
[[nodiscard]] std::vector<std::string> FilePaths(const Archive& archive);
/// Numbered lines: text that deflates well but not to nothing, so a stream spans many windows.
[[nodiscard]] std::string Lines(size_t bytes);
/// Bytes that zlib cannot shrink.
[[nodiscard]] std::string NoiseBytes(size_t n, unsigned seed);

/// The head of the archive's file list (the most recently inserted file), or none.
[[nodiscard]] FileEntry* FirstFile(Archive& archive);
/// The head of the archive's folder list, or none.
[[nodiscard]] FolderEntry* FirstFolder(Archive& archive);

/// One file as a check of the whole archive reported it.
struct Verified {
    std::string name;
    EntryFault fault;
    std::string detail;
};
/// Checks every file on `threads` threads (0: one per core) and collects the reports in order.
[[nodiscard]] std::vector<Verified> VerifyEntries(const Archive& archive, unsigned threads);

}  // namespace varnex::test
