// The editor's two panes on large archives, offscreen: showing tree and root list after an
// open, selecting a folder of many files, Select All and Delete File(s) of 20,000 rows; sorting
// those rows by each column and filtering them by a typed key (each with its repaint), and Find
// in Archive over all 100,000 files; Undo and Redo of deleting the folder of 20,000 files.
// Scale 1 is 100,000 files in 10,000 folders with one folder of 20,000 files; scale 10 is ten
// times all of it. Compare each "/10" real_time with its "/1" (at most 12 times); Select All
// and Delete File(s), and the Undo and the Redo of a folder's deletion, should stay below 500 ms,
// a sort below 100 ms, a filter keystroke below
// 50 ms and a search of all files below 200 ms.
#include "GuiBench.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>

#include "app/VarnexDoc.h"
#include "archive/ArchiveEdits.h"
#include "archive/FileSearch.h"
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
        ForgeSizes(archive, file, 500 + i, 1000 + i);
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
    return SharedEditor<Editor>(scale);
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

// Undo (range(0) 1) or Redo (0) of deleting the folder of 20,000 files, the tree and the list
// shown again; the other of the two runs untimed between.
void BM_UndoDeleteFolder20000(benchmark::State& state) {
    Editor& editor = Shared(1);
    // Delete File(s) may have emptied the folder: it is filled again first.
    varnex::FolderEntry* big = editor.doc->archive.FindFolder(kBigFolder);
    const auto have = static_cast<int>(editor.doc->archive.FilesOf(big).size());
    if (have < kBigFolderFiles)
        AddFiles(editor.doc->archive, big, kBigFolderFiles - have, 20000000);
    editor.Show();
    TimeFolderDeleteHistory(state, *editor.doc, editor.tree, kBigFolder);
}
BENCHMARK(BM_UndoDeleteFolder20000)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("undo")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Sorting the 20,000 rows by column range(0), each time in the other direction, with one row
// selected (range(1) 0) or all of them (1), until the rows are painted.
void BM_Sort20000(benchmark::State& state) {
    Editor& editor = Shared(1);
    editor.Show();
    editor.tree->SelectFolderPath(kBigFolder);
    editor.list->Selection()->clearSelection();
    if (state.range(1) != 0) {
        editor.list->SelectAllFiles();
    } else {
        editor.list->Selection()->select(editor.list->Model()->index(100, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QCoreApplication::processEvents();
    bool down = false;
    for (auto _ : state) {
        down = !down;
        editor.list->SortBy(static_cast<int>(state.range(0)),
                            down ? Qt::DescendingOrder : Qt::AscendingOrder);
        editor.list->repaint();
        QCoreApplication::processEvents();
    }
    editor.list->SortBy(CFileListModel::NameColumn, Qt::AscendingOrder);
    state.counters["rows"] = editor.list->Model()->rowCount();
}
BENCHMARK(BM_Sort20000)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->ArgNames({"column", "all"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One keystroke in the filter field over the 20,000 rows, until the rows are painted: typing
// "1" (most rows stay) and then "12" (fewer stay), by turns.
void BM_FilterKeystroke20000(benchmark::State& state) {
    Editor& editor = Shared(1);
    editor.Show();
    editor.tree->SelectFolderPath(kBigFolder);
    QCoreApplication::processEvents();
    const QString text = state.range(0) != 0 ? QStringLiteral("*12?.txt") : QStringLiteral("12");
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        editor.list->SetFilterText(longer ? text : text.left(1));
        editor.list->repaint();
        QCoreApplication::processEvents();
    }
    state.counters["shown"] = editor.list->Model()->rowCount();
    editor.list->SetFilterText(QString());
}
BENCHMARK(BM_FilterKeystroke20000)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("wildcards")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Find in Archive: the snapshot of all files (taken when the find window comes to the front).
void BM_FindSnapshot(benchmark::State& state) {
    Editor& editor = Shared(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(varnex::FileSearchSnapshot::Take(editor.doc->archive));
    }
}
BENCHMARK(BM_FindSnapshot)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// Find in Archive: one search of all files (on the worker thread) by a piece of the name,
// a wildcard pattern, a whole-path pattern, and a type with a size range.
void BM_FindSearch(benchmark::State& state) {
    Editor& editor = Shared(1);
    const auto snapshot = varnex::FileSearchSnapshot::Take(editor.doc->archive);
    varnex::FileSearchQuery query;
    switch (state.range(0)) {
        case 0:
            query.pattern = varnex::NamePattern("0012");
            break;
        case 1:
            query.pattern = varnex::NamePattern("*12?.bzn");
            break;
        case 2:
            query.pattern = varnex::NamePattern("*group01*\\*5.txt");
            break;
        default:
            query.type = snapshot->types.front();
            query.minSize = 1500;
            query.maxSize = 9000;
            break;
    }
    const std::atomic<bool> stop{false};
    std::vector<std::uint32_t> found;
    for (auto _ : state) varnex::SearchFiles(*snapshot, query, stop, &found);
    state.counters["found"] = static_cast<double>(found.size());
    state.counters["files"] = static_cast<double>(snapshot->files.size());
}
BENCHMARK(BM_FindSearch)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunGuiBenchmarks(argc, argv);
}
