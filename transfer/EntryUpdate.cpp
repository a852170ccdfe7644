#include "transfer/EntryUpdate.h"

#include "archive/Archive.h"
#include "archive/ArchivePath.h"
#include "archive/NameRules.h"
#include "transfer/DiskNames.h"

namespace varnex {
namespace {

// The disk file's contents compressed at `level`, in a buffer holding one reference; none with
// `error` set when it cannot be read whole.
DataBuffer* LoadDiskFile(Archive& archive, const std::string& path, int level, std::string* error) {
    // Looked at first: a pipe or device put in the copy's place would block the read.
    const DiskEntry found = LookAt(path);
    if (found.kind != DiskKind::File) {
        *error = found.error.empty() ? "not a regular file" : found.error;
        return nullptr;
    }
    if (const char* tooLarge = CheckLoadSize(found.size)) {
        *error = tooLarge;
        return nullptr;
    }
    DataBuffer* buffer = archive.NewBuffer();
    if (buffer == nullptr) {
        *error = archive.LastError();
        return nullptr;
    }
    // An empty file loads nothing and without an error: it becomes an empty entry.
    if (!buffer->LoadFromFile(path.c_str()) && !buffer->LastError().empty()) {
        *error = buffer->LastError();
        buffer->Release();
        return nullptr;
    }
    // A failed or unprofitable compression leaves the data plain, which is still sound.
    (void)buffer->Compress(level);
    return buffer;
}

// Why `archivePath` cannot take a file made anew, or none; `folder` gets its folder's record
// (none for the root or a folder still to be made).
const char* CheckAddPath(const Archive& archive, const std::string& folderPath,
                         const std::string& name, FolderEntry** folder) {
    if (const char* bad = CheckFileName(name)) return bad;
    *folder = folderPath.empty() ? nullptr : archive.FindFolder(folderPath.c_str());
    if (!folderPath.empty() && *folder == nullptr) {
        if (const char* bad = CheckFolderPath(folderPath)) return bad;
        if (const char* clash = CheckFolderFileClash(archive, folderPath)) return clash;
    }
    if (*folder != nullptr || folderPath.empty()) {
        if (archive.FindFile(name.c_str(), *folder) != nullptr)
            return "a file of that name is there";
    }
    return CheckFileFolderClash(archive, *folder, name);
}

}  // namespace

int UpdateLevel(const Archive& archive, bool compressed, int level) {
    if (!HoldsCompressedData(archive.Signature()) || !compressed) return 0;
    return level >= 1 && level <= 9 ? level : -1;
}

int UpdateLevel(const Archive& archive, const FileEntry& file, int level) {
    const bool empty = file.StoredSize() == 0 && file.OriginalSize() == 0;
    return UpdateLevel(archive, empty || file.IsCompressed(), level);
}

bool UpdateEntryFromDisk(Archive& archive, FileEntry& file, const std::string& path,
                         std::string* error, int level) {
    DataBuffer* buffer = LoadDiskFile(archive, path, UpdateLevel(archive, file, level), error);
    if (buffer == nullptr) return false;
    const bool stored = archive.StoreEntry(&file, buffer);
    if (!stored) *error = archive.LastError();
    buffer->Release();
    return stored;
}

FileEntry* AddEntryFromDisk(Archive& archive, std::string_view archivePath, const std::string& path,
                            int level, std::string* error) {
    std::string folderPath, name;
    SplitArchivePath(archivePath, &folderPath, &name);
    FolderEntry* folder = nullptr;
    if (const char* refused = CheckAddPath(archive, folderPath, name, &folder)) {
        *error = refused;
        return nullptr;
    }
    // Read before anything changes, so that a file that cannot be read changes nothing.
    DataBuffer* buffer = LoadDiskFile(archive, path, level, error);
    if (buffer == nullptr) return nullptr;
    EditStep step(archive, "Add", name);
    const bool madeFolder = !folderPath.empty() && folder == nullptr;
    if (madeFolder) folder = archive.InsertFolder(folderPath.c_str());
    FileEntry* file =
        (folderPath.empty() || folder) ? archive.InsertFile(name.c_str(), folder) : nullptr;
    if (file == nullptr || !archive.StoreEntry(file, buffer)) {
        *error = archive.LastError();
        if (file != nullptr) archive.RemoveFile(file);
        if (madeFolder && folder != nullptr) archive.RemoveFolder(folder);
        file = nullptr;
    }
    buffer->Release();
    return file;
}

}  // namespace varnex
