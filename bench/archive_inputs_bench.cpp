// Builds the inputs of run-archive-bench.sh from files already on this machine, through the
// archive engine. Not a Google Benchmark: it is named *_bench.cpp so that the bench build makes
// it.
//   archive_inputs_bench list OUT.pak TREE_DIR  100,000 files in 10,000 folders, also written
//                                               as a directory tree for zip
//   archive_inputs_bench big OUT.pak MIB        an archive of MIB mebibytes, stored plain
// Both print "largest=<bytes> tables=<bytes>": the largest stored block and the table sizes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "archive/Archive.h"
#include "archive/DataBuffer.h"

namespace fs = std::filesystem;
using namespace varnex;

namespace {

constexpr uint32_t LIST_FILES = 100000;
// With i % LIST_FOLDERS choosing the folder, each folder gets 100000 / 10000 = 10 files: folder 0
// takes files 0, 10000, 20000 and so on.
constexpr uint32_t LIST_FOLDERS = 10000;
constexpr size_t LIST_CONTENT_LIMIT = 4096;

// Regular files below the roots, in a stable order; `limit` caps how many are collected.
std::vector<fs::path> CollectFiles(const std::vector<const char*>& roots, size_t limit) {
    std::vector<fs::path> files;
    for (const char* root : roots) {
        std::error_code ec;
        auto options = fs::directory_options::skip_permission_denied;
        // A root that cannot be opened yields the end iterator and adds nothing. An error from the
        // checks on one entry does not stop the walk, because increment overwrites ec before the
        // condition reads it.
        for (fs::recursive_directory_iterator it(root, options, ec), end; it != end && !ec;
             it.increment(ec)) {
            // is_regular_file follows links, so links need their own test.
            if (!it->is_regular_file(ec) || it->is_symlink(ec) || it->file_size(ec) == 0) continue;
            files.push_back(it->path());
            if (files.size() >= limit) break;
        }
    }
    // Directory iteration has no specified order, and the callers pick sources by index.
    std::sort(files.begin(), files.end());
    return files;
}

// First `limit` bytes of a file, or none.
std::string ReadHead(const fs::path& path, size_t limit) {
    std::string bytes(limit, '\0');
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {};
    // Shrinks to what was read, so a file shorter than the limit leaves no padding.
    bytes.resize(std::fread(bytes.data(), 1, limit, file));
    std::fclose(file);
    return bytes;
}

// An ASCII name for the archive and the disk alike.
std::string AsciiName(const fs::path& path, uint32_t number) {
    std::string name;
    for (char c : path.filename().string()) {
        // The backslash separates folders in archive names, so it may not stay in a file name.
        // Bytes above ASCII fail one of the two comparisons whether char is signed or not.
        name += (c > ' ' && c < 0x7F && c != '\\') ? c : '_';
    }
    // The number keeps names distinct after replacing and cutting: 7 and "my file.txt" give
    // "7_my_file.txt".
    return std::to_string(number) + "_" + name.substr(0, 200);
}

bool Store(Archive& archive, FolderEntry* folder, const std::string& name, DataBuffer* buffer) {
    FileEntry* file = archive.InsertFile(name.c_str(), folder);
    return file && archive.StoreEntry(file, buffer);
}

void PrintSizes(const Archive& archive) {
    uint64_t largest = 0, tables = 0;
    for (const FolderEntry* d : archive.Folders()) tables += 1 + d->Name().size();
    for (const FileEntry* f : archive.Files()) {
        // A file named "0_a.txt" adds 17 + 7 = 24 bytes, and the folder "group0\set0" adds 1 + 11
        // = 12.
        tables += 17 + f->Name().size();
        largest = std::max<uint64_t>(largest, f->StoredSize());
    }
    std::printf("largest=%llu tables=%llu\n", (unsigned long long)largest,
                (unsigned long long)tables);
}

int MakeList(const char* out, const fs::path& tree) {
    std::vector<fs::path> sources = CollectFiles({"/usr/share", "/usr/lib"}, LIST_FILES);
    // Also guards the modulo by sources.size() below; the comma expression returns 1.
    if (sources.empty()) return std::fprintf(stderr, "no source files\n"), 1;
    Archive archive;
    std::vector<FolderEntry*> folders;
    for (uint32_t i = 0; i < LIST_FOLDERS; ++i) {
        // Folder 1234 becomes "group12\set34".
        std::string name = "group" + std::to_string(i / 100) + "\\set" + std::to_string(i % 100);
        folders.push_back(archive.InsertFolder(name.c_str()));
        // The directories must exist before the loop below, since fopen creates none.
        fs::create_directories(tree / ("group" + std::to_string(i / 100)) /
                               ("set" + std::to_string(i % 100)));
    }
    DataBuffer* buffer = archive.NewBuffer();
    for (uint32_t i = 0; i < LIST_FILES; ++i) {
        // Sources repeat when there are fewer than LIST_FILES; the number i in the name still
        // tells the copies apart.
        const fs::path& source = sources[i % sources.size()];
        std::string content = ReadHead(source, LIST_CONTENT_LIMIT);
        std::string name = AsciiName(source, i);
        FolderEntry* folder = folders[i % LIST_FOLDERS];
        // ReadHead returns nothing for a file it cannot open, so at least one byte is requested.
        if (!buffer->Allocate(uint32_t(std::max<size_t>(content.size(), 1)), true)) return 1;
        std::memcpy(buffer->GetData(), content.data(), content.size());
        if (!buffer->Compress(-1) || !Store(archive, folder, name, buffer)) return 1;
        std::string disk(folder->CName());
        // The disk path mirrors the archive folder, with its separator turned into a slash.
        std::replace(disk.begin(), disk.end(), '\\', '/');
        FILE* file = std::fopen((tree / disk / name).c_str(), "wb");
        if (!file) return std::fprintf(stderr, "cannot write %s\n", name.c_str()), 1;
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }
    buffer->Release();
    if (!archive.Save(out, nullptr, nullptr)) {
        return std::fprintf(stderr, "%s: %s\n", out, archive.LastError().c_str()), 1;
    }
    PrintSizes(archive);
    return 0;
}

int MakeBig(const char* out, uint64_t mebibytes) {
    std::vector<fs::path> sources = CollectFiles({"/usr/lib", "/usr/share", "/usr/bin"}, 1000000);
    Archive archive;
    DataBuffer* buffer = archive.NewBuffer();
    // A shift by 20 multiplies by 1048576, so 3 gives 3145728 bytes.
    uint64_t total = 0, goal = mebibytes << 20;
    // The total is tested before each file, so the last one may carry it past the goal. Without
    // sources the loop is skipped and an empty archive is saved.
    for (uint32_t i = 0; total < goal && !sources.empty(); ++i) {
        const fs::path& source = sources[i % sources.size()];
        if (!buffer->LoadFromFile(source.c_str())) continue;
        // Each pass over the sources gets its own top folder: with 500 sources, i = 1203 gives
        // "round2" and source 203.
        std::string folderName = "round" + std::to_string(i / sources.size()) + "\\" +
                                 AsciiName(source.parent_path(), 0);
        // Only the last part of the parent path is used, so different directories can share a
        // folder; it is looked up before being inserted.
        FolderEntry* folder = archive.FindFolder(folderName.c_str());
        if (!folder) folder = archive.InsertFolder(folderName.c_str());
        if (!Store(archive, folder, AsciiName(source, i), buffer)) return 1;
        total += buffer->GetSize();
    }
    buffer->Release();
    if (!archive.Save(out, nullptr, nullptr)) {
        return std::fprintf(stderr, "%s: %s\n", out, archive.LastError().c_str()), 1;
    }
    PrintSizes(archive);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "list") == 0) return MakeList(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "big") == 0) {
        // Text that is not a number parses as 0, which makes the goal 0.
        return MakeBig(argv[2], std::strtoull(argv[3], nullptr, 10));
    }
    std::fprintf(stderr, "usage: %s list OUT.pak TREE_DIR | big OUT.pak MIB\n", argv[0]);
    // Wrong usage exits with 2, a failed build with 1.
    return 2;
}
