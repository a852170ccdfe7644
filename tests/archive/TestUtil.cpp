/*
 * Gives the tests temporary directories, environment guards and file helpers, and three ways to
 * get an archive into a wanted state. AddFile, AddStored and MakeSaved go through Archive itself;
 * RawArchive puts a file image together byte by byte; the Forge functions overwrite fields of
 * existing entries through RecordAccess. Contents, FolderNames, FilePaths and VerifyEntries turn
 * an archive back into plain values to compare. Generated content depends only on its arguments,
 * so each run sees the same bytes.
 */
#include "tests/archive/TestUtil.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "archive/ArchivePath.h"
#include "archive/RecordAccess.h"
#include "archive/Verify.h"

namespace varnex::test {

namespace fs = std::filesystem;

// Made with the mode 0700 that mkdtemp gives, so that tests of permissions start from it.
TempDir::TempDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        std::string candidate = TempDirectory() + "/varnex-test-" + std::to_string(random());
        std::error_code error;
        // For a directory that already exists this returns false without an error, so a directory
        // of another process is never adopted and later deleted. After 100 failed tries path_
        // stays empty.
        if (fs::create_directory(candidate, error)) path_ = candidate;
    }
    // The mode at creation depends on the umask, so it is replaced as a whole.
    if (!path_.empty()) fs::permissions(path_, fs::perms::owner_all, fs::perm_options::replace);
}

// Links inside are removed, never followed.
TempDir::~TempDir() {
    if (path_.empty()) return;
    std::error_code error;
    // The overload with an error code does not throw for a failed removal, which would end the
    // program from within a destructor.
    fs::remove_all(path_, error);
}

namespace {

// A null value unsets the variable. That is separate from an empty string, which on POSIX leaves
// it set but empty.
void SetEnv(const std::string& name, const std::string* value) {
#ifdef _WIN32
    _putenv_s(name.c_str(), value ? value->c_str() : "");  // "" removes it
#else
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
#endif
}

}  // namespace

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before the change, which may invalidate the pointer, and had_
    // remembers whether there was one at all.
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    SetEnv(name_, &value);
}

ScopedEnv::~ScopedEnv() {
    SetEnv(name_, had_ ? &old_ : nullptr);
}

// A file that is missing or unreadable gives an empty string, just like an empty file.
std::string ReadAll(const std::string& path) {
    std::ifstream in(fs::u8path(path), std::ios::binary);  // UTF-8, not the code page
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so later readers see the bytes.
    // A failed write is not reported.
    std::ofstream(fs::u8path(path), std::ios::binary | std::ios::trunc)
        .write(bytes.data(), bytes.size());
}

namespace {

FileIdentity IdentityAt(const std::string& path) {
    FileIdentity identity;
    EXPECT_TRUE(IdentifyPath(path, &identity)) << path;
    return identity;
}

}  // namespace

