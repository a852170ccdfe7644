#include "tests/archive/TestUtil.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "archive/ArchivePath.h"
#include "archive/RecordAccess.h"
#include "archive/Verify.h"

namespace varnex::test {

TempDir::TempDir() {
    std::string pattern = TempDirectory() + "/varnex-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) path_ = buf.data();
}

TempDir::~TempDir() {
    if (path_.empty()) return;
    nftw(
        path_.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

namespace {

int64_t ChangeTime(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
}

}  // namespace

void RewriteInPlace(const std::string& path, const std::string& bytes, bool keepTimes) {
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0) << path;
    const int64_t changed = ChangeTime(path);
    do {
        const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0) << path;
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        ASSERT_EQ(close(fd), 0);
        if (keepTimes) {
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        }
        if (ChangeTime(path) == changed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (ChangeTime(path) == changed);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
}

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> ListDir(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string U32(uint32_t v) {
    std::string s(4, '\0');
    StoreU32(reinterpret_cast<uint8_t*>(s.data()), v);
    return s;
}

RawArchive::RawArchive(const char* signature, uint32_t version) : image_(HEADER_SIZE, '\0') {
    image_.replace(0, 4, signature, 4);
    image_.replace(4, 4, U32(version));
}

void RawArchive::Header(uint32_t folderCount, uint32_t folderTable, uint32_t fileCount,
                        uint32_t fileTable) {
    Put(8, U32(folderCount) + U32(folderTable) + U32(fileCount) + U32(fileTable));
}

void RawArchive::Put(uint32_t offset, const std::string& bytes) {
    if (image_.size() < offset + bytes.size()) image_.resize(offset + bytes.size(), '\0');
    image_.replace(offset, bytes.size(), bytes);
}

std::string RawArchive::Folder(const std::string& name) {
    return std::string(1, char(name.size())) + name;
}

std::string RawArchive::FileRecord(uint32_t folder, const std::string& name, uint32_t offset,
                                   uint32_t stored, long long original) {
    std::string r =
        U32(folder) + std::string(1, char(name.size())) + name + U32(offset) + U32(stored);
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
    text.resize(bytes);
    return text;
}

std::string NoiseBytes(size_t n, unsigned seed) {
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
                      seen.push_back({file.CName(), fault, detail});
                  });
    return seen;
}

}  // namespace varnex::test
