// The editor's two panes on large archives, offscreen: showing tree and root list after an
// open, selecting a folder of many files, Select All and Delete File(s) of 20,000 rows.
// Scale 1 is 100,000 files in 10,000 folders with one folder of 20,000 files; scale 10 is ten
// times all of it. Compare each "/10" real_time with its "/1" (at most 12 times); Select All
// and Delete File(s) should stay below 500 ms.
#include "GuiBench.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <map>
#include <memory>

#include "app/VarnexDoc.h"
#include "framework/CmdTarget.h"
#include "framework/Resource.h"
#include "ui/FileListModel.h"
#include "ui/LeftView.h"
#include "ui/VarnexView.h"

namespace {

constexpr int kFolders = 10000;
constexpr int kFiles = 100000;
constexpr int kBigFolderFiles = 20000;
constexpr const char* kBigFolder = "data\\big";

void AddFiles(varnex::Archive& archive, varnex::FolderEntry* folder, int count, int first) {
    char name[64];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "file%07d.%s", first + i, (i % 3) ? "txt" : "bzn");
        varnex::FileEntry* file = archive.InsertFile(name, folder);
        file->originalSize = 1000 + i;
        file->storedSize = 500 + i;
    }
}

// A document with both panes, shown at a usual size.
struct Editor {
    std::unique_ptr<CVarnexDoc> doc = std::make_unique<CVarnexDoc>();
    CLeftView* tree = new CLeftView;
    CVarnexView* list = new CVarnexView;

    explicit Editor(int scale) {
        varnex::Archive& archive = doc->archive;
        char name[64];
        std::vector<varnex::FolderEntry*> folders;
        for (int i = 0; i < kFolders * scale; ++i) {
            std::snprintf(name, sizeof name, "data\\group%03d\\dir%06d", i % (100 * scale), i);
            folders.push_back(archive.InsertFolder(name));
        }
        const int spread = (kFiles - kBigFolderFiles) * scale;
        for (int i = 0; i < spread; ++i) AddFiles(archive, folders[i % folders.size()], 1, i);
        AddFiles(archive, archive.InsertFolder(kBigFolder), kBigFolderFiles * scale, spread);
        doc->AddView(tree);
        doc->AddView(list);
        for (QWidget* pane : {static_cast<QWidget*>(tree), static_cast<QWidget*>(list)}) {
            pane->resize(600, 500);
            pane->show();
        }
    }
    ~Editor() {
        delete tree;
        delete list;
    }

    void Show() {
        tree->OnInitialUpdate();
        list->OnInitialUpdate();
        QCoreApplication::processEvents();
    }
};

Editor& Shared(int scale) {
    static std::map<int, std::unique_ptr<Editor>> editors;
    auto& editor = editors[scale];
    if (!editor) editor = std::make_unique<Editor>(scale);
    return *editor;
}

void BM_ShowTreeAndRootList(benchmark::State& state) {
    Editor& editor = Shared(static_cast<int>(state.range(0)));
    for (auto _ : state) editor.Show();
}
BENCHMARK(BM_ShowTreeAndRootList)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SelectBigFolder(benchmark::State& state) {
    Editor& editor = Shared(static_cast<int>(state.range(0)));
    editor.Show();
    for (auto _ : state) {
        state.PauseTiming();
        editor.tree->SelectFolderPath("");
        QCoreApplication::processEvents();
        state.ResumeTiming();
        editor.tree->SelectFolderPath(kBigFolder);
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = editor.list->Model()->rowCount();
}
BENCHMARK(BM_SelectBigFolder)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SelectAll20000(benchmark::State& state) {
    Editor& editor = Shared(1);
    editor.Show();
    editor.tree->SelectFolderPath(kBigFolder);
    for (auto _ : state) {
        state.PauseTiming();
        editor.list->Selection()->clearSelection();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        editor.list->OnCmdMsg(ID_EDIT_SELECT_ALL_FILES, CmdMsg::Execute, nullptr);
        QCoreApplication::processEvents();
    }
    state.counters["selected"] = static_cast<double>(editor.list->GetSelectedFiles().size());
}
BENCHMARK(BM_SelectAll20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeleteFiles20000(benchmark::State& state) {
    Editor& editor = Shared(1);
    editor.Show();
    int next = 10000000;
    for (auto _ : state) {
        state.PauseTiming();
        editor.tree->SelectFolderPath("");
        editor.tree->SelectFolderPath(kBigFolder);
        if (editor.list->GetAllFiles().empty()) {
            varnex::FolderEntry* big = editor.doc->archive.FindFolder(kBigFolder);
            AddFiles(editor.doc->archive, big, kBigFolderFiles, next);
            next += kBigFolderFiles;
            editor.tree->SelectFolderPath("");
            editor.tree->SelectFolderPath(kBigFolder);
        }
        editor.list->OnCmdMsg(ID_EDIT_SELECT_ALL_FILES, CmdMsg::Execute, nullptr);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        editor.list->OnCmdMsg(ID_EDIT_DELETE_FILES, CmdMsg::Execute, nullptr);
        QCoreApplication::processEvents();
    }
    state.counters["left"] = static_cast<double>(editor.list->GetAllFiles().size());
}
BENCHMARK(BM_DeleteFiles20000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv);
}