// Replaces the content but keeps the inode, and returns only once changedNs differs from before.
// Two changes within one tick of the file system's clock can carry the same stamp, so the write is
// repeated after 5 ms until the stamp moves. With keepTimes the modification time is put back, and
// changedNs has to give the change away.
void RewriteInPlace(const std::string& path, const std::string& bytes, bool keepTimes) {
    const FileIdentity before = IdentityAt(path);
    const auto modified = fs::last_write_time(path);
    do {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        ASSERT_TRUE(out.write(bytes.data(), std::streamsize(bytes.size())).flush()) << path;
        // Closed before the time is put back, so that no late write can move it again.
        out.close();
        if (keepTimes) fs::last_write_time(path, modified);
        if (IdentityAt(path).changedNs == before.changedNs)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (IdentityAt(path).changedNs == before.changedNs);
    ASSERT_EQ(IdentityAt(path).inode, before.inode);
}

bool Exists(const std::string& path) {
    std::error_code error;
    // Looks at the link and not at its target, so a dangling link counts as existing. A path that
    // cannot be examined counts as absent.
    return fs::exists(fs::symlink_status(path, error));
}

bool MakeSymlink(const std::string& target, const std::string& link) {
    std::error_code error;
    fs::create_symlink(target, link, error);
    return !error;
}

bool UnderWine() {
#ifdef _WIN32
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll exports this function and the one of Windows does not.
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

// Sorted, because the order of a directory listing is unspecified. A directory that cannot be
// opened gives an empty list, so an empty result does not prove that it exists.
std::vector<std::string> ListDir(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string MakeSaved(const std::string& path) {
    Archive a;
    AddFile(a, a.InsertFolder("maps"), "a.txt", std::string(3000, 'a'), 6);
    AddFile(a, nullptr, "b.bin", NoiseBytes(5000, 1));
    EXPECT_TRUE(a.Save(path.c_str(), nullptr, nullptr)) << a.LastError();
    return ReadAll(path);
}

std::string U32(uint32_t v) {
    std::string s(4, '\0');
    StoreU32(reinterpret_cast<uint8_t*>(s.data()), v);
    return s;
}

// Starts as a header of zeros with signature and version filled in; the signature must have at
// least four bytes.
RawArchive::RawArchive(const char* signature, uint32_t version) : image_(HEADER_SIZE, '\0') {
    image_.replace(0, 4, signature, 4);
    image_.replace(4, 4, U32(version));
}

void RawArchive::Header(uint32_t folderCount, uint32_t folderTable, uint32_t fileCount,
                        uint32_t fileTable) {
    // Fills bytes 8 to 23. Nothing is compared with the image, so a test can announce tables that
    // are not there.
    Put(8, U32(folderCount) + U32(folderTable) + U32(fileCount) + U32(fileTable));
}

void RawArchive::Put(uint32_t offset, const std::string& bytes) {
    // The image grows as needed and never shrinks: 5 bytes put at offset 100 of a 40-byte image
    // make it 105 long, with zeros from 40 to 99.
    if (image_.size() < offset + bytes.size()) image_.resize(offset + bytes.size(), '\0');
    image_.replace(offset, bytes.size(), bytes);
}

std::string RawArchive::Folder(const std::string& name) {
    // The length takes one byte, so "maps" becomes 4 and its four letters. Names longer than 255
    // bytes would wrap.
    return std::string(1, char(name.size())) + name;
}

std::string RawArchive::FileRecord(uint32_t folder, const std::string& name, uint32_t offset,
                                   uint32_t stored, long long original) {
    std::string r =
        U32(folder) + std::string(1, char(name.size())) + name + U32(offset) + U32(stored);
    // A negative size leaves the field out: a record for "a.txt" has 4 + 1 + 5 + 4 + 4 = 18 bytes
    // without it and 22 with it.
    if (original >= 0) r += U32(uint32_t(original));
    return r;
}

FileEntry* AddFile(Archive& archive, FolderEntry* folder, const char* name,
                   const std::string& content, int level) {
    FileEntry* file = archive.InsertFile(name, folder);
    DataBuffer buffer;
    if (!content.empty()) {
        if (!buffer.Allocate(uint32_t(content.size()), true)) return nullptr;
        std::copy(content.begin(), content.end(), buffer.GetData());
        // A level below -1 skips the compression and stores the content as it is.
        if (level >= -1 && !buffer.Compress(level)) return nullptr;
    }
    return archive.StoreEntry(file, &buffer) ? file : nullptr;
}

FileEntry* AddStored(Archive& archive, const char* name, const std::string& stored,
                     uint32_t originalSize) {
    FileEntry* file = archive.InsertFile(name, nullptr);
    DataBuffer buffer;
    if (!stored.empty()) {
        if (!buffer.Allocate(uint32_t(stored.size()), false)) return nullptr;
        std::copy(stored.begin(), stored.end(), buffer.GetData());
        // The size is taken as given and not checked against the bytes, so an entry can claim a
        // wrong one. With empty stored bytes it is ignored.
        buffer.SetOriginalSize(originalSize);
    }
    return archive.StoreEntry(file, &buffer) ? file : nullptr;
}

FileEntry* NextOf(FileEntry* file) {
    return RecordAccess::Next(*file);
}

FileEntry* PrevOf(FileEntry* file) {
    return RecordAccess::Prev(*file);
}

FolderEntry* NextOf(FolderEntry* folder) {
    return RecordAccess::Next(*folder);
}

FolderEntry* PrevOf(FolderEntry* folder) {
    return RecordAccess::Prev(*folder);
}

void ForgeName(FolderEntry* folder, const char* name) {
    RecordAccess::SetName(*folder, name);
}

void ForgeSizes(FileEntry* file, uint32_t storedSize, uint32_t originalSize) {
    // Works on a copy of the entry's data, so its file and offset stay as they were when the copy
    // is written back.
    DataRef data = file->Data();
    data.storedSize = storedSize;
    data.originalSize = originalSize;
    RecordAccess::SetData(*file, data);
}

void ForgeSizes(Archive& archive, FileEntry* file, uint32_t storedSize, uint32_t originalSize) {
    DataRef data = file->Data();
    data.storedSize = storedSize;
    data.originalSize = originalSize;
    RecordAccess::SetData(archive, *file, data);
}

void ForgeLocation(FileEntry* file, File* data, uint32_t offset) {
    DataRef forged = file->Data();
    forged.file = data;
    forged.offset = offset;
    RecordAccess::SetData(*file, forged);
}

std::string Contents(Archive& archive, const FileEntry* file) {
    if (file->StoredSize() == 0) return "";
    DataBuffer buffer;
    // A failed read or decompression gives a marker text, so a comparison fails visibly and the
    // test can go on.
    if (!archive.ReadEntry(file, &buffer) || !buffer.Uncompress()) return "<unreadable>";
    return std::string(reinterpret_cast<char*>(buffer.GetData()), buffer.GetSize());
}

std::vector<std::string> FolderNames(const Archive& archive) {
    std::vector<std::string> names;
    for (const FolderEntry* d : archive.Folders()) names.emplace_back(d->CName());
    return names;
}

std::vector<std::string> FilePaths(const Archive& archive) {
    std::vector<std::string> names;
    for (const FileEntry* f : archive.Files()) names.push_back(FilePath(*f));
    return names;
}

std::string Lines(size_t bytes) {
    std::string text;
    for (unsigned i = 0; text.size() < bytes; ++i) {
        text += "line " + std::to_string(i * 7919u % 100003u) + "\n";
    }
    // Cuts to the exact size, often in the middle of a line.
    text.resize(bytes);
    return text;
}

std::string NoiseBytes(size_t n, unsigned seed) {
    // The standard fixes this generator's sequence, so a seed gives the same bytes on each
    // platform. They hardly compress.
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(gen());
    return s;
}

FileEntry* FirstFile(Archive& archive) {
    return archive.Files().empty() ? nullptr : *archive.Files().begin();
}

FolderEntry* FirstFolder(Archive& archive) {
    return archive.Folders().empty() ? nullptr : *archive.Folders().begin();
}

std::vector<Verified> VerifyEntries(const Archive& archive, unsigned threads) {
    std::vector<Verified> seen;
    VerifyArchive(archive, threads,
                  [&](const FileEntry& file, EntryFault fault, const std::string& detail) {
                      // The list has no lock, so this relies on VerifyArchive reporting one fault
                      // at a time, also with several threads.
                      seen.push_back({file.CName(), fault, detail});
                  });
    return seen;
}

}  // namespace varnex::test
