// Name look-ups, removal of many folders and the folder tree, over archives of the size a large
// game ships: 100,000 files in 10,000 folders.
//   folder_tree_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "archive/Archive.h"
#include "archive/FolderTree.h"

using namespace varnex;

namespace {

constexpr int FILES_PER_FOLDER = 10;
constexpr int LOOKUPS = 10000;

// Folder `i` of `count`: two levels below an implied top level of 100 groups, so every level
// widens with the count.
std::string FolderName(int i, int count) {
    int perGroup = count / 100;
    char name[64];
    std::snprintf(name, sizeof name, "Group%03d\\Area%06d\\Set%d", i / perGroup, i % perGroup,
                  i % 3);
    return name;
}

std::string FileName(int i) {
    return "file" + std::to_string(i) + ".dat";
}

// `folders` folders with FILES_PER_FOLDER files each, made the way the reader lays them out.
std::unique_ptr<Archive> MakeArchive(int folders, int filesPerFolder) {
    auto archive = std::make_unique<Archive>();
    for (int d = folders; d-- > 0;) {
        FolderEntry* folder = archive->InsertFolder(FolderName(d, folders).c_str());
        for (int f = filesPerFolder; f-- > 0;) {
            archive->InsertFile(FileName(d * filesPerFolder + f).c_str(), folder);
        }
    }
    return archive;
}

struct Query {
    std::string folder, file;
};

// Look-ups of existing entries in other letter case, and one in ten of a missing name.
std::vector<Query> MakeQueries(int folders) {
    std::mt19937 random(7);
    std::vector<Query> queries;
    for (int i = 0; i < LOOKUPS; ++i) {
        int d = int(random() % folders);
        int f = d * FILES_PER_FOLDER + int(random() % FILES_PER_FOLDER);
        Query q{FolderName(d, folders), FileName(i % 10 ? f : -f - 1)};
        for (char& c : q.folder) c = char(std::toupper(static_cast<unsigned char>(c)));
        queries.push_back(q);
    }
    return queries;
}

// 10,000 FindFolder + FindFile pairs, the first of which builds the index.
void BM_LookupsAfterOpen(benchmark::State& state) {
    const int folders = 10000;
    std::vector<Query> queries = MakeQueries(folders);
    for (auto _ : state) {
        state.PauseTiming();
        // Inserts keep no index until a look-up asks for one, as after an open.
        std::unique_ptr<Archive> archive = MakeArchive(folders, FILES_PER_FOLDER);
        state.ResumeTiming();
        size_t found = 0;
        for (const Query& q : queries) {
            const FolderEntry* folder = archive->FindFolder(q.folder.c_str());
            found += archive->FindFile(q.file.c_str(), folder) != nullptr;
        }
        benchmark::DoNotOptimize(found);
        state.PauseTiming();
        archive.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * LOOKUPS);
}
BENCHMARK(BM_LookupsAfterOpen)->Unit(benchmark::kMillisecond);

// The same look-ups once the index stands.
void BM_Lookups(benchmark::State& state) {
    const int folders = 10000;
    std::vector<Query> queries = MakeQueries(folders);
    std::unique_ptr<Archive> archive = MakeArchive(folders, FILES_PER_FOLDER);
    benchmark::DoNotOptimize(archive->FindFolder("warm-up"));
    for (auto _ : state) {
        size_t found = 0;
        for (const Query& q : queries) {
            const FolderEntry* folder = archive->FindFolder(q.folder.c_str());
            found += archive->FindFile(q.file.c_str(), folder) != nullptr;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * LOOKUPS);
}
BENCHMARK(BM_Lookups)->Unit(benchmark::kMillisecond);

// 10,000 Archive::RemoveFolder calls over 100,000 files: every folder goes, one call each.
void BM_RemoveFolders(benchmark::State& state) {
    const int folders = 10000;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Archive> archive = MakeArchive(folders, FILES_PER_FOLDER);
        state.ResumeTiming();
        while (!archive->Folders().empty()) archive->RemoveFolder(*archive->Folders().begin());
        benchmark::DoNotOptimize(archive->FileCount());
        state.PauseTiming();
        archive.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RemoveFolders)->Unit(benchmark::kMillisecond);

// Building the tree of N folders; 10x the folders should cost about 10x, never 100x.
void BM_BuildFolderTree(benchmark::State& state) {
    const int folders = int(state.range(0));
    std::unique_ptr<Archive> archive = MakeArchive(folders, 0);
    FolderTree tree;
    for (auto _ : state) {
        tree.Build(*archive);
        benchmark::DoNotOptimize(tree.Size());
    }
    state.SetItemsProcessed(state.iterations() * folders);
}
BENCHMARK(BM_BuildFolderTree)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
