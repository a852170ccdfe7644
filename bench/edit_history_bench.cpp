// Undo and redo of large edits and the engine's moves, on an archive of 100,000 files: a tree
// "big" of 20 folders with 20,000 files below it, a folder "flat" of 20,000 files and 6,000
// folders of 10 files. The name index stands, as in the editor.
//   edit_history_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "archive/Archive.h"
#include "archive/ArchiveEdits.h"

using namespace varnex;

namespace {

std::unique_ptr<Archive> MakeArchive() {
    auto archive = std::make_unique<Archive>();
    char name[64];
    for (int d = 0; d < 20; ++d) {
        std::snprintf(name, sizeof name, "big\\part%02d", d);
        FolderEntry* folder = archive->InsertFolder(name);
        for (int f = 0; f < 1000; ++f)
            archive->InsertFile(("b" + std::to_string(f)).c_str(), folder);
    }
    FolderEntry* flat = archive->InsertFolder("flat");
    for (int f = 0; f < 20000; ++f) archive->InsertFile(("f" + std::to_string(f)).c_str(), flat);
    for (int d = 0; d < 6000; ++d) {
        std::snprintf(name, sizeof name, "other\\g%02d\\area%05d", d % 60, d);
        FolderEntry* folder = archive->InsertFolder(name);
        for (int f = 0; f < 10; ++f) archive->InsertFile(("o" + std::to_string(f)).c_str(), folder);
    }
    archive->InsertFolder("target");
    archive->History().Clear();
    benchmark::DoNotOptimize(archive->FindFolder("warm-up"));  // builds the index
    return archive;
}

void Check(bool ok, const Archive& archive, benchmark::State& state) {
    if (!ok) state.SkipWithError(archive.LastError().c_str());
}

// Deleting the folder "big" with the 20,000 files below it (one step).
void BM_DeleteFolderTree(benchmark::State& state) {
    std::unique_ptr<Archive> archive = MakeArchive();
    for (auto _ : state) {
        Check(RemoveFolderTree(*archive, "big") == 20000, *archive, state);
        state.PauseTiming();
        Check(archive->History().Undo(), *archive, state);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteFolderTree)->Unit(benchmark::kMillisecond);

void BM_UndoDeleteFolderTree(benchmark::State& state) {
    std::unique_ptr<Archive> archive = MakeArchive();
    for (auto _ : state) {
        state.PauseTiming();
        Check(RemoveFolderTree(*archive, "big") == 20000, *archive, state);
        state.ResumeTiming();
        Check(archive->History().Undo(), *archive, state);
    }
    Check(archive->FileCount() == 100000, *archive, state);
}
BENCHMARK(BM_UndoDeleteFolderTree)->Unit(benchmark::kMillisecond);

void BM_RedoDeleteFolderTree(benchmark::State& state) {
    std::unique_ptr<Archive> archive = MakeArchive();
    Check(RemoveFolderTree(*archive, "big") == 20000, *archive, state);
    for (auto _ : state) {
        state.PauseTiming();
        Check(archive->History().Undo(), *archive, state);
        state.ResumeTiming();
        Check(archive->History().Redo(), *archive, state);
    }
    Check(archive->FileCount() == 80000, *archive, state);
}
BENCHMARK(BM_RedoDeleteFolderTree)->Unit(benchmark::kMillisecond);

// Select All in "flat" and Delete: 20,000 files as one step, then its undo.
void BM_DeleteAndUndo20000Files(benchmark::State& state) {
    std::unique_ptr<Archive> archive = MakeArchive();
    for (auto _ : state) {
        std::vector<FileEntry*> files = archive->FilesOf(archive->FindFolder("flat"));
        Check(RemoveFiles(*archive, files) == 20000, *archive, state);
        Check(archive->History().Undo(), *archive, state);
    }
}
BENCHMARK(BM_DeleteAndUndo20000Files)->Unit(benchmark::kMillisecond);

// The 20,000 files of "flat" into "target" (the selection is taken as the list view has it).
void BM_Move20000Files(benchmark::State& state) {
    std::unique_ptr<Archive> archive = MakeArchive();
    std::vector<FileEntry*> files = archive->FilesOf(archive->FindFolder("flat"));
    for (auto _ : state) {
        Check(MoveFiles(*archive, files, "target"), *archive, state);
        state.PauseTiming();
        Check(archive->History().Undo(), *archive, state);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Move20000Files)->Unit(benchmark::kMillisecond);

void BM_UndoMove20000Files(benchmark::State& state) {
    std::unique_ptr<Archive> archive = MakeArchive();
    std::vector<FileEntry*> files = archive->FilesOf(archive->FindFolder("flat"));
    for (auto _ : state) {
        state.PauseTiming();
        Check(MoveFiles(*archive, files, "target"), *archive, state);
        state.ResumeTiming();
        Check(archive->History().Undo(), *archive, state);
    }
}
BENCHMARK(BM_UndoMove20000Files)->Unit(benchmark::kMillisecond);

// The tree "big" (20 folders, 20,000 files below) under "target", and back by undo.
void BM_MoveFolderTree20000Files(benchmark::State& state) {
    std::unique_ptr<Archive> archive = MakeArchive();
    for (auto _ : state) {
        Check(MoveFolderTree(*archive, "big", "target"), *archive, state);
        state.PauseTiming();
        Check(archive->History().Undo(), *archive, state);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MoveFolderTree20000Files)->Unit(benchmark::kMillisecond);

// The folder "flat" with its 20,000 files under "target": one record changes.
void BM_MoveFolder20000Files(benchmark::State& state) {
    std::unique_ptr<Archive> archive = MakeArchive();
    for (auto _ : state) {
        Check(MoveFolderTree(*archive, "flat", "target"), *archive, state);
        state.PauseTiming();
        Check(archive->History().Undo(), *archive, state);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MoveFolder20000Files)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
