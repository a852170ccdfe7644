// Move in the editor, offscreen, with both panes updated: 20,000 selected files from one folder
// into another, and a folder with 20,000 files below it into another folder, on an archive of
// 100,000 files in 10,000 folders. Each should stay below 500 ms. Every iteration moves the
// entries back the other way, so each one does the same work.
#include "GuiBench.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <memory>

#include "app/VarnexDoc.h"
#include "ui/FileListModel.h"
#include "ui/LeftView.h"
#include "ui/VarnexView.h"

namespace {

constexpr int kFolders = 10000;
constexpr int kFiles = 100000;
constexpr int kMovedFiles = 20000;
constexpr const char* kFolderA = "data\\big";
constexpr const char* kFolderB = "data\\other";

struct Editor {
    std::unique_ptr<CVarnexDoc> doc = std::make_unique<CVarnexDoc>();
    CLeftView* tree = new CLeftView;
    CVarnexView* list = new CVarnexView;

    Editor() {
        varnex::Archive& archive = doc->archive;
        char name[64];
        const std::vector<varnex::FolderEntry*> folders = SpreadFolders(archive, kFolders);
        varnex::FolderEntry* big = archive.InsertFolder(kFolderA);
        archive.InsertFolder(kFolderB);
        for (int i = 0; i < kFiles; ++i) {
            std::snprintf(name, sizeof name, "file%07d.%s", i, (i % 3) ? "txt" : "bzn");
            varnex::FileEntry* file =
                archive.InsertFile(name, i < kMovedFiles ? big : folders[i % folders.size()]);
            ForgeSizes(archive, file, 500 + i, 1000 + i);
        }
        ShowPanes(*doc, tree, list);
    }
    ~Editor() {
        delete tree;
        delete list;
    }
};

void BM_MoveFiles20000(benchmark::State& state) {
    Editor editor;
    bool there = false;
    for (auto _ : state) {
        state.PauseTiming();
        editor.tree->SelectFolderPath(there ? kFolderB : kFolderA);
        editor.list->SelectAllFiles();
        QCoreApplication::processEvents();
        const auto files = editor.list->GetSelectedFiles();
        state.ResumeTiming();
        editor.list->MoveFilesTo(files, there ? kFolderA : kFolderB);
        editor.list->repaint();
        QCoreApplication::processEvents();
        there = !there;
    }
    state.counters["left"] = editor.list->Model()->rowCount();
}
BENCHMARK(BM_MoveFiles20000)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

void BM_MoveFolder20000(benchmark::State& state) {
    Editor editor;
    bool there = false;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string from = there ? "data\\other\\big" : kFolderA;
        editor.tree->SelectFolderPath(from);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        // The selection follows the folder: the list shows its 20,000 files again.
        editor.tree->MoveFolderTo(from, there ? "data" : kFolderB);
        editor.tree->repaint();
        editor.list->repaint();
        QCoreApplication::processEvents();
        there = !there;
    }
    state.counters["rows"] = editor.list->Model()->rowCount();
}
BENCHMARK(BM_MoveFolder20000)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv);
}
